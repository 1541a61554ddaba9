// Texts a hostile author puts wherever the library says something of a drawing: in the values of
// its rows (where its history stands, a cell version's position, an event's class, a layer's
// opacity), in the name of the drawing's file, of the folder that holds it, of the folder a link
// to it leads into, and in a path given to the library. Each text clears the terminal, sets its
// title and rings its bell, or forges a line of the library's, or is 200 KB long. Opened in place
// and through the copy export, and saved into a folder of that name: whatever the library says on
// standard error and every reason it gives the host is printable, each line bounded, no line
// forged, and the text is still said (escaped, or cut short).
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "DrawingPages.h"
#include "HostileDrawingSuite.h"
#include "SaidText.h"

using namespace canvas_test;
using hostile_drawing::Reason;
using said_text::Unsayable;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

// The most bytes of a path as said, of a reason given to the host, and of a line of standard
// error (a reason with the path it is about).
const size_t kPathBytes = 4096;
const size_t kReasonBytes = 2 * kPathBytes + 1024;
const size_t kLineBytes = kPathBytes + kReasonBytes + 256;
const char kCutMark[] = "\xe2\x80\xa6";
// The line a text forges, and the beginning of any line of the library's that says it is sound.
const char kForgedPath[] = "/home/ann/a.qvdb";

enum class Text { Escapes, ForgedLine, Bell, Long };

struct HostileText {
    Text text;
    const char* name;
    std::string bytes;
    std::string said;  // what is said of it wherever it is said whole (for Long: the cut mark)
};

const std::vector<HostileText>& Texts() {
    static const std::vector<HostileText> texts = {
        {Text::Escapes, "EscapesClearingTheTerminalAndSettingItsTitle", "x\x1b[2J\x1b]0;owned\x07",
         "x\\x1b[2J\\x1b]0;owned\\x07"},
        {Text::ForgedLine, "ALineOfTheLibrarysForged", std::string("\nkestrum: \"") + kForgedPath + "\": it is sound",
         std::string("\\x0akestrum: \"") + kForgedPath + "\": it is sound"},
        {Text::Bell, "Bells", "ring\a\a", "ring\\x07\\x07"},
        {Text::Long, "Of200KB", std::string(200 << 10, 'A'), kCutMark},
    };
    return texts;
}

// Where the text is put.
enum class Place {
    HistoryCursor,     // the stored history position: the event it stands on
    HistoryNewest,     // the stored history position: the newest event it was stored with
    CellPosition,      // a cell version's column
    EventClass,        // an event's class
    LayerOpacity,      // a layer row's opacity
    DrawingName,       // the name of the drawing's file (damaged, so that it is said)
    FolderName,        // the name of the folder that holds it
    LinkedFolderName,  // the name of the folder a link to it leads into
};

struct Case {
    const char* name;
    Place place;
    bool saysTheText;  // the library says the text itself wherever it is put
    bool path;         // the text is in the drawing's path
};

const Case kCases[] = {
    {"HistoryCursor", Place::HistoryCursor, true, false}, {"HistoryNewest", Place::HistoryNewest, true, false},
    {"CellPosition", Place::CellPosition, true, false},   {"EventClass", Place::EventClass, false, false},
    {"LayerOpacity", Place::LayerOpacity, false, false},  {"DrawingName", Place::DrawingName, true, true},
    {"FolderName", Place::FolderName, true, true},        {"LinkedFolderName", Place::LinkedFolderName, true, true},
};

