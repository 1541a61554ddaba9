// The SQLite file header: what the first 100 bytes of a database must hold before SQLite is asked
// to read it. The one place that tells a database's leading bytes from another file's, checks the
// fields SQLite relies on to find and read the pages, and reads those that lay the pages out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum_files {

// The leading bytes that tell a database from another file, and the whole header.
constexpr size_t kDatabaseMagicBytes = 16;
constexpr size_t kDatabaseHeaderBytes = 100;

enum class DatabaseHeader {
    Sound,         // a database header whose fields read as SQLite writes them
    NotADatabase,  // too short for a database, or the leading bytes of another kind of file
    Damaged,       // fields SQLite needs to find or read the pages are damaged (the page size
                   // too): only its pages can be read, as data
};

// Examines the leading `size` bytes of a file: the first kDatabaseMagicBytes tell a database from
// another file, the whole kDatabaseHeaderBytes are needed to check its fields. fileSize, when
// known (0 or more), is the file's length (a database shorter than its header says is damaged).
// why, when given, receives a phrase for anything but Sound.
DatabaseHeader CheckDatabaseHeader(const unsigned char* bytes, size_t size, long long fileSize,
                                   std::string* why = nullptr);

// The same for the file open as fd, its leading bytes read there; a file that cannot be read, or
// is not a regular file, is NotADatabase (why says so).
DatabaseHeader CheckDatabaseFile(int fd, std::string* why = nullptr);

// The big-endian number of `bytes` bytes at p, as the file format writes its numbers.
uint32_t ReadBigEndian(const unsigned char* p, int bytes);

// Whether a whole header (kDatabaseHeaderBytes) says its database is written with a log.
bool SaysLog(const unsigned char* header);

// Shows the bytes of a header among the amount bytes read at offset into buffer as those of a
// database written with a rollback journal: where its file format versions say a log (2), they
// say 1. A database whose log is never read is read so (and written so when it is written).
void ShowRollbackJournaled(void* buffer, size_t amount, long long offset);

// Whether size is a page size SQLite writes (a power of two from 512 to 65536).
bool IsPageSize(unsigned size);

// The fields of a header (kDatabaseHeaderBytes) that lay its pages out, as they are written.
struct PageLayout {
    unsigned pageSize = 0;       // 0 when the header holds no page size SQLite writes
    unsigned reservedBytes = 0;  // at the end of each page
    uint32_t freelistTrunk = 0;  // the first page of the list of free pages, 0 for none
    unsigned textEncoding = 0;   // 1 UTF-8, 2 UTF-16le, 3 UTF-16be (another number: damaged)
};
PageLayout ReadPageLayout(const unsigned char* header);

}  // namespace kestrum_files
