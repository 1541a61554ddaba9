// A prepared SQLite statement that finalises itself, and the whole text of a column: the two
// helpers every reader of a drawing's tables uses, the check's as well as the store's.
#pragma once

#include <sqlite3.h>

#include <initializer_list>
#include <string>

namespace kestrum_common {

// The text of a column of the current row, whole (NUL bytes included); "" for NULL.
inline std::string ColumnText(sqlite3_stmt* st, int column) {
    const unsigned char* text = sqlite3_column_text(st, column);
    if (text == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, column)));
}

// A prepared statement finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() {
        if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Binds integers to the parameters 1, 2, ... in order.
    void bindInts(std::initializer_list<long long> values) {
        int i = 1;
        for (long long v : values) sqlite3_bind_int64(m_stmt, i++, v);
    }
    void bindInt(int index, long long v) { sqlite3_bind_int64(m_stmt, index, v); }
    void bindDouble(int index, double v) { sqlite3_bind_double(m_stmt, index, v); }
    int step() { return sqlite3_step(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace kestrum_common
