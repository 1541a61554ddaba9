// The library's open in place opens the very file its check examined (or the copy it made): a file
// put at the drawing's name between the check and the store's open (another user renaming in a
// folder they may write), or the drawing written over then with its times set back by an author
// who can still write it, is never the one the store reads and writes. Such an open is refused
// with the reason, or opens what was checked; the file put there is left as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "TimesSetBack.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const char kChangedWhileOpened[] = "changed after it was checked";
// The strokes of the drawing checked, and of the one put in its place.
const int kCheckedStrokes = 40;
const int kSwappedStrokes = 3;

// What the test does between the check and the store's open (CDatabase::SetCheckedHook takes a
// plain function).
std::function<void(const std::string&)> g_betweenCheckAndOpen;

void BetweenCheckAndOpen(const char* path) {
    if (g_betweenCheckAndOpen) g_betweenCheckAndOpen(path);
}

// A file put at path: another drawing, renamed over it as another user who may write the folder
// renames.
std::function<void(const std::string&)> RenamedOver(const std::string& other) {
    return [other](const std::string& path) { ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0); };
}

// The drawing written over in place with the bytes of other (of its size), its times set back.
std::function<void(const std::string&)> WrittenOver(const std::string& other) {
    return [other](const std::string& path) { pelorin_test::WriteOverWithTimesSetBack(path, FileBytes(other)); };
}

struct SwapCase {
    const char* name;
    // Makes what is at path before the open (nothing: a new drawing) and the file put there after
    // the check (at other); the strokes of the drawing checked.
    std::function<int(const std::string& path, const std::string& other)> make;
    std::function<std::function<void(const std::string&)>(const std::string& other)> swap;
};

const SwapCase kSwapCases[] = {
    {"AnotherDrawingRenamedOverASoundOne",
     [](const std::string& path, const std::string& other) {
         MakeDrawing(path, kCheckedStrokes);
         MakeDrawing(other, kSwappedStrokes);
         RawDb(other).exec(kForeignTrigger);
         return kCheckedStrokes;
     },
     RenamedOver},
    {"ASoundDrawingWrittenOverWithItsTimesSetBack",
     [](const std::string& path, const std::string& other) {
         MakeDrawing(path, kCheckedStrokes);
         // (the same drawing with strokes taken out and a trigger put in: of the same size)
         fs::copy_file(path, other);
         RawDb(other).exec("DELETE FROM StrokesDataInfo WHERE StrokeID > " + std::to_string(kSwappedStrokes) + "; " +
                           kForeignTrigger);
         EXPECT_EQ(FileBytes(other).size(), FileBytes(path).size());
         return kCheckedStrokes;
     },
     WrittenOver},
    {"AnotherDrawingRenamedOverADamagedOneReplacedByItsCopy",
     [](const std::string& path, const std::string& other) {
         MakeDrawing(path, kCheckedStrokes);
         RawDb(path).exec(kForeignTrigger);
         MakeDrawing(other, kSwappedStrokes);
         return kCheckedStrokes;
     },
     RenamedOver},
    {"AnotherDrawingRenamedOverANewOnesEmptyFile",
     [](const std::string&, const std::string& other) {
         MakeDrawing(other, kSwappedStrokes);
         return 0;
     },
     RenamedOver},
};

class OpensTheFileChecked : public ::testing::TestWithParam<SwapCase> {
protected:
    void TearDown() override {
        CDatabase::SetCheckedHook(nullptr);
        g_betweenCheckAndOpen = nullptr;
    }
};

}  // namespace

TEST_P(OpensTheFileChecked, AFilePutInItsPlaceAfterTheCheckIsNeverTheOneOpened) {
    const SwapCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb"), other = dir.file("other.qvdb");
    const int checkedStrokes = c.make(path, other);
    std::string swapped;
    const auto swap = c.swap(other);
    g_betweenCheckAndOpen = [&](const std::string& opened) {
        swap(opened);
        swapped = FileBytes(opened);
    };
    CDatabase::SetCheckedHook(BetweenCheckAndOpen);
    {
        testing::internal::CaptureStderr();
        CDatabase db(path.c_str(), 8000);
        const std::string said = testing::internal::GetCapturedStderr();
        CDatabase::SetCheckedHook(nullptr);
        ASSERT_FALSE(swapped.empty()) << "the swap was never made";
        if (db.IsOpen()) {
            // What is open is what was checked, never the file put in its place.
            EXPECT_EQ(db.GetMaxStroke(-1) > 0 ? db.GetMaxStroke(-1) : 0, checkedStrokes) << said;
        } else {
            EXPECT_NE(db.GetOpenError().find(kChangedWhileOpened), std::string::npos) << db.GetOpenError();
        }
    }
    // The file put there is left as it is.
    EXPECT_TRUE(FileBytes(path) == swapped);
}

INSTANTIATE_TEST_SUITE_P(Swaps, OpensTheFileChecked, ::testing::ValuesIn(kSwapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

// The file the store opens is named to SQLite by its path, whatever bytes it holds: a drawing
// written through the store at such a path is that file, and nothing else is made beside it.
TEST(OpensTheFileCheckedByItsPath, WhateverBytesThePathHolds) {
    TempDir dir;
    for (const std::string name : {"a?b=1#c.qvdb", "100% done.qvdb", "%3F.qvdb", "caf\xc3\xa9 \x01.qvdb"}) {
        SCOPED_TRACE(name);
        const std::string folder = dir.file("in " + name), path = folder + "/" + name;
        fs::create_directory(folder);
        MakeDrawing(path, kSwappedStrokes);
        EXPECT_EQ(RawDb(path).one("SELECT max(StrokeID) FROM StrokesDataInfo"), std::to_string(kSwappedStrokes));
        size_t entries = 0;
        for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename() != name;
        EXPECT_EQ(entries, 0u);
    }
    // And a path that begins with "//" (the same folder as "/").
    const std::string doubled = "/" + dir.file("doubled.qvdb");
    MakeDrawing(doubled, kSwappedStrokes);
    EXPECT_EQ(RawDb(doubled).one("SELECT max(StrokeID) FROM StrokesDataInfo"), std::to_string(kSwappedStrokes));
}
