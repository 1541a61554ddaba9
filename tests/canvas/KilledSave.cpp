// Saves killed in the middle (KilledSave.h). The test program, started again with the job in its
// environment, does the job before any test runs: it gives up root for the saver when asked (it
// has no other thread yet), then makes one process per target (fork, before any document is open
// in it), which opens the document, saves it with a copy hook that ends the process after the
// step, and would say so by its exit status if the save got past it.
#include "KilledSave.h"

#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "WaitLimit.h"

extern char** environ;

namespace canvas_test {

namespace {

// "<step>|<user>|<group>|<document>|<target>|<target>..." in the child's environment.
constexpr const char* kJobVariable = "PELORIN_TEST_KILLED_SAVES";
constexpr char kSeparator = '|';
constexpr int kReachedTheStep = 0;
constexpr int kPassedTheStep = 7;
constexpr int kCannotBeSaver = 8;

std::vector<std::string> Split(const std::string& job) {
    std::vector<std::string> parts;
    std::istringstream in(job);
    for (std::string part; std::getline(in, part, kSeparator);) parts.push_back(part);
    return parts;
}

// One save, in a process of its own, ended after step; the exit status of that process.
int KilledSave(CDatabase::CopyStep step, const std::string& document, const std::string& target) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        CDatabase db(document.c_str(), 8000);
        db.SetCopyHook([step](const CDatabase::CopyStepInfo& info) {
            if (info.step == step) std::_Exit(kReachedTheStep);
        });
        db.CopyTo(target.c_str());
        std::_Exit(kPassedTheStep);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void DoTheJob(const std::string& job) {
    const std::vector<std::string> parts = Split(job);
    if (parts.size() < 5) std::_Exit(kCannotBeSaver);
    const auto step = static_cast<CDatabase::CopyStep>(std::atoi(parts[0].c_str()));
    const uid_t user = uid_t(std::atol(parts[1].c_str()));
    const gid_t group = gid_t(std::atol(parts[2].c_str()));
    if (::geteuid() != user &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0))
        std::_Exit(kCannotBeSaver);
    for (size_t i = 4; i < parts.size(); ++i) {
        const int status = KilledSave(step, parts[3], parts[i]);
        if (status != kReachedTheStep) std::_Exit(status < 0 ? kPassedTheStep : status);
    }
    std::_Exit(kReachedTheStep);
}

// Runs before the tests when this program was started to do a job.
const bool kDoesAJob = [] {
    if (const char* job = std::getenv(kJobVariable)) DoTheJob(job);
    return false;
}();

}  // namespace

bool KillSavesAt(CDatabase::CopyStep step, const Saver& saver, const std::string& document,
                 const std::vector<std::string>& targets) {
    std::string job = std::string(kJobVariable) + "=" + std::to_string(static_cast<int>(step)) + kSeparator +
                      std::to_string(saver.user) + kSeparator + std::to_string(saver.group) + kSeparator + document;
    for (const std::string& target : targets) job += kSeparator + target;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(job.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char noTests[] = "--gtest_filter=-*";
    char* argv[] = {self, noTests, nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self, nullptr, nullptr, argv, env.data()) != 0) return false;
    // Bounds only a child that hangs; the wait ends as soon as it ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == kReachedTheStep;
}

}  // namespace canvas_test
