// A damaged drawing opens and is said whichever way it opens: named on the command line, chosen
// with Open, brought back as the last drawing, or continued from a replay's Edit. A drawing with a
// damaged page and a trigger opens from what can be read, the trigger never running. Each way
// shows the one notice "The drawing is damaged." with what the library found, damage of the
// drawing as a whole (where its history stood, strokes that name no layer, a page that cannot be
// read, objects Pelorin never makes, a missing history or layer table) among it. A drawing named on
// the command line is never written: a journal beside it is played only in the working copy and
// only when it is the drawing's owner's own (another user's is said, and the drawing read as it
// stands), and
// indexes whose root pages were swapped are made again in the working copy. What the check found is
// said again when the drawing is brought back at the next start; what a drawing's own table of
// findings claims is never said.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppController.h"
#include "DrawingPages.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "ImageFiles.h"
#include "NamedOnTheCommandLine.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"
#include "TempDir.h"
#include "MainWindow.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using command_line::naming;
using pel2d::CCPoint;
using pelorin_test::ChangeDocument;
using pelorin_test::FileBytes;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

// A drawing of two strokes painted in the window, the second undone when asked, damaged by the
// SQL.
void makeDamagedDrawing(const fs::path& drawing, bool undoLast, const std::string& damage) {
    PelorinHarness painter;
    ASSERT_EQ(painter.start(), AppController::StartStatus::Running);
    const float y = static_cast<float>(painter.viewHeight()) / 2;
    painter.drag(CCPoint(300, y), CCPoint(500, y));
    painter.drag(CCPoint(300, y + 60), CCPoint(500, y + 60));
    if (undoLast) painter.key(Qt::Key_Z, Qt::ControlModifier);
    painter.pumpFrames(2);
    painter.stop();
    fs::copy_file(painter.workingFile(), drawing);
    ASSERT_TRUE(ChangeDocument(drawing, damage.c_str()));
}

// The same drawing with one stroke less, at fewer.
void copyWithoutTheLastStroke(const fs::path& drawing, const fs::path& fewer) {
    fs::copy_file(drawing, fewer);
    ASSERT_TRUE(ChangeDocument(fewer,
                               "DELETE FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) FROM "
                               "EventDataInfo WHERE EventClass = 10); DELETE FROM EventDataInfo WHERE "
                               "StrokeID = (SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventClass = 10)"));
}

// Copies the drawing and its journal, as a writer that dies leaves them, to `crashed` (and
// "<crashed>-journal"): in the middle of a write that deletes every stroke, spilled into the file;
// the write itself is then rolled back.
bool crashMidWrite(const fs::path& drawing, const fs::path& crashed) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(drawing.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN; DELETE FROM StrokesDataInfo; DELETE FROM EventDataInfo;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    std::error_code error;
    ok = ok && fs::copy_file(drawing, crashed, error) &&
         fs::copy_file(drawing.string() + "-journal", crashed.string() + "-journal", error);
    sqlite3_close(db);
    return ok;
}

// What SQLite's integrity check of the file says ("ok" when every index gives the rows it names).
std::string integrityOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string said;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        said = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return said;
}

// Swaps the root pages of two of the store's indexes in the drawing: each tree sound, named as the
// other.
bool swapIndexRoots(const fs::path& drawing) {
    sqlite3* db = nullptr;
    std::string roots[2];
    const char* names[2] = {"StrokesDataInfoIndex1", "StrokesDataInfoIndex2"};
    bool ok = sqlite3_open(drawing.c_str(), &db) == SQLITE_OK;
    for (int i = 0; ok && i < 2; ++i) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr) == SQLITE_OK;
        sqlite3_bind_text(st, 1, names[i], -1, SQLITE_STATIC);
        ok = ok && sqlite3_step(st) == SQLITE_ROW;
        if (ok) roots[i] = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    const std::string swap = "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = CASE name WHEN '" +
                             std::string(names[0]) + "' THEN " + roots[1] + " ELSE " + roots[0] +
                             " END WHERE name IN ('" + names[0] + "', '" + names[1] + "');";
    ok = ok && sqlite3_exec(db, swap.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Where this user's key that proves the findings stored in working copies is kept, in the user's
// private state.
fs::path findingsKey() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const fs::path base =
        state != nullptr && state[0] == '/' ? fs::path(state) : fs::path(std::getenv("HOME")) / ".local" / "state";
    return base / "pelorin" / "keys" / "findings";
}

