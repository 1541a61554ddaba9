// The SQLite file header: the one check of a database's first bytes (see DatabaseHeader.h).
#include "kestrum/opening/Header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrum_opening {

namespace {

// The closing zero byte is part of the 16 bytes compared, so the text is matched with memcmp over
// its full length.
const unsigned char kMagic[kDatabaseMagicBytes] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Offsets of the header's fields (big-endian numbers).
enum : size_t {
    kPageSizeAt = 16,           // 2 bytes; 1 stands for 65536
    kWriteVersionAt = 18,       // 1 rollback journal, 2 write-ahead log
    kReadVersionAt = 19,        // the same
    kPayloadFractionsAt = 21,   // 3 bytes, always 64, 32, 32
    kChangeCounterAt = 24,      // 4 bytes
    kPageCountAt = 28,          // 4 bytes, valid when the version-valid-for number equals the counter
    kFreelistTrunkAt = 32,      // 4 bytes
    kFreelistCountAt = 36,      // 4 bytes
    kSchemaFormatAt = 44,       // 4 bytes, 1 to 4
    kLargestRootAt = 52,        // 4 bytes, not 0 in auto-vacuum files
    kTextEncodingAt = 56,       // 4 bytes, 1 to 3 (0 before the first table)
    kIncrementalVacuumAt = 64,  // 4 bytes
    // The last field read ends at byte 96, so code using these offsets needs the whole 100-byte
    // header in memory.
    kValidForAt = 92,           // 4 bytes
};
const unsigned char kPayloadFractions[3] = {64, 32, 32};
const unsigned kSchemaFormatWritten = 4;
const unsigned kUtf8 = 1;
const unsigned kRollbackJournal = 1;

// Shifts the bytes in from the most significant: 0x10 0x00 gives 4096. n may be 4 at most, or the
// leading bytes are shifted out.
unsigned ReadBE(const unsigned char* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Fills from the last byte backwards, so 4 written over four bytes becomes 00 00 00 04; bits of v
// beyond n bytes are dropped.
void WriteBE(unsigned char* p, int n, unsigned v) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}

unsigned PageSizeOf(const unsigned char* header) {
    const unsigned size = ReadBE(header + kPageSizeAt, 2);
    return size == 1 ? 65536 : size;
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
// 992. The lower bound also rejects 0, which would pass that test and later be divided by.
bool IsPageSize(unsigned size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// What of the fields SQLite relies on is damaged; empty when none is.
std::string DamagedFields(const unsigned char* h, long long fileSize) {
    std::string what;
    auto add = [&what](const char* field) {
        if (!what.empty()) what += ", ";
        what += field;
    };
    for (size_t at : {kWriteVersionAt, kReadVersionAt})
        if (h[at] != 1 && h[at] != 2) add("file format version");
    if (std::memcmp(h + kPayloadFractionsAt, kPayloadFractions, sizeof kPayloadFractions) != 0)
        add("payload fractions");
    const unsigned format = ReadBE(h + kSchemaFormatAt, 4);
    // Only the upper bound is tested, so 0 passes here, as it does for the text encoding.
    if (format > kSchemaFormatWritten) add("schema format");
    if (ReadBE(h + kTextEncodingAt, 4) > 3) add("text encoding");
    const unsigned pages = ReadBE(h + kPageCountAt, 4);
    // A count whose two counters differ is out of date and proves nothing about the file's length,
    // so it is not held against it.
    const bool countValid = ReadBE(h + kChangeCounterAt, 4) == ReadBE(h + kValidForAt, 4) && pages != 0;
    // Widened before multiplying, since a damaged count times the page size can exceed 32 bits.
    // Ten pages of 4096 need 40960 bytes: a file of 36864 is reported, a longer one is not.
    if (countValid && fileSize >= 0 &&
        static_cast<unsigned long long>(pages) * PageSizeOf(h) > static_cast<unsigned long long>(fileSize))
        add("page count (the file is shorter)");
    return what;
}

}  // namespace

DatabaseHeader CheckDatabaseHeader(const unsigned char* bytes, size_t size, long long fileSize, std::string* why) {
    // Sets why on every verdict, so Sound clears whatever text the caller's string held.
    auto verdict = [why](DatabaseHeader v, const std::string& text) {
        if (why != nullptr) *why = text;
        return v;
    };
    if (bytes == nullptr || size < kDatabaseMagicBytes)
        return verdict(DatabaseHeader::NotADatabase, "the file is not a document (too short for a database)");
    if (std::memcmp(bytes, kMagic, kDatabaseMagicBytes) != 0)
        return verdict(DatabaseHeader::NotADatabase, "the file is not a document (no database header)");
    // With 16 bytes given, a fileSize of 50 is refused, but 4096 or an unknown length gives Sound
    // with no field checked.
    if (size < kDatabaseHeaderBytes) {
        // The leading bytes alone tell a database; a file of no more is one cut short.
        if (fileSize >= 0 && static_cast<unsigned long long>(fileSize) < kDatabaseHeaderBytes)
            return verdict(DatabaseHeader::NotADatabase, "the file is not a document (too short for a database)");
        return verdict(DatabaseHeader::Sound, "");
    }
    // Comes before the other fields because the page count check multiplies by this size.
    if (!IsPageSize(PageSizeOf(bytes)))
        return verdict(DatabaseHeader::BadPageSize, "the document is damaged beyond reading (its page size is lost)");
    const std::string damaged = DamagedFields(bytes, fileSize);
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
    ssize_t got = 0;
    // A read may return fewer bytes than asked, so it goes on from where it stopped; pread leaves
    // the descriptor's own offset alone.
    while (got < ssize_t(sizeof header)) {
        const ssize_t n = ::pread(fd, header + got, sizeof header - size_t(got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why != nullptr) *why = std::string("the file cannot be read: ") + std::strerror(errno);
            return DatabaseHeader::NotADatabase;
        }
        // The file ended early: the bytes read so far are judged by their number below.
        if (n == 0) break;
        got += n;
    }
    return CheckDatabaseHeader(header, size_t(got), st.st_size, why);
}

void RepairDatabaseHeader(unsigned char* h, long long fileSize) {
    h[kWriteVersionAt] = h[kReadVersionAt] = kRollbackJournal;
    std::memcpy(h + kPayloadFractionsAt, kPayloadFractions, sizeof kPayloadFractions);
    if (ReadBE(h + kSchemaFormatAt, 4) > kSchemaFormatWritten) WriteBE(h + kSchemaFormatAt, 4, kSchemaFormatWritten);
    if (ReadBE(h + kTextEncodingAt, 4) > 3) WriteBE(h + kTextEncodingAt, 4, kUtf8);
    const unsigned pageSize = PageSizeOf(h);
    // Without a usable page size or a known length the old count stays. Only whole pages count:
    // 10000 bytes at 4096 give 2.
    if (IsPageSize(pageSize) && fileSize >= 0) {
        WriteBE(h + kPageCountAt, 4, unsigned(static_cast<unsigned long long>(fileSize) / pageSize));
        // Equal counters make the new count valid; otherwise it would be ignored as out of date.
        std::memcpy(h + kValidForAt, h + kChangeCounterAt, 4);
    }
    // The free list's first page and its length are cleared together, as one without the other
    // would contradict it.
    for (size_t at : {kFreelistTrunkAt, kFreelistCountAt, kLargestRootAt, kIncrementalVacuumAt}) WriteBE(h + at, 4, 0);
}

}  // namespace kestrum_opening
