// A run of shell steps on a file system of their own, mounted by a script in a private mount
// namespace. The stage is a scratch directory: "in" holds the files to copy onto the file system,
// "disk" is where it is mounted and "out" receives what it holds afterwards. The script finds the
// stage in $STAGE and xel in $PROGRAM, and leaves xel's exit code in "$STAGE/exit", its console in
// "$STAGE/console" and any notes of its steps in "$STAGE/notes".
#pragma once
#include <cstdlib>
#include <map>
#include <string>

#include "end_to_end/xel_process.h"

namespace xel::e2e {

struct DiskRun {
    std::string skipReason;
    int exitCode = -1;
    std::string console;
    std::string notes;                         // what the steps wrote to "$STAGE/notes"
    std::map<std::string, std::string> files;  // what the file system holds afterwards
};

class DiskStage {
public:
    explicit DiskStage(const std::map<std::string, std::string>& files) {
        fs::create_directories(stage_ / "in");
        fs::create_directories(stage_ / "out");
        fs::create_directories(stage_ / "disk");
        for (const auto& [name, content] : files) writeBytes(stage_ / "in" / name, content);
    }

    // Runs the script with sh under unshare with the given options, the command line ending with
    // the given redirections; whether sh ended with 0.
    bool run(const std::string& script, const std::string& unshareOptions, const std::string& redirections = "") const {
        writeBytes(stage_ / "script", script);
        const std::string command = "STAGE='" + stage_.path().string() + "' PROGRAM='" XEL_BINARY "' unshare " +
                                    unshareOptions + " sh '" + (stage_ / "script").string() + "'" + redirections;
        return std::system(command.c_str()) == 0;
    }

    bool holds(const char* name) const { return fs::exists(stage_ / name); }

    // What the script left on the stage.
    DiskRun results() const {
        DiskRun run;
        if (holds("exit")) run.exitCode = std::stoi(readBytes(stage_ / "exit"));
        if (holds("console")) run.console = readBytes(stage_ / "console");
        if (holds("notes")) run.notes = readBytes(stage_ / "notes");
        for (const auto& entry : fs::directory_iterator(stage_ / "out")) {
            run.files[entry.path().filename().string()] = readBytes(entry.path());
        }
        return run;
    }

private:
    ScratchDirectory stage_;
};

}  // namespace xel::e2e