// Waits for the damage notice; its text, or empty when none came.
QString damageNotice(PelorinHarness& harness) {
    // told once the drawing's refresh has met the damage
    const QMessageBox* notice = harness.waitForSheet(command_line::isDamageNotice);
    return notice != nullptr ? notice->informativeText() : QString();
}

// Chooses the file in the open panel as a user would: its name typed, the panel accepted.
void choose(PelorinHarness& harness, const fs::path& file) {
    ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("OpenPanel"), file));
    QCoreApplication::processEvents();
}

// Starts the application with the drawing named on its command line: the drawing is read as it
// stands (the working copy holds both strokes it held), the notice says said (null: none is waited
// for), and neither the drawing nor its journal is written.
void expectReadAsItStands(PelorinHarness& harness, const fs::path& drawing, const char* said) {
    const std::string before = FileBytes(drawing), journal = FileBytes(drawing.string() + "-journal");
    ASSERT_EQ(harness.start(naming(drawing)), AppController::StartStatus::Running);
    EXPECT_TRUE(harness.waitUntil([&] { return pelorin_test::StoredStrokeCount(harness.workingFile()) == 2; }));
    if (said != nullptr) {
        EXPECT_TRUE(damageNotice(harness).contains(said));
    }
    harness.stop();
    EXPECT_TRUE(FileBytes(drawing) == before) << "the drawing was written";
    EXPECT_TRUE(FileBytes(drawing.string() + "-journal") == journal) << "its journal was written";
}

}  // namespace

