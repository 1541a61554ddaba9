// Exports of the check a drawing's file passes before it is opened: whether a file's leading bytes
// are a database's, and the working copy made from a drawing for its host to open (and moved into
// place by it).
#include "kestrum/kestrum.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "kestrum/ExportSupport.h"
#include "kestrum/opening/CheckedCopies.h"
#include "kestrum/files/Header.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/opening/WorkingCopy.h"

namespace {

// Why the last working copy made on this thread failed.
std::string& LastCopyForOpeningError() {
    thread_local std::string error;
    return error;
}

}  // namespace

extern "C" {

KESTRUM_API int ZPD_IsDocumentHeader(const void* bytes, int size) {
    if (bytes == nullptr || size < 0) return 0;
    return kestrum_files::CheckDatabaseHeader(static_cast<const unsigned char*>(bytes), size_t(size), -1) !=
                   kestrum_files::DatabaseHeader::NotADatabase
               ? 1
               : 0;
}

KESTRUM_API int ZPD_CopyDocumentForOpening(const char* source, const char* destination) {
    std::string& why = LastCopyForOpeningError();
    kestrum_opening::CheckFindings findings;
    const int status = kestrum_opening::MakeCheckedCopy(source, destination, findings, why);
    // (a reason may quote what the drawing holds: it is said as any text of a file is)
    why = kestrum_common::Sayable(why, kestrum_common::kSaidReasonBytes);
    if (status != ZPD_COPY_OK)
        std::fprintf(stderr, "kestrum: no working copy of \"%s\": %s\n", kestrum_common::SayablePath(source).c_str(),
                     why.c_str());
    return status;
}

KESTRUM_API int ZPD_GetCopyForOpeningError(char* dst, int size) {
    return kestrum_exports::CopyOutText(LastCopyForOpeningError(), dst, size);
}

KESTRUM_API int ZPD_RenameCopyForOpening(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return ZPD_ERR_SYSTEM;
    }
    return kestrum_opening::RenameCheckedCopy(from, to) == 0 ? ZPD_OK : ZPD_ERR_SYSTEM;
}

}  // extern "C"
