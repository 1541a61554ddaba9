// A damaged drawing whose mended copy cannot take its place (every second name for the file as it
// was is taken) is opened from a private working copy in the user's caches folder, and the file is
// never written. The copy goes when the canvas closes, unless what was painted into it is only
// there: then it stays, and where is said. A copy an earlier open left unchanged is opened again
// for the unchanged drawing and goes with that canvas; one painted into, or one a canvas holds, is
// never opened by another.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../store/OpeningFixtures.h"
#include "CanvasTestUtil.h"
#include "EnvSetting.h"

using namespace canvas_test;
namespace fs = std::filesystem;

namespace {

// The second names an open in place tries for the file as it was: NAME.damaged, NAME.damaged-2, ...
const int kAsideNames = 100;

class PrivateWorkingCopyTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        Stroke(Brush(), 0x0000FF, 20, 20, 200, 60);
        Close();
        ASSERT_TRUE(opening_test::RawDb(path).exec(opening_test::kForeignTrigger));
        for (int n = 1; n <= kAsideNames; ++n)
            std::ofstream(path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n))) << "taken";
        drawing = pelorin_test::FileBytes(path);
    }
    void TearDown() override {
        CanvasTest::TearDown();
        // The drawing is left as it was, whatever was painted.
        EXPECT_TRUE(pelorin_test::FileBytes(path) == drawing);
    }

    // Opens the drawing, which is opened from a private working copy: its path.
    std::string OpenPrivately() {
        testing::internal::CaptureStderr();
        Open();
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(ZPD_GetDocumentDamage(handle), -1);
        EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_PRIVATE_COPY, 0) << said;
        const std::string copy = canvas()->GetDatabase()->GetCheckFindings().privateCopy;
        EXPECT_EQ(copy.rfind(copies + "/", 0), 0u) << copy;
        EXPECT_NE(said.find(copy), std::string::npos) << said;
        return copy;
    }
    // Closes the canvas: what was said.
    std::string CloseTelling() {
        testing::internal::CaptureStderr();
        Close();
        return testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(copies)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static ino_t InodeOf(const std::string& file) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    const std::string cache = dir.file("cache"), copies = cache + "/pelorin/opened-copies";
    const pelorin_test::EnvSetting caches{"XDG_CACHE_HOME", cache.c_str()};
    const pelorin_test::EnvSetting state{"XDG_STATE_HOME", dir.file("state").c_str()};
    std::string drawing, said;
};

}  // namespace

TEST_F(PrivateWorkingCopyTest, IsRemovedWhenItsCanvasClosesWithNothingPaintedIntoIt) {
    const std::string copy = OpenPrivately();
    struct stat st {};
    ASSERT_EQ(stat(copies.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    const std::string closing = CloseTelling();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(closing.find("kept"), std::string::npos) << closing;
}

TEST_F(PrivateWorkingCopyTest, IsKeptAndSaidWhenWhatWasPaintedIsOnlyThere) {
    const std::string copy = OpenPrivately();
    Stroke(Brush(), 0xFF0000, 30, 200, 220, 120);
    const std::string closing = CloseTelling();
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(closing.find("\"" + copy + "\" is only there: it is kept"), std::string::npos) << closing;
    // The next open of the drawing leaves the painted copy as it is, and opens one of its own.
    const std::string next = OpenPrivately();
    EXPECT_NE(next, copy);
    CloseTelling();
    EXPECT_EQ(Copies(), std::vector<std::string>{copy});
    // Painted and saved elsewhere, the painter's work is no longer only there: the copy goes.
    const std::string saved = OpenPrivately();
    Stroke(Brush(), 0x00FF00, 30, 100, 220, 100);
    ASSERT_EQ(ZPD_SaveCopyTo(handle, dir.file("saved.qvdb").c_str()), ZPD_COPY_OK);
    CloseTelling();
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(Copies(), std::vector<std::string>{copy});
}

TEST_F(PrivateWorkingCopyTest, LeftUnchangedByAnEarlierOpenIsOpenedAgainAndRemovedAtClose) {
    std::string left;
    ino_t inode = 0;
    {
        // A store's open with no canvas (a host killed before it made its canvas leaves the same).
        testing::internal::CaptureStderr();
        CDatabase db(path.c_str(), 8000);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db.IsOpen());
        left = db.GetCheckFindings().privateCopy;
        inode = InodeOf(left);
        ASSERT_NE(inode, 0u);
    }
    ASSERT_TRUE(fs::exists(left));
    const std::string copy = OpenPrivately();
    EXPECT_EQ(copy, left);
    EXPECT_EQ(InodeOf(copy), inode);
    EXPECT_NE(said.find("its earlier working copy"), std::string::npos) << said;
    // What the copy's check found is said again, as by the open that made it.
    EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FOREIGN_OBJECTS, 0);
    CloseTelling();
    EXPECT_TRUE(Copies().empty());
}

TEST_F(PrivateWorkingCopyTest, OneTheCanvasHoldsIsNeverOpenedByAnotherStore) {
    const std::string held = OpenPrivately();
    std::string other;
    {
        testing::internal::CaptureStderr();
        CDatabase db(path.c_str(), 8000);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        other = db.GetCheckFindings().privateCopy;
    }
    EXPECT_NE(other, held);
    // (the held copy with its journal beside it while its canvas is open)
    EXPECT_EQ(Copies(), (std::vector<std::string>{held, held + "-journal", other}));
    CloseTelling();
    // The other store's, left unchanged, is the next canvas's.
    EXPECT_EQ(Copies(), std::vector<std::string>{other});
    EXPECT_EQ(OpenPrivately(), other);
    CloseTelling();
    EXPECT_TRUE(Copies().empty());
}
