// The process's file-size limit (RLIMIT_FSIZE, `ulimit -f`) as an open meets it. The process can
// write no file beyond the limit, neither a copy of a larger drawing nor the drawing itself to its
// end (a page past the limit can be neither written nor put back from its journal, and SQLite, left
// unable to roll back, reads nothing more of the file). So a drawing larger than the limit is only
// ever read as it stands: the open in place learns it from the size of the file it examined,
// before anything is written, and nothing of it, nor beside it, is written from then on. A copy
// that the limit stops (a save) says so. The one place the limit is read, for the host as well
// (KSFileSizeLimit, KSFileBeyondSizeLimit).
#pragma once

#include <string>

namespace kestrum_common {

class FileSizeLimit {
public:
    // The limit in force for the process now.
    static FileSizeLimit Now();
    // Whether a file of so many bytes lies beyond the limit.
    bool ExceededBy(long long fileBytes) const {
        return m_inForce && fileBytes > 0 && static_cast<unsigned long long>(fileBytes) > m_bytes;
    }
    // "file-size limit (ulimit -f) of M bytes"; "" when none is in force.
    std::string Phrase() const;
    // Why a file of so many bytes cannot be written: "it holds N bytes, more than this process may
    // write to a file under its file-size limit (ulimit -f) of M bytes"; "" when it lies within.
    std::string Beyond(long long fileBytes) const;
    // Why a file whose write the limit refused (EFBIG) is not written whole: "it would be larger
    // than this process may write to a file under its file-size limit (ulimit -f) of M bytes";
    // "" when none is in force.
    std::string Met() const;

private:
    bool m_inForce = false;
    unsigned long long m_bytes = 0;
};

}  // namespace kestrum_common
