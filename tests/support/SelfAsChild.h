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

// This program started again with variable=value added to its environment, left running: what
// it writes on its standard output is read as it comes, its standard input is a pipe from here
// (closed by CloseInput, or at the end), and its end is waited for by Wait (or at the end).
class RunningChildJob {
public:
    RunningChildJob(const char* variable, const std::string& value) {
        int out[2], in[2];
        if (pipe(out) != 0) return;
        if (pipe(in) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        const std::string assignment = std::string(variable) + "=" + value;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
        env.push_back(const_cast<char*>(assignment.c_str()));
        env.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        m_started = posix_spawn(&m_child, self, &actions, nullptr, argv, env.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~RunningChildJob() { Wait(); }
    RunningChildJob(const RunningChildJob&) = delete;
    RunningChildJob& operator=(const RunningChildJob&) = delete;

    bool started() const { return m_started; }
    // The next line the child writes, without its end; "" once it wrote nothing more.
    std::string ReadLine() {
        std::string line;
        char c;
        while (m_started && read(m_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Everything the child writes from here to its end.
    std::string ReadAll() {
        std::string said;
        char buffer[256];
        ssize_t n;
        while (m_started && (n = read(m_out, buffer, sizeof buffer)) > 0) said.append(buffer, size_t(n));
        return said;
    }
    // The child's standard input ends.
    void CloseInput() {
        if (m_in >= 0) close(m_in);
        m_in = -1;
    }
    void Wait() {
        CloseInput();
        if (m_out >= 0) close(m_out);
        m_out = -1;
        if (m_started) waitpid(m_child, nullptr, 0);
        m_started = false;
    }

private:
    pid_t m_child = 0;
    bool m_started = false;
    int m_out = -1;
    int m_in = -1;
};

// Starts this program again with variable=value added to its environment and waits for it to end;
// what it wrote on its standard output ("" when it could not be started).
inline std::string OutputOfChildJob(const char* variable, const std::string& value) {
    RunningChildJob job(variable, value);
    return job.ReadAll();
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