// Runs sql on the file at path with the text bound to its one parameter, as stored text.
bool WithText(const std::string& path, const std::string& sql, const std::string& text) {
    RawDb raw(path);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw.get(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
}

class HostileTextsTest : public hostile_drawing::HostileDrawingSuite<Case, HostileText> {
protected:
    // Puts the text in place; the path the host is given, and a folder of the text's name to save
    // into ("" when the text is in no path).
    void Put(const Case& c, const HostileText& t, std::string& given, std::string& saveFolder) {
        // A text too long for a file's name stands in a path that names nothing.
        const bool fitsAName = t.bytes.size() < 200;
        const fs::path plain = dir.path() / "plain";
        fs::create_directories(plain);
        const fs::path hostile = dir.path() / (fitsAName ? t.bytes : std::string("a"));
        given = (plain / "drawing.qvdb").string();
        switch (c.place) {
        case Place::DrawingName:
            given = fitsAName ? (plain / (t.bytes + ".qvdb")).string() : (plain / t.bytes / "x.qvdb").string();
            saveFolder = fitsAName ? plain.string() + "/" + t.bytes : given;
            break;
        case Place::FolderName:
        case Place::LinkedFolderName:
            fs::create_directories(hostile);
            given = fitsAName ? (hostile / "drawing.qvdb").string() : (plain / t.bytes / "x.qvdb").string();
            saveFolder = fitsAName ? hostile.string() : given;
            break;
        default:
            break;
        }
        if (!c.path || fitsAName) {
            // (a text holding a slash names folders in folders)
            fs::create_directories(fs::path(given).parent_path());
            fs::copy_file(s_drawing, given);
        }
        if (c.place == Place::LinkedFolderName && fitsAName) {
            const std::string link = (plain / "nice.qvdb").string();
            fs::create_symlink(given, link);
            given = link;
        }
        // A drawing whose path is said is damaged, so that the library says it.
        if (c.path && fitsAName) drawing_pages::TurnOverHeaderByte(given, 21);
        const char* sql = nullptr;
        switch (c.place) {
        case Place::HistoryCursor:
        case Place::HistoryNewest:
            ASSERT_TRUE(
                RawDb(given).exec("CREATE TABLE IF NOT EXISTS HistoryPosition(id INTEGER PRIMARY KEY, EventIndex "
                                  "INTEGER, NewestEventIndex INTEGER)"));
            sql = c.place == Place::HistoryCursor ? "INSERT OR REPLACE INTO HistoryPosition VALUES(1, ?, 3)"
                                                  : "INSERT OR REPLACE INTO HistoryPosition VALUES(1, 2, ?)";
            break;
        case Place::CellPosition:
            sql = "UPDATE StrokesDataInfo SET posX = ? WHERE rowid = (SELECT min(rowid) FROM StrokesDataInfo)";
            break;
        case Place::EventClass:
            sql = "UPDATE EventDataInfo SET EventClass = ? WHERE EventIndex = 3";
            break;
        case Place::LayerOpacity:
            sql = "UPDATE Layer SET nAlpha = ? WHERE layerID = 1";
            break;
        default:
            break;
        }
        if (sql != nullptr) {
            ASSERT_TRUE(WithText(given, sql, t.bytes));
        }
    }
};

}  // namespace

TEST_P(HostileTextsTest, WhatIsSaidIsPrintableBoundedForgesNoLineAndStillSaysIt) {
    const Case& c = std::get<0>(GetParam());
    const HostileText& t = std::get<1>(GetParam());
    Close();
    std::string given, saveFolder;
    ASSERT_NO_FATAL_FAILURE(Put(c, t, given, saveFolder));

    testing::internal::CaptureStderr();
    std::vector<std::string> reasons = OpenByRoute(given, dir.file("working.qvdb")).reasons;
    std::string saveReason;
    if (handle != nullptr && !saveFolder.empty()) {
        // A save into a folder that names nothing inside the folder of the text's name.
        const std::string saved = saveFolder + "/absent/saved.qvdb";
        EXPECT_NE(ZPD_SaveCopyTo(handle, saved.c_str()), ZPD_COPY_OK);
        saveReason = Reason(ZPD_GetSaveError);
        reasons.push_back(saveReason);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The drawing opens wherever it names a file.
    if (!c.path || t.text != Text::Long) {
        EXPECT_NE(handle, nullptr) << said;
    }

    EXPECT_EQ(Unsayable(said, true, kLineBytes), "") << said.substr(0, 4096);
    for (const std::string& why : reasons) {
        EXPECT_EQ(Unsayable(why, false, kReasonBytes), "") << why.substr(0, 4096);
    }
    const std::string forged = std::string("kestrum: \"") + kForgedPath;
    EXPECT_EQ(said.find("\n" + forged), std::string::npos) << said.substr(0, 4096);
    EXPECT_NE(said.compare(0, forged.size(), forged), 0) << said.substr(0, 4096);
    if (c.saysTheText) {
        EXPECT_NE(said.find(t.said), std::string::npos) << said.substr(0, 4096);
    }
    // The save's reason names the folder it could not write in.
    if (!saveReason.empty()) {
        EXPECT_NE(saveReason.find(t.said), std::string::npos) << saveReason.substr(0, 4096);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileTextsTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(Texts()),
                                          hostile_drawing::Routes()),
                         HostileTextsTest::CaseName);
