// The process's file-size limit (RLIMIT_FSIZE, `ulimit -f`) as the painter hears of it. A drawing
// whose file is larger than the limit can be neither copied nor written by this process: it is
// opened as it is, and the notice says the limit and the file's size in bytes.
#ifndef PELORIN_CLASSES_WRITELIMIT_H
#define PELORIN_CLASSES_WRITELIMIT_H

#include <string>

/// The file-size limit in force for the process, read when made.
class WriteLimit {
public:
    static WriteLimit now();
    /// Whether a limit below what the file system allows is in force.
    bool inForce() const { return m_inForce; }
    /// Whether a file of so many bytes lies beyond the limit (it can be neither written whole nor
    /// copied).
    bool exceededBy(unsigned long long fileBytes) const { return m_inForce && fileBytes > m_bytes; }
    /// "file-size limit (ulimit -f) of N bytes"; "" when none is in force.
    std::string phrase() const;

private:
    bool m_inForce = false;
    unsigned long long m_bytes = 0;
};

/// Why the file at path cannot be written by this process: "it holds N bytes, more than Pelorin may
/// write to a file under its file-size limit (ulimit -f) of M bytes"; "" when it lies within the
/// limit, no limit is in force or it is no regular file.
std::string FileBeyondWriteLimit(const std::string& path);

#endif  // PELORIN_CLASSES_WRITELIMIT_H
