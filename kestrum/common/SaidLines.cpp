// Lines said of a drawing's damage, each kind bounded (see SaidLines.h).
#include "kestrum/common/SaidLines.h"

#include <cstdarg>
#include <cstdio>

void CSaidLines::Say(const char* kind, const char* format, ...) {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        Kind& k = m_kinds[kind];
        // After 32 lines of a kind, the 33rd leaves said at 32, raises unsaid to 1 and returns
        // before anything is formatted.
        if (k.said >= kMostSaidOfAKind) {
            k.unsaid += 1;
            return;
        }
        k.said += 1;
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void CSaidLines::SayRest(const std::string& subject) {
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto& [kind, k] : m_kinds) {
        if (k.unsaid == 0) continue;
        std::fprintf(stderr, "kestrum: \"%s\": %lld more %s, not said one by one\n", subject.c_str(), k.unsaid,
                     kind.c_str());
        // Only unsaid starts again. Since said keeps its value, a kind that reached its bound
        // stays silent, and the next call reports just the lines counted after this one.
        k.unsaid = 0;
    }
}

long long CSaidLines::Said(const char* kind) {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Looked up with find because operator[] would add an entry for a kind never said.
    auto it = m_kinds.find(kind);
    return it == m_kinds.end() ? 0 : it->second.said;
}

long long CSaidLines::Unsaid(const char* kind) {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_kinds.find(kind);
    return it == m_kinds.end() ? 0 : it->second.unsaid;
}
