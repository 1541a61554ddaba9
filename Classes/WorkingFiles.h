// The fixed names of the working file (the drawing being painted) and of its recovery copy (set
// aside at a start for its question) in the caches folder: seconds since 1970 printed with six
// decimals, as the files of earlier runs are named.
#ifndef PELORIN_CLASSES_WORKINGFILES_H
#define PELORIN_CLASSES_WORKINGFILES_H

#include <cstdio>
#include <string>

#include "PlatformHelpers.h"

namespace working_files {

constexpr double kWorkingFileSeconds = 1374142160.06411;
constexpr double kRecoveryFileSeconds = 1374142160.0;

inline std::string cachesFile(double seconds) {
    char name[64];
    std::snprintf(name, sizeof(name), "/%f.qvdb", seconds);
    return getCachesPath() + name;
}

inline std::string workingFile() { return cachesFile(kWorkingFileSeconds); }
inline std::string recoveryFile() { return cachesFile(kRecoveryFileSeconds); }

}  // namespace working_files

#endif
