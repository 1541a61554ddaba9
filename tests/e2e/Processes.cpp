// Child processes for the end-to-end journey (fork and exec, pipes, waitpid with a deadline).
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace pelorin_e2e {

namespace {

// The pointers borrow the strings' own buffers, so argv must outlive the result and stay
// unmodified until exec.
std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // exec finds the end of the list by this null: two arguments give three pointers.
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& errorLog) {
    CommandResult result;
    if (argv.empty()) {
        return result;
    }
    int pipeEnds[2];
    // Close-on-exec drops both original ends in the new program; the dup2 copy on stdout does not
    // inherit the flag and survives.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return result;
    }
    std::vector<char*> arguments = argumentPointers(argv);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int err = open(errorLog.empty() ? "/dev/null" : errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execvp(arguments[0], arguments.data());
        // _exit skips the atexit handlers and stdio buffers copied from the parent. 127 follows
        // the shell's code for a command that could not be run.
        _exit(127);
    }
    // While the parent held this write end, read would never report end of file and the loop would
    // hang.
    close(pipeEnds[1]);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after draining, since a child blocked on a full pipe could not exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by signal gives -1 here, whereas waitForExit reports 128 plus the signal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill();
    }
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                         const std::string& logFile) {
    if (argv.empty()) {
        return false;
    }
    std::vector<char*> arguments = argumentPointers(argv);
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Runs after the fork, so the parent's environment stays untouched; inherited variables
        // remain unless overwritten.
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        // Unlike execvp in runCommand, execv does not search PATH, so the first argument must be a
        // path.
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    pid_ = pid;
    reaped_ = false;
    status_ = 0;
    // True means only that the fork worked; a failed exec shows up later as exit status 127.
    return true;
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    int status = 0;
    // WNOHANG yields 0 while the child lives. A child can be reaped only once, so its status is
    // kept for waitForExit.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = status;
        return false;
    }
    return true;
}

// A timeout leaves the child running and exitStatus unwritten.
bool ChildProcess::waitForExit(int timeoutMs, int* exitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by SIGKILL (9) reports 137.
    if (exitStatus != nullptr) {
        *exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    return true;
}

void ChildProcess::kill() {
    // Once reaped, the pid may be reused, and a signal could hit an unrelated process.
    if (pid_ <= 0 || reaped_) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = status;
}

}  // namespace pelorin_e2e
