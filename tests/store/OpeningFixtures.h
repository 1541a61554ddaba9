// What the tests of opening a drawing someone else made start from: a small drawing written by the
// store, a file's bytes, a journal (or a log) left hot by a writer that died in the middle of a
// transaction, a page zeroed, and the root pages of two of the store's indexes swapped.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "StoreTestUtil.h"
#include "Unprivileged.h"
#include "kestrum/files/DiskEvents.h"
#include "kestrum/files/SideFiles.h"

namespace opening_test {

using store_test::RawDb;

// A trigger Pelorin never makes, as a hostile author adds it: it would empty the layers' table.
constexpr char kForeignTrigger[] = "CREATE TRIGGER t1 AFTER INSERT ON Layer BEGIN DELETE FROM Layer; END";

// A drawing of one layer: `strokes` strokes of three cells each (on two layers' ids), with their
// events.
inline void MakeDrawing(const std::string& path, int strokes = 40) {
    CDatabase db(path.c_str(), 8000);
    for (int layer : {1, 2}) {
        qv_layer_info row = {layer, 0, double(layer), 1, 0, 0, 255, 0, layer == 2, 0, 0, 0, 0, 0};
        db.UpdateOrCreateLayer(&row);
    }
    int event = 0;
    for (int s = 1; s <= strokes; ++s) {
        for (int c = 0; c < 3; ++c) {
            const std::vector<unsigned char> cell = store_test::Cell(static_cast<unsigned char>(s * 3 + c));
            db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), s % 7 + c, s / 7, s, 1 + s % 2);
        }
        myeventinfo ev = store_test::Event(++event, 10, s);
        db.SaveEventInfo(&ev);
    }
    db.WaitFinfishSaving();
}

// Records stroke on db as the canvas records one: a unit of its begin event, `cells` cells
// (cell(c) at (c, stroke % 5) on layer 1) and its end event, the events numbered on from event.
inline void RecordStroke(CDatabase& db, int& event, int stroke, int cells,
                         const std::function<std::vector<unsigned char>(int c)>& cell) {
    myeventinfo begin = store_test::Event(++event, 10, stroke);
    db.SaveEventInfo(&begin);
    for (int c = 0; c < cells; ++c) {
        const std::vector<unsigned char> content = cell(c);
        db.SaveCellInfo(const_cast<unsigned char*>(content.data()), c, stroke % 5, stroke, 1);
    }
    myeventinfo end = store_test::Event(++event, 11, stroke);
    db.SaveEventInfo(&end);
}

using pelorin_test::FileBytes;

// The drawing's cells, as the rows on disk say them (stroke, place, layer and content), whether or
// not a store holds the drawing.
inline std::vector<std::string> CellRows(const std::string& path) {
    return RawDb(path, store_test::OnDisk{})
        .rows(
            "SELECT StrokeID, posX, posY, layerID, hex(getData) FROM StrokesDataInfo NOT INDEXED "
            "ORDER BY StrokeID, posX, posY");
}

// Leaves a hot journal beside the database at path: a process that deleted its cells, with too
// little memory to hold the change, dies before it commits. The file holds the deletion in part;
// the journal holds what the pages were.
inline void LeaveHotJournal(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN; DELETE FROM StrokesDataInfo; DELETE FROM Layer;", nullptr,
                     nullptr, nullptr);
        _exit(0);  // no commit, no rollback
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// Ends the process before its dieAt-th write through the library's file layers (a kill).
class DieAtWrite : public kestrum_files::DiskEvents {
public:
    explicit DieAtWrite(int dieAt) : m_dieAt(dieAt) {}
    void Writing(int, const void*, size_t, off_t) override { Count(); }
    void Truncating(int, off_t) override { Count(); }
    int Writes() const { return m_writes; }

private:
    void Count() {
        if (++m_writes == m_dieAt) _exit(0);
    }
    int m_dieAt;
    int m_writes = 0;
};

