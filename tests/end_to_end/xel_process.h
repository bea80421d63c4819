// Runs the built xel the way a shell would: with given parameters, XEL variable, further
// environment variables and working directory, standard input from /dev/null, a file, a pipe or
// a terminal, standard output to /dev/null, /dev/full, a file, a pipe (whose reader may leave
// early) or a terminal, and standard error to a file, a pipe or the terminal. Captures what it writes and how it ends.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

#include "end_to_end/other_user.h"
#include "support/scratch_directory.h"

namespace xel::e2e {

namespace fs = std::filesystem;

inline const std::string banner = "XEL - Morvel  Version 1.9\nCopyright (C) 2026 The XEL developers\n";
// The banner and the blank line written before the first file's status line.
inline const std::string runStart = banner + "\n";

// Built with AddressSanitizer or ThreadSanitizer (the sanitizer presets build xel and the tests
// alike): its runtime writes on its own and needs threads and address space of its own, so it
// runs neither under strace nor under a limit on the processes of a user or on the address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool builtWithSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool builtWithSanitizer = true;
#else
inline constexpr bool builtWithSanitizer = false;
#endif
#else
inline constexpr bool builtWithSanitizer = false;
#endif

// The most of a file that a run holds in memory: 20 blocks, two of them for output. A larger
// file streams.
inline constexpr std::size_t capacity = 18 * 32768;

enum class Input { devNull, file, pipe, terminal };
enum class Output { devNull, devFull, file, pipe, terminal };
enum class Console { file, pipe, terminal };

struct Invocation {
    std::vector<std::string> arguments;
    std::optional<std::string> xelVariable;  // unset when absent
    std::vector<std::string> environment;    // NAME=value entries set besides the inherited ones
    fs::path directory = fs::current_path();
    Input input = Input::devNull;
    std::string inputData;  // sent through the pipe or typed at the terminal
    fs::path inputFile;     // for Input::file
    Output output = Output::devNull;
    std::size_t readerKeeps = static_cast<std::size_t>(-1);  // a pipe's reader leaves after this
    Console console = Console::file;
    std::optional<uid_t> user;            // run as this user (and group of the same number)
    std::vector<gid_t> groups;            // the user's supplementary groups
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE in bytes, as ulimit -f sets it
    // RLIMIT_AS in bytes, as ulimit -v sets it; the address space is then laid out without
    // randomness (setarch -R), so that a run at one limit does the same every time.
    std::optional<rlim_t> addressSpaceLimit;
    // Called whenever text arrives on the console pipe or the terminal, with the text so far.
    std::function<void(pid_t, const std::string&)> watchConsole;
    std::chrono::seconds timeout{120};
    bool endTerminalInput = true;  // type ^D after the input, so that it ends
    // Sends this signal once, so long after the start.
    int lateSignal = 0;
    std::chrono::milliseconds lateSignalDelay{0};
    std::vector<int> closedHandles;  // standard handles the run starts without
    // A program that runs xel, with its own arguments before xel's path (strace injecting a
    // fault); empty to run xel itself.
    std::vector<std::string> runThrough;
};

struct Outcome {
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;
    bool timedOut = false;
    std::string output;    // standard output, when captured
    std::string console;   // standard error, from a file or a pipe
    std::string terminal;  // everything written to the terminal, in the order written
};

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether a file was rewritten in place or replaced shows in its inode number.
inline ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_ino;
}

// A fresh directory under the system's temporary directory, removed with the object.
using ScratchDirectory = testing::ScratchDirectory;

// What iconv makes of the bytes; the oracle for standard conversions.
inline std::string iconvOf(std::string_view bytes, const std::string& from, const std::string& to) {
    ScratchDirectory scratch;
    writeBytes(scratch / "in", bytes);
    const std::string command = "iconv -f " + from + " -t " + to + " < '" + (scratch / "in").string() + "' > '" +
                                (scratch / "out").string() + "'";
    if (std::system(command.c_str()) != 0) return "iconv failed";
    return readBytes(scratch / "out");
}

