// The process's file-size limit and the files that lie beyond it (WriteLimit.h).
#include "WriteLimit.h"

#include <sys/resource.h>
#include <sys/stat.h>

WriteLimit WriteLimit::now() {
    WriteLimit limit;
    rlimit current{};
    if (getrlimit(RLIMIT_FSIZE, &current) == 0 && current.rlim_cur != RLIM_INFINITY) {
        limit.m_inForce = true;
        limit.m_bytes = static_cast<unsigned long long>(current.rlim_cur);
    }
    return limit;
}

std::string WriteLimit::phrase() const {
    return m_inForce ? "file-size limit (ulimit -f) of " + std::to_string(m_bytes) + " bytes" : std::string();
}

std::string FileBeyondWriteLimit(const std::string& path) {
    const WriteLimit limit = WriteLimit::now();
    struct stat info {};
    if (!limit.inForce() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !limit.exceededBy(static_cast<unsigned long long>(info.st_size))) {
        return std::string();
    }
    return "it holds " + std::to_string(info.st_size) + " bytes, more than Pelorin may write to a file under its " +
           limit.phrase();
}
