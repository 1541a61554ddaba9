// A document file read or changed straight with SQLite, as another program would: how many
// strokes it records, and SQL run on it.
#ifndef PELORIN_TESTS_APP_STORED_STROKES_H
#define PELORIN_TESTS_APP_STORED_STROKES_H

#include <sqlite3.h>

#include <filesystem>

namespace pelorin_test {

// The rows of the document's event log that begin a stroke (class 10); -1 when it cannot be read.
inline int StoredStrokeCount(const std::filesystem::path& document) {
    constexpr int kStrokeBegan = 10;
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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
