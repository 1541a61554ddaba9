// Child processes for the end-to-end journey: commands run to their end with their output
// captured (xdotool, xwd, cmake), and the application started as its own process, waited for
// with a deadline, or killed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace pelorin_e2e {

struct CommandResult {
    int exitCode = -1;   // -1 when the command could not run or was ended by a signal
    std::string output;  // standard output
};

/// Runs the program (looked up in PATH) with the arguments; standard error goes to the log
/// file when one is given, else it is dropped.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& errorLog = std::string());

/// A program running in the background with its own environment.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts the program with the environment of this process changed by the given variables;
    /// standard output and error are appended to the log file. False when it cannot start.
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& logFile);
    pid_t pid() const { return pid_; }
    bool running();
    /// Waits for the end; true with its exit status when it ended within the time.
    bool waitForExit(int timeoutMs, int* exitStatus);
    /// SIGKILL, then reaps it.
    void kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace pelorin_e2e
