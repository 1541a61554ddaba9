// Exports of the check a drawing's file passes before it is opened: whether a file's leading bytes
// are a database's, and the working copy made from a drawing for its host to open.
#include "kestrum/kestrum.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kestrum/opening/Header.h"
#include "kestrum/opening/WorkingCopy.h"

extern "C" {

KESTRUM_API int ZPD_IsDocumentHeader(const void* bytes, int size) {
    if (bytes == nullptr || size < 0) return 0;
    return kestrum_opening::CheckDatabaseHeader(static_cast<const unsigned char*>(bytes), size_t(size), -1) !=
                   kestrum_opening::DatabaseHeader::NotADatabase
               ? 1
               : 0;
}

KESTRUM_API int ZPD_CopyDocumentForOpening(const char* source, const char* destination, char* reason, int size) {
    kestrum_opening::CheckFindings findings;
    std::string why;
    const int status = kestrum_opening::MakeCheckedCopy(source, destination, findings, why);
    if (reason != nullptr && size > 0) {
        const size_t n = std::min(why.size(), size_t(size - 1));
        std::memcpy(reason, why.data(), n);
        reason[n] = '\0';
    }
    return status == 0 ? 0 : -1;
}

}  // extern "C"
