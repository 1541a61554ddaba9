// Helpers for the document store tests: raw SQLite access to a document and cell patterns.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/Database.h"
#include "kestrum/files/DescriptorFileVfs.h"
#include "WaitLimit.h"

namespace store_test {

// A cell whose every byte is `value`.
inline std::vector<unsigned char> Cell(unsigned char value) { return std::vector<unsigned char>(CELL_BYTES, value); }

// A drawing the store makes at path, closed: layer 1 and `cells` cells of stroke 1 in row y, every
// byte of each `value`.
inline void MakeSmallDrawing(const std::string& path, unsigned char value, int cells, int y = 0) {
    CDatabase db(path.c_str(), 8000);
    qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    db.UpdateOrCreateLayer(&row);
    const std::vector<unsigned char> cell = Cell(value);
    for (int x = 0; x < cells; ++x) db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), x, y, 1, 1);
    db.WaitFinfishSaving();
}

// What a raw connection is: another program's (SQLite's own file layer, which meets the locks of a
// store that holds the drawing open), or a look at the file as it stands on disk, past the store's
// locks (what the store has committed, while no write of it is under way).
struct OnDisk {};

// A raw connection for building fixtures and inspecting what the store wrote.
class RawDb {
public:
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    RawDb(const std::string& path, OnDisk) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        sqlite3_open_v2(kestrum_files::DescriptorFileUri(fd, false).c_str(), &db_,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kestrum_files::DescriptorFileVfs());
        if (fd >= 0) ::close(fd);  // (the connection's file has a descriptor of its own)
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Every row of the query, columns joined with '|' (NULL as "NULL").
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) row += "|";
                const unsigned char* t = sqlite3_column_text(st, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? std::string() : r[0];
    }
    sqlite3* get() { return db_; }

    // The stored blob of version (stroke, x, y); false when there is no such row.
    bool blob(int stroke, int x, int y, std::vector<unsigned char>& out) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT getData FROM StrokesDataInfo WHERE StrokeID=? AND posX=? AND posY=?", -1, &st,
                           nullptr);
        sqlite3_bind_int(st, 1, stroke);
        sqlite3_bind_int(st, 2, x);
        sqlite3_bind_int(st, 3, y);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        if (found) {
            const unsigned char* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            out.assign(b, b + sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        return found;
    }

    // The stored version (stroke, x, y) decoded as the store decodes it, through its chain;
    // empty when there is no such row or it is damaged.
    std::vector<unsigned char> cell(int stroke, int x, int y) {
        std::vector<unsigned char> out(CELL_BYTES), head;
        auto fetch = [this, x, y](int s, std::vector<unsigned char>& b) { return blob(s, x, y, b); };
        if (!blob(stroke, x, y, head) || !kestrum_store::DecodeCellChain(kestrum_store::CellKey{stroke, x, y},
                                                                         head.data(), head.size(), fetch, out.data()))
            out.clear();
        return out;
    }

    // The method and chain depth of a stored version's blob ("raw", "fill", "zstd" or
    // "delta <depth> of <base stroke>"); empty when there is no such row.
    std::string form(int stroke, int x, int y) {
        std::vector<unsigned char> b;
        if (!blob(stroke, x, y, b)) return std::string();
        kestrum_store::CellBlobHeader h;
        if (!kestrum_store::ReadCellBlobHeader(b.data(), b.size(), h)) return "damaged";
        switch (h.method) {
        case kestrum_store::CELL_BLOB_RAW:
            return "raw";
        case kestrum_store::CELL_BLOB_FILL:
            return "fill";
        case kestrum_store::CELL_BLOB_ZSTD:
            return "zstd";
        case kestrum_store::CELL_BLOB_DELTA:
            return "delta " + std::to_string(h.depth) + " of " + std::to_string(h.baseStroke);
        }
        return "damaged";
    }

private:
    sqlite3* db_ = nullptr;
};

// Polls until pred holds; false when it never does (the tests' one limit).
inline bool WaitFor(const std::function<bool()>& pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

inline myeventinfo Event(int index, int eventClass, int stroke, float para1 = 0.0f, const std::string& fileName = "") {
    myeventinfo ev;
    ev.EventIndex = index;
    ev.EventClass = eventClass;
    ev.StrokeID = stroke;
    ev.Para1 = para1;
    ev.FileName = fileName;
    return ev;
}

}  // namespace store_test
