// The process's file-size limit and the files that lie beyond it (SizeLimit.h).
#include "kestrum/common/SizeLimit.h"

#include <sys/resource.h>

namespace kestrum_common {

namespace {

// Beyond and Met both put this between their own opening and Phrase, so it keeps a space at each
// end.
const char kMoreThanMayBeWritten[] = " than this process may write to a file under its ";

}  // namespace

FileSizeLimit FileSizeLimit::Now() {
    FileSizeLimit limit;
    rlimit current{};
    // A failed call counts as no limit: m_inForce stays false, so ExceededBy gives false and every
    // text comes back empty.
    if (getrlimit(RLIMIT_FSIZE, &current) == 0 && current.rlim_cur != RLIM_INFINITY) {
        limit.m_inForce = true;
        limit.m_bytes = static_cast<unsigned long long>(current.rlim_cur);
    }
    return limit;
}

std::string FileSizeLimit::Phrase() const {
    return m_inForce ? "file-size limit (ulimit -f) of " + std::to_string(m_bytes) + " bytes" : std::string();
}

std::string FileSizeLimit::Beyond(long long fileBytes) const {
    // A file exactly at the limit still lies within it: under a limit of 1024, 1024 bytes give an
    // empty string and 1025 the sentence.
    if (!ExceededBy(fileBytes)) return std::string();
    return "it holds " + std::to_string(fileBytes) + " bytes, more" + kMoreThanMayBeWritten + Phrase();
}

std::string FileSizeLimit::Met() const {
    return m_inForce ? std::string("it would be larger") + kMoreThanMayBeWritten + Phrase() : std::string();
}

}  // namespace kestrum_common
