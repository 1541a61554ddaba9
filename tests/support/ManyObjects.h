// A drawing carrying many objects the store never makes, as a hostile author writes them: triggers,
// views, indexes on the store's table of cells, or tables of names no drawing has (a control byte
// in each), any number of one kind. They are written straight into the file's list of tables in
// one statement (each index and table given an empty page of its own, appended to the file), so
// that a drawing of 160,000 of them is made in a moment: made one by one, each would read the
// whole list again. SQLite only (the file as the format lays it out), nothing of the library.
#pragma once

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

namespace many_objects {

enum class Kind { Trigger, View, Index, Table };

// What the objects of a kind are called: their type, and the names they bear ("t1", "t2", ...;
// a table's with a control byte after its letter, so that no drawing's table has it).
struct KindNames {
    const char* type;
    const char* letter;
    bool controlByte;
};
inline const KindNames& NamesOf(Kind kind) {
    static const KindNames kNames[] = {
        {"trigger", "t", false}, {"view", "v", false}, {"index", "i", false}, {"table", "t", true}};
    return kNames[static_cast<int>(kind)];
}

// The kind as the findings and the messages name it.
inline const char* KindName(Kind kind) { return NamesOf(kind).type; }

namespace detail {

inline long long Number(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

inline void PutBigEndian(unsigned char* p, unsigned long long v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xFF);
}

// Appends `count` empty b-tree leaves of the kind (10: an index's, 13: a table's) to the file at
// path, whose pages are pageSize bytes and which holds `pages` of them; its header counts them.
inline bool AppendEmptyLeaves(const std::string& path, long long pages, unsigned pageSize, long long count,
                              unsigned char kind) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) return false;
    std::vector<unsigned char> page(pageSize, 0);
    page[0] = kind;
    PutBigEndian(&page[5], pageSize == 65536 ? 0 : pageSize, 2);  // the cells' area starts at the end
    f.seekp(std::streamoff(pages * pageSize));
    for (long long i = 0; i < count; ++i) f.write(reinterpret_cast<const char*>(page.data()), pageSize);
    unsigned char size[4];
    PutBigEndian(size, static_cast<unsigned long long>(pages + count), 4);
    f.seekp(28);
    f.write(reinterpret_cast<const char*>(size), 4);
    return bool(f);
}

}  // namespace detail

// The SQL expression (of i, the object's number from 1) of the name the kind's object i bears.
inline std::string NameExpression(Kind kind) {
    return std::string("'") + NamesOf(kind).letter + "'" + (NamesOf(kind).controlByte ? " || char(1)" : "") + " || i";
}

// The name of the kind's object i (from 1), as it is said (a control byte as its escape).
inline std::string SaidName(Kind kind, long long i) {
    return NamesOf(kind).letter + std::string(NamesOf(kind).controlByte ? "\\x01" : "") + std::to_string(i);
}

// Adds `count` objects of the kind to the drawing (written by the store) at path, in one
// transaction; false when they cannot be.
inline bool AddObjects(const std::string& path, Kind kind, long long count) {
    long long pages = 0, pageSize = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        pages = detail::Number(db, "PRAGMA page_count");
        pageSize = detail::Number(db, "PRAGMA page_size");
        sqlite3_close(db);
    }
    if (pages <= 0 || pageSize <= 0) return false;
    const bool ownPages = kind == Kind::Index || kind == Kind::Table;
    if (ownPages && !detail::AppendEmptyLeaves(path, pages, unsigned(pageSize), count, kind == Kind::Index ? 10 : 13))
        return false;
    const std::string name = NameExpression(kind);
    std::string entry;
    switch (kind) {
    case Kind::Trigger:
        entry = "'trigger', " + name + ", 'Layer', 0, 'CREATE TRIGGER ' || " + name +
                " || ' AFTER INSERT ON Layer BEGIN SELECT 1; END'";
        break;
    case Kind::View:
        entry = "'view', " + name + ", " + name + ", 0, 'CREATE VIEW ' || " + name + " || ' AS SELECT 1'";
        break;
    case Kind::Index:
        entry = "'index', " + name + ", 'StrokesDataInfo', " + std::to_string(pages) + " + i, 'CREATE INDEX ' || " +
                name + " || ' ON StrokesDataInfo(posY)'";
        break;
    case Kind::Table:
        entry = "'table', " + name + ", " + name + ", " + std::to_string(pages) + " + i, 'CREATE TABLE \"' || " + name +
                " || '\"(a)'";
        break;
    }
    const std::string sql =
        "PRAGMA writable_schema = ON; BEGIN; "
        "INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count) + ") SELECT " + entry + " FROM n; COMMIT;";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace many_objects