namespace detail {

inline void appendFrom(int fd, std::string& text, bool& open) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

inline void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace detail

inline Outcome runXel(const Invocation& how) {
    using namespace std::chrono;
    const bool needsTerminal =
        how.input == Input::terminal || how.output == Output::terminal || how.console == Console::terminal;
    int master = -1;
    int heldSlave = -1;  // held open here, so the terminal never hangs up while xel starts or ends
    std::string slaveName;
    if (needsTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slaveName = ptsname(master);
        // Set before anything is typed, so that all of it passes the same line discipline.
        heldSlave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        termios modes{};
        tcgetattr(heldSlave, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);   // typed input is not shown again
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // a typed CR stays a CR
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // output bytes arrive as written
        tcsetattr(heldSlave, TCSANOW, &modes);
    }
    int inputPipe[2] = {-1, -1}, outputPipe[2] = {-1, -1}, consolePipe[2] = {-1, -1};
    if (how.input == Input::pipe && pipe(inputPipe) != 0) std::abort();
    if (how.output == Output::pipe && pipe(outputPipe) != 0) std::abort();
    if (how.console == Console::pipe && pipe(consolePipe) != 0) std::abort();
    ScratchDirectory scratch;
    const std::string outputPath = (scratch / "stdout").string();
    const std::string consolePath = (scratch / "stderr").string();
    if (how.user) chmod(scratch.path().c_str(), 0777);

    // Another user runs a copy within reach (a test skips first when there is none).
    const std::string program = how.user ? xelForOtherUsers() : std::string(XEL_BINARY);
    std::vector<std::string> words = how.runThrough;
    words.push_back(program);
    words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    std::vector<std::string> environment;
    auto isReplaced = [&how](std::string_view entry) {
        if (entry.substr(0, 4) == "XEL=") return true;
        for (const std::string& given : how.environment) {
            if (entry.substr(0, given.find('=') + 1) == given.substr(0, given.find('=') + 1)) return true;
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isReplaced(*entry)) environment.emplace_back(*entry);
    }
    if (how.xelVariable) environment.push_back("XEL=" + *how.xelVariable);
    environment.insert(environment.end(), how.environment.begin(), how.environment.end());
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string directory = how.directory.string();

    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int slave = needsTerminal ? open(slaveName.c_str(), O_RDWR) : -1;
        auto place = [](int from, int to) {
            if (from != to) dup2(from, to);
        };
        switch (how.input) {
            case Input::devNull:
                place(open("/dev/null", O_RDONLY), 0);
                break;
            case Input::file:
                place(open(how.inputFile.c_str(), O_RDONLY), 0);
                break;
            case Input::pipe:
                place(inputPipe[0], 0);
                break;
            case Input::terminal:
                place(slave, 0);
                break;
        }
        switch (how.output) {
            case Output::devNull:
                place(open("/dev/null", O_WRONLY), 1);
                break;
            case Output::devFull:
                place(open("/dev/full", O_WRONLY), 1);
                break;
            case Output::file:
                place(open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
                break;
            case Output::pipe:
                place(outputPipe[1], 1);
                break;
            case Output::terminal:
                place(slave, 1);
                break;
        }
        switch (how.console) {
            case Console::file:
                place(open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
                break;
            case Console::pipe:
                place(consolePipe[1], 2);
                break;
            case Console::terminal:
                place(slave, 2);
                break;
        }
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (int fd : how.closedHandles) close(fd);
        if (chdir(directory.c_str()) != 0) _exit(126);
        if (how.fileSizeLimit) {
            const rlimit limit{*how.fileSizeLimit, *how.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (how.addressSpaceLimit) {
            personality(ADDR_NO_RANDOMIZE);
            const rlimit limit{*how.addressSpaceLimit, *how.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (how.user) {
            setgroups(how.groups.size(), how.groups.data());
            if (setgid(*how.user) != 0 || setuid(*how.user) != 0) _exit(126);
        }
        signal(SIGPIPE, SIG_DFL);
        execve(words.front().c_str(), argv.data(), envp.data());
        _exit(127);
    }

    for (int fd : {inputPipe[0], outputPipe[1], consolePipe[1]}) {
        if (fd >= 0) close(fd);
    }
    // xel may end before it has read all the piped input: the write then fails with EPIPE
    // instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    Outcome outcome;
    std::string terminalInput = how.inputData;
    if (how.input == Input::terminal && how.endTerminalInput) {
        terminalInput += "\x04\x04";  // the end of the input, twice in case of a partial line
    }
    std::size_t pipeSent = 0, terminalSent = 0;
    bool outputOpen = outputPipe[0] >= 0, consoleOpen = consolePipe[0] >= 0, masterOpen = master >= 0;
    if (outputOpen && how.readerKeeps == 0) {  // a reader that is gone before anything is written
        close(outputPipe[0]);
        outputOpen = false;
    }
    int inputEnd = inputPipe[1];
    for (int fd : {inputEnd, outputPipe[0], consolePipe[0], master}) {
        if (fd >= 0) detail::setNonBlocking(fd);
    }
    if (inputEnd >= 0 && how.inputData.empty()) {
        close(inputEnd);
        inputEnd = -1;
    }
    const auto started = steady_clock::now();
    const auto deadline = started + how.timeout;
    bool lateSignalSent = how.lateSignal == 0;
    bool exited = false;
    int status = 0;
    while (true) {
        if (!exited && waitpid(child, &status, WNOHANG) == child) exited = true;
        if (exited && !outputOpen && !consoleOpen && !masterOpen) break;
        if (!exited && !lateSignalSent && steady_clock::now() >= started + how.lateSignalDelay) {
            kill(child, how.lateSignal);
            lateSignalSent = true;
        }
        if (steady_clock::now() > deadline) {
            outcome.timedOut = true;
            kill(child, SIGKILL);
            if (!exited) waitpid(child, &status, 0);
            exited = true;
            break;
        }
        std::vector<pollfd> watched;
        if (inputEnd >= 0) watched.push_back({inputEnd, POLLOUT, 0});
        if (outputOpen) watched.push_back({outputPipe[0], POLLIN, 0});
        if (consoleOpen) watched.push_back({consolePipe[0], POLLIN, 0});
        if (masterOpen) {
            short events = POLLIN;
            if (terminalSent < terminalInput.size() && how.input == Input::terminal) events |= POLLOUT;
            watched.push_back({master, events, 0});
        }
        poll(watched.data(), watched.size(), 20);
        for (const pollfd& entry : watched) {
            if (entry.revents == 0) continue;
            if (entry.fd == inputEnd && (entry.revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t sent = write(inputEnd, how.inputData.data() + pipeSent, how.inputData.size() - pipeSent);
                if (sent > 0) pipeSent += static_cast<std::size_t>(sent);
                if (sent < 0 && errno != EAGAIN) pipeSent = how.inputData.size();
                if (pipeSent == how.inputData.size()) {
                    close(inputEnd);
                    inputEnd = -1;
                }
            } else if (entry.fd == outputPipe[0]) {
                detail::appendFrom(outputPipe[0], outcome.output, outputOpen);
                if (outcome.output.size() >= how.readerKeeps) {
                    outcome.output.resize(how.readerKeeps);
                    outputOpen = false;
                }
                if (!outputOpen) close(outputPipe[0]);
            } else if (entry.fd == consolePipe[0]) {
                detail::appendFrom(consolePipe[0], outcome.console, consoleOpen);
                if (!consoleOpen) close(consolePipe[0]);
                if (how.watchConsole) how.watchConsole(child, outcome.console);
            } else if (entry.fd == master) {
                if (entry.revents & POLLOUT) {
                    const ssize_t sent =
                        write(master, terminalInput.data() + terminalSent, terminalInput.size() - terminalSent);
                    if (sent > 0) terminalSent += static_cast<std::size_t>(sent);
                }
                if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
                    detail::appendFrom(master, outcome.terminal, masterOpen);
                    if (how.watchConsole) how.watchConsole(child, outcome.terminal);
                    // The terminal stays open in this process: once xel is gone, stop reading.
                    if (exited && (entry.revents & POLLIN) == 0) masterOpen = false;
                }
            }
        }
        if (exited && masterOpen) {
            // Drain what xel left on the terminal, then stop.
            pollfd last{master, POLLIN, 0};
            while (poll(&last, 1, 0) > 0 && (last.revents & POLLIN)) {
                bool stillOpen = true;
                detail::appendFrom(master, outcome.terminal, stillOpen);
                if (!stillOpen) break;
            }
            masterOpen = false;
        }
    }
    for (int fd : {inputEnd, master, heldSlave}) {
        if (fd >= 0) close(fd);
    }
    if (outputOpen) close(outputPipe[0]);
    if (consoleOpen) close(consolePipe[0]);
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (how.output == Output::file) outcome.output = readBytes(outputPath);
    if (how.console == Console::file) outcome.console = readBytes(consolePath);
    return outcome;
}

// Runs xel in the directory with the arguments and the other settings left as they are.
inline Outcome convertFiles(const ScratchDirectory& directory, std::vector<std::string> arguments) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.directory = directory.path();
    return runXel(how);
}

// Makes the run's console a pipe that is watched: the first time the text shows, after the delay,
// the signal goes to xel and `sent` becomes true.
inline void signalWhenShown(Invocation& how, std::string text, int signal, bool& sent,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    how.console = Console::pipe;
    how.watchConsole = [text = std::move(text), signal, &sent, delay](pid_t child, const std::string& console) {
        if (!sent && console.find(text) != std::string::npos) {
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            kill(child, signal);
            sent = true;
        }
    };
}

}  // namespace xel::e2e