// Whether the drawing at path has a journal beside it, its own, that holds something to play.
inline bool HasHotJournal(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const int folder = ::open(path.substr(0, slash == 0 ? 1 : slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int drawing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool hot = folder >= 0 && drawing >= 0 &&
                     kestrum_files::JudgeSideFile(folder, path.substr(slash + 1) + kestrum_files::kJournalSuffix,
                                                  drawing) == kestrum_files::SideFile::Hot;
    for (const int fd : {folder, drawing})
        if (fd >= 0) ::close(fd);
    return hot;
}

// Leaves the drawing at path as a store killed in the middle of a write leaves it: its cells'
// deletion written into the file in part, and the journal that puts them back beside it. False
// where it could not be left so.
inline bool LeaveStoreJournal(const std::string& path) {
    const std::string before = FileBytes(path);
    for (int dieAt = 4; dieAt < 64; ++dieAt) {
        const pid_t child = fork();
        if (child == 0) {
            CDatabase db(path.c_str(), 1);  // (a cache of one page: the change spills into the file)
            static DieAtWrite s_die(dieAt);
            kestrum_files::SetDiskEvents(&s_die);
            db.DeleteAboveStrokes(0);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const bool hot = HasHotJournal(path);
        if (hot && FileBytes(path) != before) return true;
        if (hot) {
            CDatabase played(path.c_str(), 8000);  // (the journal goes back in before the next try)
        }
    }
    return false;
}

// Leaves a log of the drawing at path with frames that delete its cells, and its shared memory
// file, as a writer killed while it wrote them leaves them.
inline void LeaveLog(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; DELETE FROM StrokesDataInfo;",
                     nullptr, nullptr, nullptr);
        _exit(0);  // no checkpoint
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// Another program, a child process with a connection of SQLite's own to the drawing at path, that
// runs sql (its lock taken, "BEGIN EXCLUSIVE" say) and holds what it took until it goes. (A
// connection of this process would lose its locks whenever this process closed any descriptor of
// the file, as every process's ordinary locks go.)
class AnotherProgram {
public:
    AnotherProgram(const std::string& path, const std::string& sql) {
        if (pipe(m_ran) != 0 || pipe(m_done) != 0) return;
        m_child = fork();
        if (m_child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            const char rc = char(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
            (void)!write(m_ran[1], &rc, 1);
            char end = 0;
            (void)!read(m_done[0], &end, 1);
            _exit(0);
        }
        (void)!read(m_ran[0], &m_result, 1);
    }
    ~AnotherProgram() {
        if (m_child > 0) {
            (void)!write(m_done[1], "x", 1);
            waitpid(m_child, nullptr, 0);
        }
        for (int fd : {m_ran[0], m_ran[1], m_done[0], m_done[1]})
            if (fd >= 0) close(fd);
    }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;
    // What its statement gave (an SQLite result code).
    int Began() const { return m_result; }

private:
    pid_t m_child = -1;
    int m_ran[2] = {-1, -1}, m_done[2] = {-1, -1};
    char m_result = -1;
};

// Runs part in a child process as user (this process's own user where user is 0; elsewhere with a
// group of its own, numbered as the user, and the supplementary groups given), and gives back the
// numbers it writes to the descriptor it is handed.
inline std::vector<int> InChild(uid_t user, const std::vector<gid_t>& groups,
                                const std::function<void(int told)>& part) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (user == 0)
            part(channel[1]);
        else
            pelorin_test::RunAsUser(
                user, gid_t(user), [&] { part(channel[1]); }, groups);
        _exit(0);
    }
    close(channel[1]);
    std::vector<int> told;
    int value = 0;
    while (read(channel[0], &value, sizeof value) == sizeof value) told.push_back(value);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return told;
}

// Zeroes the page of the file that holds the root of table, as a torn or damaged copy leaves it.
inline void ZeroRootPageOf(const std::string& path, const std::string& table) {
    int pageSize = 0, root = 0;
    {
        RawDb raw(path);
        pageSize = std::stoi(raw.one("PRAGMA page_size"));
        root = std::stoi(raw.one("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'"));
    }
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(root - 1) * pageSize);
    const std::string zeros(size_t(pageSize), '\0');
    f.write(zeros.data(), std::streamsize(zeros.size()));
}

// Swaps the root pages of two of the store's indexes: each tree is sound, named as the other.
inline bool SwapIndexRoots(const std::string& path, const char* a, const char* b) {
    RawDb raw(path);
    const std::string ra = raw.one(std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + a + "'");
    const std::string rb = raw.one(std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + b + "'");
    return !ra.empty() && !rb.empty() &&
           raw.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = CASE name WHEN '" +
                    std::string(a) + "' THEN " + rb + " ELSE " + ra + " END WHERE name IN ('" + a + "', '" + b +
                    "'); PRAGMA writable_schema = OFF;");
}

}  // namespace opening_test
