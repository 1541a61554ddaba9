// Where a drawing's rows lie in its file's pages, and damage done inside them as a hostile author
// or a bad disk does it: a page overwritten, a number of a cell (a row id, a payload size, a
// child page) changed at the same length, a table's entry given another root page, a stored
// definition given more statements. For the tests of damaged drawings; SQLite only (the file as
// the format lays it out, and its page statistics), nothing of the library.
#pragma once

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

namespace drawing_pages {

// A page of a table, as SQLite's page statistics give it.
struct TablePage {
    long long page;
    std::string type;  // "internal", "leaf" or "overflow"
};

// The pages of a table's tree and its overflow pages in the (sound) file at path, in the tree's
// order.
inline std::vector<TablePage> PagesOf(const std::string& path, const std::string& table) {
    std::vector<TablePage> pages;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT pageno, pagetype FROM dbstat WHERE name = ? ORDER BY path", -1, &st, nullptr) ==
            SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.push_back({sqlite3_column_int64(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return pages;
}

// The pages of a table of one type, in the tree's order.
inline std::vector<long long> PagesOf(const std::string& path, const std::string& table, const std::string& type) {
    std::vector<long long> out;
    for (const TablePage& p : PagesOf(path, table))
        if (p.type == type) out.push_back(p.page);
    return out;
}

// The file's page size, from its header.
inline unsigned PageSize(const std::string& path) {
    unsigned char h[2] = {0, 0};
    std::ifstream f(path, std::ios::binary);
    f.seekg(16);
    f.read(reinterpret_cast<char*>(h), 2);
    const unsigned size = unsigned(h[0]) << 8 | h[1];
    return size == 1 ? 65536 : size;
}

inline std::vector<unsigned char> ReadPage(const std::string& path, long long page) {
    const unsigned size = PageSize(path);
    std::vector<unsigned char> bytes(size);
    std::ifstream f(path, std::ios::binary);
    f.seekg(std::streamoff((page - 1) * size));
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    return bytes;
}

inline void WriteAt(const std::string& path, long long offset, const std::vector<unsigned char>& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WritePage(const std::string& path, long long page, const std::vector<unsigned char>& bytes) {
    WriteAt(path, (page - 1) * PageSize(path), bytes);
}

// The offset in its page of each cell of a b-tree page.
inline std::vector<unsigned> CellOffsets(const std::vector<unsigned char>& page, long long number) {
    const unsigned header = number == 1 ? 100 : 0;
    const bool leaf = page[header] == 10 || page[header] == 13;
    const unsigned count = unsigned(page[header + 3]) << 8 | page[header + 4];
    std::vector<unsigned> cells;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned at = header + (leaf ? 8 : 12) + 2 * i;
        cells.push_back(unsigned(page[at]) << 8 | page[at + 1]);
    }
    return cells;
}

// The row ids of a table's leaf page, in the page's order.
inline std::vector<long long> RowIdsOn(const std::string& path, long long page);

// The bytes a variable-length number at p takes.
inline unsigned VarintLength(const unsigned char* p) {
    unsigned n = 1;
    while (n < 9 && (p[n - 1] & 0x80)) ++n;
    return n;
}

// The variable-length number at p.
inline unsigned long long VarintAt(const unsigned char* p) {
    unsigned long long v = 0;
    const unsigned n = VarintLength(p);
    for (unsigned i = 0; i < n; ++i) v = i == 8 ? (v << 8) | p[i] : (v << 7) | (p[i] & 0x7f);
    return v;
}

// Writes v at p in exactly `length` bytes (fewer than nine), as a longer form of the same number.
inline void PutVarint(unsigned char* p, unsigned length, unsigned long long v) {
    for (unsigned i = length; i-- > 0; v >>= 7)
        p[i] = static_cast<unsigned char>((v & 0x7f) | (i + 1 < length ? 0x80 : 0));
}

// The largest number a variable-length number of `length` bytes (fewer than nine) holds.
inline unsigned long long LargestVarint(unsigned length) { return (1ULL << (7 * length)) - 1; }

inline std::vector<long long> RowIdsOn(const std::string& path, long long page) {
    const std::vector<unsigned char> bytes = ReadPage(path, page);
    std::vector<long long> ids;
    for (unsigned at : CellOffsets(bytes, page)) {
        const unsigned char* p = &bytes[at];
        ids.push_back(static_cast<long long>(VarintAt(p + VarintLength(p))));
    }
    return ids;
}

// text as an SQL string literal.
inline std::string Literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// text as an SQL expression of its very bytes (a NUL byte, bytes that are no UTF-8 included).
inline std::string SqlBytes(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : text) hex += std::string(1, kHex[c >> 4]) + kHex[c & 15];
    return "CAST(X'" + hex + "' AS TEXT)";
}

// Runs sql on the file with its list of tables writable (to change entries as a hostile author).
inline bool ChangeSchema(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    ok =
        ok && sqlite3_exec(db, ("PRAGMA writable_schema = ON; " + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Gives the table's entry in the list of tables another root page.
inline bool SetRootPage(const std::string& path, const std::string& table, long long root) {
    return ChangeSchema(
        path, "UPDATE sqlite_master SET rootpage = " + std::to_string(root) + " WHERE name = '" + table + "'");
}

// Turns over the bits of the header's byte at offset (byte 21, a payload fraction, is one the
// opening check finds damaged: any drawing so changed is salvaged).
inline void TurnOverHeaderByte(const std::string& path, long long offset) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(std::streamoff(offset));
    const char c = char(f.get() ^ 0xFF);
    f.seekp(std::streamoff(offset));
    f.put(c);
}

}  // namespace drawing_pages
