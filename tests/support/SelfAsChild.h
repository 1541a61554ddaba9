// A test program started again as a child of itself, to do one job in a process of its own: a
// fresh process, which nothing the test keeps in memory reaches. The job is named by a variable of
// the child's environment; the program, started with it, does the job and ends before any test.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace pelorin_test {

// When the program was started with the variable set: runs job with its value, then ends the
// program. False otherwise. For the initialiser of a variable at namespace scope.
inline bool RunJobWhenChild(const char* variable, void (*job)(const char* value)) {
    if (const char* value = std::getenv(variable)) {
        job(value);
        std::_Exit(0);
    }
    return false;
}

// Starts this program again with variable=value added to its environment and waits for it to end;
// what it wrote on its standard output ("" when it could not be started).
inline std::string OutputOfChildJob(const char* variable, const std::string& value) {
    int out[2];
    if (pipe(out) != 0) return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string assignment = std::string(variable) + "=" + value;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(assignment.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t child = 0;
    const bool started = posix_spawn(&child, self, &actions, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while (started && (n = read(out[0], buffer, sizeof buffer)) > 0) said.append(buffer, size_t(n));
    close(out[0]);
    if (started) waitpid(child, nullptr, 0);
    return said;
}

// The last line the child job wrote on its standard output: the job's own answer when the test
// program said something of its own first (as one that runs its tests through gtest_main does).
inline std::string LastLineOfChildJob(const char* variable, const std::string& value) {
    std::string said = OutputOfChildJob(variable, value);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    const size_t line = said.find_last_of('\n');
    return line == std::string::npos ? said : said.substr(line + 1);
}

}  // namespace pelorin_test
