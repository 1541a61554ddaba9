// What the library says of a drawing's damage on standard error, bounded as a whole. A drawing
// may hold any number of damaged rows, cells or steps; of each kind of line (a damaged cell
// version, a row left out, a step of the history passed over, ...) the first kMostSaidOfAKind
// are said one by one, and the rest are counted and said in one line of their own.
#pragma once

#include <map>
#include <mutex>
#include <string>

class CSaidLines {
public:
    static constexpr long long kMostSaidOfAKind = 32;

    // Says the line (printf's arguments, without its line break; any text from the file in it
    // made sayable by the caller) when fewer than kMostSaidOfAKind of its kind were said; counts
    // it otherwise. kind names what a line of the kind says, in the plural: "damaged cell
    // versions".
    void Say(const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Says, of each kind, how many lines were counted and not said since the last time, in one
    // line each ("kestrum: <subject>: 40 more damaged cell versions, not said one by one").
    // subject is said as it is given: a sayable path.
    void SayRest(const std::string& subject);

    // How many lines of the kind were said one by one, and how many counted and not yet said.
    long long Said(const char* kind);
    long long Unsaid(const char* kind);

private:
    struct Kind {
        long long said = 0;
        long long unsaid = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, Kind> m_kinds;  // under m_mutex
};
