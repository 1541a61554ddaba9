// Exports of the library's rules for what it says, lent to a host that says the same things: a
// text from outside made sayable (common/Sayable.h), and the process's file-size limit
// (common/SizeLimit.h), read here and nowhere else.
#include "kestrum/kestrum.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "kestrum/ExportSupport.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/common/SizeLimit.h"

using kestrum_common::FileSizeLimit;
using kestrum_exports::CopyOutText;

extern "C" {

KESTRUM_API int KSSayableText(const char* text, int length, int mostBytes, char* dst, int size) {
    if ((text == nullptr && length > 0) || length < 0 || mostBytes < 1) return ZPD_ERR_BAD_ARGUMENT;
    const std::string_view whole(text != nullptr ? text : "", size_t(length));
    return CopyOutText(kestrum_common::Sayable(whole, size_t(mostBytes)), dst, size);
}

KESTRUM_API int KSFileSizeLimit(char* dst, int size) { return CopyOutText(FileSizeLimit::Now().Phrase(), dst, size); }

KESTRUM_API int KSFileBeyondSizeLimit(const char* path, char* dst, int size) {
    struct stat info {};
    const bool file = path != nullptr && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
    return CopyOutText(file ? FileSizeLimit::Now().Beyond(static_cast<long long>(info.st_size)) : std::string(), dst,
                       size);
}

}  // extern "C"
