// A limit on the size of the files the process writes, for tests of writes that fail as on a full
// disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

// While this lives no file of the process can grow beyond the limit's bytes, none at all by
// default (writes past the limit fail with EFBIG, as on a full disk); lift() or the end of the
// scope gives the room back.
class FileSizeLimit {
public:
    /// The limit's signal (SIGXFSZ) is ignored while this lives, or, without ignoreSignal, left
    /// as the application set it.
    explicit FileSizeLimit(bool ignoreSignal = true, rlim_t bytes = 0) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousSignal = ignoreSignal ? signal(SIGXFSZ, SIG_IGN) : signal(SIGXFSZ, SIG_DFL);
        if (!ignoreSignal) signal(SIGXFSZ, m_previousSignal);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { lift(); }
    void lift() {
        if (m_lifted) return;
        m_lifted = true;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousSignal)(int) = SIG_DFL;
    bool m_lifted = false;
};
