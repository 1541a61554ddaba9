// A drawing written over while the check reads it, by someone who can still write it and who gives
// it its old size and modification time back: the copy the check makes (the copy export, the open
// in place) is refused or holds exactly what was examined, never what was written in after. And a
// working copy the library made, written over afterwards the same way, is no longer taken for one
// it made: its next open checks it again. Only the library's own rename of its copy keeps it
// known as that copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "TimesSetBack.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/CheckedCopies.h"
#include "kestrum/opening/InPlace.h"
#include "kestrum/opening/WorkingCopy.h"

using namespace opening_test;
using pelorin_test::TempDir;
using pelorin_test::WriteOverWithTimesSetBack;
namespace fs = std::filesystem;

namespace {

const char kChangedLayers[] = "UPDATE Layer SET nAlpha = 200";
const char kTriggers[] = "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name";
const char kLayers[] = "SELECT layerID, nAlpha FROM Layer ORDER BY layerID";
const char kChangedWhileRead[] = "changed while it was read";

// The bytes of the drawing at path once change has been made to a copy of it (at scratch); the same
// size as the drawing.
std::string BytesAfter(const std::string& path, const std::function<void(const std::string&)>& change,
                       const std::string& scratch) {
    fs::copy_file(path, scratch, fs::copy_options::overwrite_existing);
    change(scratch);
    const std::string bytes = FileBytes(scratch);
    EXPECT_EQ(bytes.size(), FileBytes(path).size()) << "the rewrite must keep the file's size";
    return bytes;
}

std::function<void(const std::string&)> Running(const char* sql) {
    return [sql](const std::string& path) { EXPECT_TRUE(RawDb(path).exec(sql)) << sql; };
}

// Where the rewrite comes: a route of the check and the moment of it that the route announces.
struct Route {
    const char* name;
    // Runs the check on path, with rewrite called at the moment; the working copy's path, or "" when
    // the check refused, with why.
    std::function<std::string(const std::string& path, const std::string& folder, const std::function<void()>& rewrite,
                              std::string& why)>
        check;
};

std::string ThroughCopyExport(const std::string& path, const std::string& folder, const std::function<void()>& rewrite,
                              std::string& why) {
    const std::string copy = folder + "/copy.qvdb";
    kestrum_opening::CheckFindings findings;
    testing::internal::CaptureStderr();
    const int status = kestrum_opening::MakeCheckedCopy(path.c_str(), copy.c_str(), findings, why,
                                                        [&](kestrum_opening::CopyStep) { rewrite(); });
    testing::internal::GetCapturedStderr();
    return status == ZPD_COPY_OK ? copy : "";
}

std::function<std::string(const std::string&, const std::string&, const std::function<void()>&, std::string&)>
InPlaceAt(kestrum_opening::ReplaceStep step) {
    return [step](const std::string& path, const std::string&, const std::function<void()>& rewrite, std::string& why) {
        kestrum_opening::InPlaceCheck result;
        testing::internal::CaptureStderr();
        const int status =
            kestrum_opening::CheckBeforeOpening(path.c_str(), result, why, [&](kestrum_opening::ReplaceStep s) {
                if (s == step) rewrite();
            });
        testing::internal::GetCapturedStderr();
        return status == 0 ? path : "";
    };
}

class WrittenOverWhileChecked : public ::testing::TestWithParam<Route> {};

// The drawing has a page of its history zeroed: its working copy is made from the rows read page by
// page after the examination, from the file itself. Between the two, its layers are written over.
TEST_P(WrittenOverWhileChecked, TheCopyIsRefusedOrHoldsWhatWasExamined) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path);
    const std::vector<std::string> examinedLayers = RawDb(path).rows(kLayers);
    const std::string rewritten = BytesAfter(
        path,
        [](const std::string& p) {
            Running(kChangedLayers)(p);
            ZeroRootPageOf(p, "EventDataInfo");
        },
        dir.file("rewritten.qvdb"));
    ZeroRootPageOf(path, "EventDataInfo");
    ASSERT_NE(rewritten, FileBytes(path));

    std::string why;
    bool rewrote = false;
    const std::string copy = GetParam().check(
        path, dir.path().string(),
        [&] {
            if (rewrote) return;
            rewrote = true;
            WriteOverWithTimesSetBack(path, rewritten);
        },
        why);
    ASSERT_TRUE(rewrote);
    if (copy.empty()) {
        EXPECT_NE(why.find(kChangedWhileRead), std::string::npos) << why;
        return;
    }
    EXPECT_EQ(RawDb(copy).rows(kLayers), examinedLayers);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, WrittenOverWhileChecked,
    ::testing::Values(Route{"CopyExport", ThroughCopyExport},
                      Route{"InPlaceOnceTheCopysFileIsMade", InPlaceAt(kestrum_opening::ReplaceStep::Made)},
                      Route{"InPlaceOnceTheFileHasItsSecondName", InPlaceAt(kestrum_opening::ReplaceStep::KeptAside)}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

// The next open of a working copy the library made, written over since (a trigger in it) with its
// times set back.
struct NextOpen {
    const char* name;
    // Opens the working copy at path; the file the host then works on.
    std::function<std::string(const std::string& path, const std::string& folder)> open;
};

class ACopyItMadeWrittenOver : public ::testing::TestWithParam<NextOpen> {};

TEST_P(ACopyItMadeWrittenOver, IsCheckedAgainAtItsNextOpen) {
    TempDir dir;
    const std::string source = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
    MakeDrawing(source);
    ASSERT_EQ(ZPD_CopyDocumentForOpening(source.c_str(), copy.c_str()), ZPD_COPY_OK);
    const std::vector<std::string> layers = RawDb(copy).rows(kLayers);
    WriteOverWithTimesSetBack(copy, BytesAfter(copy, Running(kForeignTrigger), dir.file("rewritten.qvdb")));
    ASSERT_EQ(RawDb(copy).rows(kTriggers), std::vector<std::string>{"t1"});

    testing::internal::CaptureStderr();
    const std::string opened = GetParam().open(copy, dir.path().string());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(opened.empty()) << said;
    // Checked: the trigger is left out, and said.
    EXPECT_EQ(RawDb(opened).rows(kTriggers), std::vector<std::string>{});
    EXPECT_EQ(RawDb(opened).rows(kLayers), layers);
    EXPECT_NE(said.find("t1"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Opens, ACopyItMadeWrittenOver,
                         ::testing::Values(NextOpen{"CopyExportOfIt",
                                                    [](const std::string& path, const std::string& folder) {
                                                        const std::string again = folder + "/again.qvdb";
                                                        return ZPD_CopyDocumentForOpening(path.c_str(),
                                                                                          again.c_str()) == ZPD_COPY_OK
                                                                   ? again
                                                                   : std::string();
                                                    }},
                                           NextOpen{"OpenInPlace",
                                                    [](const std::string& path, const std::string&) {
                                                        CDatabase db(path.c_str(), 8000);
                                                        return db.IsOpen() ? path : std::string();
                                                    }}),
                         [](const ::testing::TestParamInfo<NextOpen>& info) { return std::string(info.param.name); });

// What a working copy the library made goes through before its host opens it, and whether the
// library still takes it for the copy it made: only through its own rename, which knows the change
// it makes; every other change (a rename, its mode, its bytes) makes it a file to check again.
struct Afterwards {
    const char* name;
    std::function<void(const std::string& copy, const std::string& moved)> change;
    bool stillTheCopy;
};

class AfterItsCopy : public ::testing::TestWithParam<Afterwards> {};

TEST_P(AfterItsCopy, TheCopyIsTakenForTheOneTheLibraryMadeOnlyWhenNothingElseChangedIt) {
    TempDir dir;
    const std::string source = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb"), moved = dir.file("moved.qvdb");
    MakeDrawing(source);
    ASSERT_EQ(ZPD_CopyDocumentForOpening(source.c_str(), copy.c_str()), ZPD_COPY_OK);
    const auto identity = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return media::FileIdentity::of(st);
    };
    ASSERT_TRUE(kestrum_opening::IsCheckedCopy(identity(copy)));
    GetParam().change(copy, moved);
    EXPECT_EQ(kestrum_opening::IsCheckedCopy(identity(moved)), GetParam().stillTheCopy);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AfterItsCopy,
    ::testing::Values(Afterwards{"RenamedByTheLibrary",
                                 [](const std::string& copy, const std::string& moved) {
                                     ASSERT_EQ(ZPD_RenameCopyForOpening(copy.c_str(), moved.c_str()), ZPD_OK);
                                 },
                                 true},
                      Afterwards{"RenamedByTheLibraryTwiceOverAnotherFile",
                                 [](const std::string& copy, const std::string& moved) {
                                     std::ofstream(moved) << "another file";
                                     const std::string between = copy + ".between";
                                     ASSERT_EQ(ZPD_RenameCopyForOpening(copy.c_str(), between.c_str()), ZPD_OK);
                                     ASSERT_EQ(ZPD_RenameCopyForOpening(between.c_str(), moved.c_str()), ZPD_OK);
                                 },
                                 true},
                      Afterwards{"RenamedOtherwise",
                                 [](const std::string& copy, const std::string& moved) {
                                     ASSERT_EQ(rename(copy.c_str(), moved.c_str()), 0);
                                 },
                                 false},
                      Afterwards{"GivenItsOwnModeAgain",
                                 [](const std::string& copy, const std::string& moved) {
                                     struct stat st {};
                                     ASSERT_EQ(stat(copy.c_str(), &st), 0);
                                     ASSERT_EQ(chmod(copy.c_str(), st.st_mode & 07777), 0);
                                     ASSERT_EQ(ZPD_RenameCopyForOpening(copy.c_str(), moved.c_str()), ZPD_OK);
                                 },
                                 false},
                      Afterwards{"WrittenOverWithItsTimesSetBackThenRenamedByTheLibrary",
                                 [](const std::string& copy, const std::string& moved) {
                                     WriteOverWithTimesSetBack(copy, FileBytes(copy));
                                     ASSERT_EQ(ZPD_RenameCopyForOpening(copy.c_str(), moved.c_str()), ZPD_OK);
                                 },
                                 false}),
    [](const ::testing::TestParamInfo<Afterwards>& info) { return std::string(info.param.name); });

}  // namespace
