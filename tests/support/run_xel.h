// Runs the built xel as a user would: given parameters, environment, standard input and working
// directory, it captures standard output, standard error and the exit code.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ.
extern char** environ;

namespace xel::testing {

struct XelRun {
    // Stays -1 when the process could not be started.
    int exitCode = -1;
    // Stays empty when the invocation names its own standardOutput.
    std::string output;  // standard output
    std::string console;  // standard error
};

struct XelInvocation {
    std::vector<std::string> parameters;
    // An empty string is not the same as no value: it sets XEL to nothing, while nullopt removes
    // it.
    std::optional<std::string> xelVariable;  // the XEL environment variable, unset when empty
    std::string standardInput = "/dev/null";  // a path opened as handle 0
    std::string standardOutput;               // a path for handle 1; empty: captured to a file
    std::filesystem::path directory = std::filesystem::current_path();
    std::vector<int> closedHandles;           // standard handles the run starts without
};

// A file that cannot be opened reads as an empty string.
inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blocks until the run ends. The scratch directory is named by process id alone, so calls within
// one process must follow one another and never overlap.
inline XelRun runXelBinary(const XelInvocation& invocation) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("xel-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    const std::string outPath = (scratch / "stdout").string();
    const std::string errPath = (scratch / "stderr").string();

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The comparison takes in the equals sign, so only XEL itself is dropped; a variable such
        // as XEL_LOCKS_REFUSED still reaches the child.
        if (std::string_view(*entry).substr(0, 4) != "XEL=") environment.emplace_back(*entry);
    }
    if (invocation.xelVariable) environment.push_back("XEL=" + *invocation.xelVariable);

    std::vector<std::string> words{XEL_BINARY};
    words.insert(words.end(), invocation.parameters.begin(), invocation.parameters.end());
    // These pointers lead into words and environment, so neither vector may change until the spawn
    // is done. Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, invocation.standardInput.c_str(), O_RDONLY, 0);
    const std::string& stdoutTarget =
        invocation.standardOutput.empty() ? outPath : invocation.standardOutput;
    posix_spawn_file_actions_addopen(&actions, 1, stdoutTarget.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added, so closing after the opens leaves these
    // handles really closed.
    for (int handle : invocation.closedHandles) posix_spawn_file_actions_addclose(&actions, handle);
    const std::string directory = invocation.directory.string();
    // Comes after the opens, so relative paths for handles 0 and 1 are resolved in the caller's
    // directory, not in this one.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    XelRun run;
    pid_t child = 0;
    if (posix_spawn(&child, XEL_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // As a shell reports it: exit code 3 stays 3, while death by signal 11 gives 128 + 11 =
        // 139.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (invocation.standardOutput.empty()) run.output = readWholeFile(outPath);
    run.console = readWholeFile(errPath);
    // Only after both files are read, and so that the next call starts with an empty directory.
    std::filesystem::remove_all(scratch);
    return run;
}

}  // namespace xel::testing