TEST(DamagedDrawing, EveryWayADamagedDrawingOpensSaysItIsDamaged) {
    pelorin_test::TempDir folder;
    const fs::path damaged = folder.path() / "damaged.qvdb";
    // every cell cut short by a byte, as a torn copy leaves them, a trigger that would empty the
    // drawing on its first stroke, and the file's last page zeroed
    makeDamagedDrawing(damaged, false,
                       "UPDATE StrokesDataInfo SET getData = substr(getData, 1, length(getData) - 1); "
                       "CREATE TRIGGER t1 AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM StrokesDataInfo; END");
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = fs::file_size(damaged);
        ASSERT_EQ(size % 4096, 0u);
        f.seekp(std::streamoff(size - 4096));
        const std::string zeros(4096, '\0');
        f.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const std::string before = FileBytes(damaged);
    struct Route {
        const char* name;
        // before the start: the options it starts with and files it finds
        std::function<void(PelorinHarness&, HarnessOptions&)> before;
        // once running: what opens the drawing
        std::function<void(PelorinHarness&)> open;
    } routes[] = {
        {"the command line", [&](PelorinHarness&, HarnessOptions& options) { options = naming(damaged); },
         [](PelorinHarness&) {}},
        {"Open", nullptr,
         [&](PelorinHarness& harness) {
             harness.controller().openButtonPressed();
             choose(harness, damaged);
         }},
        {"the last drawing brought back",
         [&](PelorinHarness& harness, HarnessOptions&) {
             fs::create_directories(harness.cachesFolder());
             fs::copy_file(damaged, harness.workingFile());
         },
         [](PelorinHarness& harness) {
             QMessageBox* question = harness.waitForSheet();
             ASSERT_NE(question, nullptr);
             ASSERT_EQ(question->informativeText(), "Do you want to open the last file?");
             ASSERT_TRUE(PelorinHarness::answer(question, "Open"));
         }},
        {"a replay's Edit", nullptr,
         [&](PelorinHarness& harness) {
             // the replay's state handed over as its Edit does, here the damaged drawing
             const fs::path state = harness.root() / "state.qvdb";
             fs::copy_file(damaged, state);
             ZP_RECT view = {-1024, -1024, 2048, 2048};
             {
                 GLContextScope context;
                 harness.drawView()->playEdit(state.c_str(), &view);
             }
             ASSERT_TRUE(harness.waitUntil([&] { return !fs::exists(state); })) << "the state was never opened";
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        PelorinHarness harness;
        HarnessOptions options;
        if (route.before) route.before(harness, options);
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        route.open(harness);
        const QString said = damageNotice(harness);
        EXPECT_TRUE(said.contains("transparent holes")) << said.toStdString();
        EXPECT_TRUE(said.contains("could not be read")) << said.toStdString();
        EXPECT_TRUE(said.contains("never ran")) << said.toStdString();
    }
    // The drawing opened is never changed.
    EXPECT_TRUE(FileBytes(damaged) == before);
}

// What the notice says of objects the library left out of a drawing, of any kind.
const char kForeignObjects[] = "objects Pelorin never makes (triggers, views, tables or indexes of its own)";

TEST(DamagedDrawing, DamageOfTheDrawingAsAWholeIsSaid) {
    pelorin_test::TempDir folder;
    struct Case {
        const char* name;
        bool undoLast;
        const char* damage;
        const char* said;
        bool cellsHidden;  // some painted cells are not shown as painted
    } cases[] = {
        {"where its history stood", true, "UPDATE HistoryPosition SET EventIndex = 0", "every step done", false},
        {"a stroke naming no layer", false,
         "UPDATE StrokesDataInfo SET layerID = layerID + 0.5 WHERE rowid = (SELECT MIN(rowid) FROM StrokesDataInfo)",
         "name a layer that cannot exist", true},
        {"its history gone", false, "DROP TABLE EventDataInfo", "Its history was missing", false},
        {"its layer table gone", false, "DROP TABLE Layer", "table of layers", false},
        {"its layer table a view", false, "ALTER TABLE Layer RENAME TO L; CREATE VIEW Layer AS SELECT * FROM L",
         "table of layers", false},
        {"a view Pelorin never makes", false, "CREATE VIEW v AS SELECT 1", "never ran", false},
        // whatever kind they were of, they are named as what they may be
        {"a trigger Pelorin never makes", false, "CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END",
         kForeignObjects, false},
        {"an index of its own on the strokes", false, "CREATE INDEX mine ON StrokesDataInfo(layerID)", kForeignObjects,
         false},
        {"statistics of its tables", false, "ANALYZE", kForeignObjects, false},
    };
    for (const Case& c : cases)
        makeDamagedDrawing(folder.path() / (std::string(c.name) + ".qvdb"), c.undoLast, c.damage);
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path damaged = folder.path() / (std::string(c.name) + ".qvdb");
        harness.controller().openButtonPressed();
        choose(harness, damaged);
        const QString said = damageNotice(harness);
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        // Cells shown exactly as painted are never said to be unreadable.
        EXPECT_EQ(said.contains("cannot be read as they were painted"), c.cellsHidden) << said.toStdString();
        PelorinHarness::answer(harness.sheet(), "OK");
    }
}

TEST(DamagedDrawing, ADrawingNamedOnTheCommandLineIsReadAsItStandsAndNeverWritten) {
    pelorin_test::TempDir folder;
    const fs::path sound = folder.path() / "sound.qvdb";
    makeDamagedDrawing(sound, false, "SELECT 1");
    // The same drawing with one stroke less, whose journal another user puts beside it.
    const fs::path fewer = folder.path() / "fewer.qvdb";
    ASSERT_NO_FATAL_FAILURE(copyWithoutTheLastStroke(sound, fewer));
    ASSERT_EQ(pelorin_test::StoredStrokeCount(fewer), 1);
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // the drawing named, and what stands beside it
        const char* said;                           // in the notice; null: none is waited for
    } cases[] = {
        {"its owner's journal of a write that never ended",
         [&](const fs::path& drawing) { return crashMidWrite(sound, drawing); }, nullptr},
        {"another user's journal",
         [&](const fs::path& drawing) {
             fs::copy_file(sound, drawing);
             return pelorin_test::RunsAsRoot() && crashMidWrite(fewer, folder.path() / "theirs.qvdb") &&
                    (fs::rename(folder.path() / "theirs.qvdb-journal", drawing.string() + "-journal"), true) &&
                    chown((drawing.string() + "-journal").c_str(), pelorin_test::kAnotherUser,
                          pelorin_test::kAnotherUser) == 0 &&
                    chmod((drawing.string() + "-journal").c_str(), 0666) == 0;
         },
         "never plays"},
        {"the root pages of two indexes swapped",
         [&](const fs::path& drawing) {
             fs::copy_file(sound, drawing);
             return swapIndexRoots(drawing);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path drawing = folder.path() / (std::string(c.name) + ".qvdb");
        if (!c.make(drawing)) {
            ASSERT_FALSE(pelorin_test::RunsAsRoot());
            continue;  // (a file of another user can be made only as root)
        }
        PelorinHarness harness;
        ASSERT_NO_FATAL_FAILURE(expectReadAsItStands(harness, drawing, c.said));
        // The working copy's indexes give the rows they name, whatever the drawing's did.
        EXPECT_EQ(integrityOf(harness.workingFile()), "ok");
    }
}

// Another drawing's journal, renamed beside the drawing where anyone may rename, is a file of the
// drawing's owner: SQLite itself would play it into the drawing, and so does the open, into the
// working copy only, the drawing and the journal being only read.
TEST(DamagedDrawing, TheOwnersJournalOfAnotherDrawingRenamedBesideItIsPlayedAsSQLitePlaysItIntoTheWorkingCopyOnly) {
    pelorin_test::TempDir folder;
    const fs::path sound = folder.path() / "sound.qvdb";
    makeDamagedDrawing(sound, false, "SELECT 1");
    // Another drawing of the same owner, with one stroke less, left by a writer that died: its
    // journal is the owner's own, renamed beside the drawing in a folder anyone may rename in.
    const fs::path fewer = folder.path() / "fewer.qvdb";
    ASSERT_NO_FATAL_FAILURE(copyWithoutTheLastStroke(sound, fewer));
    const fs::path shared = folder.path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const fs::path drawing = shared / "drawing.qvdb";
    fs::copy_file(sound, drawing);
    ASSERT_TRUE(crashMidWrite(fewer, shared / "other.qvdb"));
    fs::rename(shared / "other.qvdb-journal", drawing.string() + "-journal");

    // What SQLite itself reads of the drawing with that journal, a copy of both played elsewhere.
    const fs::path played = folder.path() / "played";
    fs::create_directory(played);
    fs::copy_file(drawing, played / "drawing.qvdb");
    fs::copy_file(drawing.string() + "-journal", played / "drawing.qvdb-journal");
    {
        sqlite3* db = nullptr;
        sqlite3_open((played / "drawing.qvdb").c_str(), &db);
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_FALSE(fs::exists(played / "drawing.qvdb-journal")) << "SQLite did not play the journal";
    const int strokes = pelorin_test::StoredStrokeCount(played / "drawing.qvdb");

    const std::string before = FileBytes(drawing), journal = FileBytes(drawing.string() + "-journal");
    PelorinHarness harness;
    ASSERT_EQ(harness.start(naming(drawing)), AppController::StartStatus::Running);
    EXPECT_TRUE(harness.waitUntil([&] { return pelorin_test::StoredStrokeCount(harness.workingFile()) == strokes; }))
        << strokes;
    harness.stop();
    EXPECT_TRUE(FileBytes(drawing) == before) << "the drawing was written";
    EXPECT_TRUE(FileBytes(drawing.string() + "-journal") == journal) << "its journal was written";
}

// A drawing whose file is damaged where it holds none of the drawing's rows (a byte of its
// header, a page of an index) opens with every stroke and the window says its file could not be
// read but nothing of it is missing; only where rows are lost (a page of the cells' table) does
// it say that what the damaged parts held is missing.
TEST(DamagedDrawing, WhatTheDamagedPartsHeldIsSaidMissingOnlyWhenRowsWereLost) {
    pelorin_test::TempDir folder;
    const fs::path sound = folder.path() / "sound.qvdb";
    makeDamagedDrawing(sound, false, "SELECT 1");
    const int strokes = pelorin_test::StoredStrokeCount(sound);
    ASSERT_EQ(strokes, 2);
    // Overwrites the first leaf page of `tree` in the drawing with zeros.
    auto zeroFirstPageOf = [](const fs::path& drawing, const char* tree) {
        const std::vector<long long> pages = drawing_pages::PagesOf(drawing.string(), tree, "leaf");
        ASSERT_FALSE(pages.empty()) << tree;
        drawing_pages::WritePage(drawing.string(), pages.front(),
                                 std::vector<unsigned char>(drawing_pages::PageSize(drawing.string()), 0));
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool missing;
    } cases[] = {
        {"a byte of its header", [](const fs::path& d) { drawing_pages::TurnOverHeaderByte(d.string(), 21); }, false},
        {"a page of an index", [&](const fs::path& d) { zeroFirstPageOf(d, "StrokesDataInfoIndex1"); }, false},
        {"a page of the cells' table", [&](const fs::path& d) { zeroFirstPageOf(d, "StrokesDataInfo"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path drawing = folder.path() / (std::string(c.name) + ".qvdb");
        fs::copy_file(sound, drawing);
        c.damage(drawing);
        PelorinHarness harness;
        ASSERT_EQ(harness.start(naming(drawing)), AppController::StartStatus::Running);
        const QString said = damageNotice(harness);
        EXPECT_TRUE(said.contains("could not be read")) << said.toStdString();
        EXPECT_EQ(said.contains("missing"), c.missing) << said.toStdString();
        if (!c.missing) {
            EXPECT_EQ(pelorin_test::StoredStrokeCount(harness.workingFile()), strokes);
        }
    }
}

// A drawing holding a trigger and a table of findings of its own that claims rows were lost and a
// journal was not played, named on the command line, and brought back as the last drawing at the
// next start (its working copy copied again by the library): each time the notice says what the
// check found (objects Pelorin never makes, left out) and nothing the table claims.
TEST(DamagedDrawing, WhatTheCheckFoundIsSaidAgainAtTheNextStartAndNothingTheDrawingClaims) {
    pelorin_test::TempDir folder;
    const fs::path drawing = folder.path() / "claims.qvdb";
    makeDamagedDrawing(drawing, false,
                       "CREATE TRIGGER t1 AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM StrokesDataInfo; END;"
                       "CREATE TABLE FileCheckFindings(finding TEXT, type TEXT, name TEXT, number INTEGER);"
                       "INSERT INTO FileCheckFindings VALUES('rowsLost', '', '', 40), "
                       "('journalUnplayed', 'file', 'claims.qvdb-journal', 0)");
    PelorinHarness harness;
    ASSERT_EQ(harness.start(naming(drawing)), AppController::StartStatus::Running);
    for (const char* start : {"the first", "the next"}) {
        SCOPED_TRACE(start);
        const QString said = damageNotice(harness);
        EXPECT_TRUE(said.contains("never ran")) << said.toStdString();
        EXPECT_FALSE(said.contains("missing")) << said.toStdString();
        EXPECT_FALSE(said.contains("journal")) << said.toStdString();
        EXPECT_EQ(pelorin_test::StoredStrokeCount(harness.workingFile()), 2);
        // The working file's findings are proved at a start in another process too: under the key
        // in this user's private state.
        EXPECT_TRUE(fs::is_regular_file(findingsKey()));
        if (std::string(start) == "the next") break;
        PelorinHarness::answer(harness.sheet(), "OK");
        harness.stop();
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        QMessageBox* question = harness.waitForSheet();
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(question->informativeText(), "Do you want to open the last file?");
        ASSERT_TRUE(PelorinHarness::answer(question, "Open"));
    }
}
