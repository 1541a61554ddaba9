// The SQLite file header: what the first 100 bytes of a database must hold before SQLite is asked
// to read it. The one place that tells a database's leading bytes from another file's, checks the
// fields SQLite relies on to find and read the pages, and mends them in a copy that is to be read
// again.
#pragma once

#include <cstddef>
#include <string>

namespace kestrum_opening {

// The leading bytes that tell a database from another file, and the whole header.
constexpr size_t kDatabaseMagicBytes = 16;
constexpr size_t kDatabaseHeaderBytes = 100;

enum class DatabaseHeader {
    Sound,         // a database header whose fields read as SQLite writes them
    NotADatabase,  // too short for a database, or the leading bytes of another kind of file
    BadPageSize,   // a page size SQLite never writes: no page of the file can be found
    Damaged,       // fields SQLite needs to find or read the pages are damaged; a copy with them
                   // mended (RepairDatabaseHeader) can be read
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

// Gives the fields of a Damaged header (kDatabaseHeaderBytes) values that let SQLite read the
// pages of a file of fileSize bytes: file format versions, payload fractions, schema format and
// text encoding as SQLite writes them, the page count of the file's length, no free list and no
// auto-vacuum (a copy is read, never written).
void RepairDatabaseHeader(unsigned char* header, long long fileSize);

}  // namespace kestrum_opening
