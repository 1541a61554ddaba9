// The SQLite file header: the one check of a database's first bytes (see Header.h).
#include "kestrum/files/Header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "media/ReadWhole.h"

namespace kestrum_files {

namespace {

const unsigned char kMagic[kDatabaseMagicBytes] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Offsets of the header's fields (big-endian numbers).
enum : size_t {
    kPageSizeAt = 16,          // 2 bytes; 1 stands for 65536
    kWriteVersionAt = 18,      // 1 rollback journal, 2 write-ahead log
    kReadVersionAt = 19,       // the same
    kReservedBytesAt = 20,     // 1 byte
    kPayloadFractionsAt = 21,  // 3 bytes, always 64, 32, 32
    kChangeCounterAt = 24,     // 4 bytes
    kPageCountAt = 28,         // 4 bytes, valid when the version-valid-for number equals the counter
    kFreelistTrunkAt = 32,     // 4 bytes
    kSchemaFormatAt = 44,      // 4 bytes, 1 to 4
    kTextEncodingAt = 56,      // 4 bytes, 1 to 3 (0 before the first table)
    kValidForAt = 92,          // 4 bytes
};
// What those two say: written with a rollback journal, or with a log.
const unsigned char kRollbackVersion = 1;
const unsigned char kLogVersion = 2;
const unsigned char kPayloadFractions[3] = {64, 32, 32};
const unsigned kSchemaFormatWritten = 4;

unsigned PageSizeOf(const unsigned char* header) {
    const unsigned size = ReadBigEndian(header + kPageSizeAt, 2);
    return size == 1 ? 65536 : size;
}

// What of the fields SQLite relies on is damaged; empty when none is.
std::string DamagedFields(const unsigned char* h, long long fileSize) {
    std::string what;
    auto add = [&what](const char* field) {
        if (!what.empty()) what += ", ";
        what += field;
    };
    for (size_t at : {kWriteVersionAt, kReadVersionAt})
        if (h[at] != kRollbackVersion && h[at] != kLogVersion) add("file format version");
    if (std::memcmp(h + kPayloadFractionsAt, kPayloadFractions, sizeof kPayloadFractions) != 0)
        add("payload fractions");
    const unsigned format = ReadBigEndian(h + kSchemaFormatAt, 4);
    if (format > kSchemaFormatWritten) add("schema format");
    if (ReadBigEndian(h + kTextEncodingAt, 4) > 3) add("text encoding");
    const unsigned pages = ReadBigEndian(h + kPageCountAt, 4);
    const bool countValid = ReadBigEndian(h + kChangeCounterAt, 4) == ReadBigEndian(h + kValidForAt, 4) && pages != 0;
    if (countValid && fileSize >= 0 && IsPageSize(PageSizeOf(h)) &&
        static_cast<unsigned long long>(pages) * PageSizeOf(h) > static_cast<unsigned long long>(fileSize))
        add("page count (the file is shorter)");
    return what;
}

}  // namespace

DatabaseHeader CheckDatabaseHeader(const unsigned char* bytes, size_t size, long long fileSize, std::string* why) {
    auto verdict = [why](DatabaseHeader v, const std::string& text) {
        if (why != nullptr) *why = text;
        return v;
    };
    if (bytes == nullptr || size < kDatabaseMagicBytes)
        return verdict(DatabaseHeader::NotADatabase, "the file is not a document (too short for a database)");
    if (std::memcmp(bytes, kMagic, kDatabaseMagicBytes) != 0)
        return verdict(DatabaseHeader::NotADatabase, "the file is not a document (no database header)");
    if (size < kDatabaseHeaderBytes) {
        // The leading bytes alone tell a database; a file of no more is one cut short.
        if (fileSize >= 0 && static_cast<unsigned long long>(fileSize) < kDatabaseHeaderBytes)
            return verdict(DatabaseHeader::NotADatabase, "the file is not a document (too short for a database)");
        return verdict(DatabaseHeader::Sound, "");
    }
    std::string damaged = DamagedFields(bytes, fileSize);
    if (!IsPageSize(PageSizeOf(bytes))) damaged = "page size" + std::string(damaged.empty() ? "" : ", ") + damaged;
    if (!damaged.empty())
        return verdict(DatabaseHeader::Damaged, "the document's file header is damaged (" + damaged + ")");
    return verdict(DatabaseHeader::Sound, "");
}

DatabaseHeader CheckDatabaseFile(int fd, std::string* why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why != nullptr) *why = "the file is not a document (not a regular file)";
        return DatabaseHeader::NotADatabase;
    }
    unsigned char header[kDatabaseHeaderBytes];
    const media::WholeRead read = media::readWhole(fd, 0, header, sizeof header);
    if (read.ending == media::WholeRead::Ending::Failed) {
        if (why != nullptr) *why = std::string("the file cannot be read: ") + std::strerror(read.error);
        return DatabaseHeader::NotADatabase;
    }
    // A file that ends first is judged by the bytes it holds (too short, or cut short).
    return CheckDatabaseHeader(header, read.bytes, st.st_size, why);
}

uint32_t ReadBigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

bool SaysLog(const unsigned char* header) {
    return header[kWriteVersionAt] == kLogVersion || header[kReadVersionAt] == kLogVersion;
}

void ShowRollbackJournaled(void* buffer, size_t amount, long long offset) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    for (const long long at : {static_cast<long long>(kWriteVersionAt), static_cast<long long>(kReadVersionAt)})
        if (at >= offset && at < offset + static_cast<long long>(amount) && bytes[at - offset] == kLogVersion)
            bytes[at - offset] = kRollbackVersion;
}

bool IsPageSize(unsigned size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

PageLayout ReadPageLayout(const unsigned char* header) {
    PageLayout layout;
    const unsigned size = PageSizeOf(header);
    layout.pageSize = IsPageSize(size) ? size : 0;
    layout.reservedBytes = header[kReservedBytesAt];
    layout.freelistTrunk = ReadBigEndian(header + kFreelistTrunkAt, 4);
    layout.textEncoding = ReadBigEndian(header + kTextEncodingAt, 4);
    return layout;
}

}  // namespace kestrum_files
