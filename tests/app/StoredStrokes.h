// A document file read straight with SQLite as it stands on disk (how many strokes it records),
// and changed as another program would (SQL run on it, which a drawing open in Pelorin refuses).
#ifndef PELORIN_TESTS_APP_STORED_STROKES_H
#define PELORIN_TESTS_APP_STORED_STROKES_H

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

namespace pelorin_test {

// The URI that opens the document file as it stands on disk, past the locks of a store that holds
// it open (no other program may read it then): read only, nothing beside it played.
inline std::string OnDiskUri(const std::filesystem::path& document) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : document.string()) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::strchr("/-._~", c) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 0xF];
        }
    }
    return uri + "?immutable=1";
}

// The rows of the document's event log that begin a stroke (class 10), as the file holds them on
// disk (what its store has committed); -1 when it cannot be read.
inline int StoredStrokeCount(const std::filesystem::path& document) {
    constexpr int kStrokeBegan = 10;
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(OnDiskUri(document).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, kStrokeBegan);
            if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Runs SQL on the document file as another program would; false when it fails.
inline bool ChangeDocument(const std::filesystem::path& document, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(document.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace pelorin_test

#endif
