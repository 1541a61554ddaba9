// The canvas's background operations: the class-12 and class-14 events with their new and old
// sides, the ratio drag that logs once, pictures that cannot be read or that name a place
// outside the resources, undo and redo of every background event, the state a reopened
// document takes from the newest events, and the bounded name getter.
#include "EditOpsTestUtil.h"

#include <filesystem>
#include <fstream>

#include "kestrum/MovingBackgroundTexture.h"

using namespace edit_test;

namespace {

// A w x h opaque picture as a binary PPM file: the colour (r, g, b) with, when striped, a
// black right half.
void WritePPM(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b,
              bool striped = false) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int i = 0; i < w * h; ++i) {
        const bool black = striped && i % w >= w / 2;
        const char rgb[3] = {char(black ? 0 : r), char(black ? 0 : g), char(black ? 0 : b)};
        out.write(rgb, 3);
    }
}

class CanvasBackgroundTest : public EditTest {
protected:
    struct BackgroundState {
        std::string name;
        bool tile, fromBundle;
        float ratio, savedRatio;
        std::vector<unsigned char> pixels;
        bool operator==(const BackgroundState& o) const {
            return name == o.name && tile == o.tile && fromBundle == o.fromBundle && ratio == o.ratio &&
                   savedRatio == o.savedRatio && pixels == o.pixels;
        }
    };
    BackgroundState State() {
        CMovingBackgroundTexture* bg = canvas()->GetBackground();
        return {canvas()->getCurrentBackground(),
                bg->IsTile(),
                bg->IsFromBundle(),
                canvas()->GetBackgroundRatio(),
                bg->GetBackgroundSavedRatio(),
                Pixels(bg->GetRenderTarget())};
    }
};

}  // namespace

TEST_F(CanvasBackgroundTest, ChangesAreLoggedAndUndoneAndRedoneExactly) {
    const std::string red = dir.file("red.ppm"), blue = dir.file("blue.ppm");
    WritePPM(red, 40, 30, 255, 0, 0);
    WritePPM(blue, 16, 16, 0, 0, 255, true);
    const std::string missing = dir.file("missing.png");

    Brush();  // as a host does first: the history's first two events are never undone
    EXPECT_EQ(canvas()->getCurrentBackground(), "null");
    EXPECT_EQ(canvas()->GetBackgroundRatio(), 1.0f);
    std::vector<BackgroundState> states{State()};
    const size_t before = Events().size();
    struct Edit {
        std::function<void()> run;
        int eventClass;
    };
    const std::vector<Edit> edits = {
        {[&] { EXPECT_EQ(ZPD_SetBackground(handle, red.c_str(), false, false), 0); }, 12},
        {[&] { EXPECT_EQ(ZPD_SetBackground(handle, blue.c_str(), false, true), 0); }, 12},
        {[&] {
             // A slider drag: shown at once, logged once, with the ratio from before the drag.
             EXPECT_EQ(ZPD_SetBackgroundRatio(handle, 0.5f, false), 0);
             EXPECT_EQ(ZPD_GetBackgroundRatio(handle), 0.5f);
             EXPECT_EQ(ZPD_SetBackgroundRatio(handle, 2.0f, false), 0);
             EXPECT_EQ(ZPD_SetBackgroundRatio(handle, 3.0f, true), 0);
         },
         14},
        // A picture that cannot be read keeps what is shown; the choice is still logged.
        {[&] { EXPECT_EQ(ZPD_SetBackground(handle, missing.c_str(), false, false), 0); }, 12},
        {[&] { EXPECT_EQ(ZPD_SetBackground(handle, "null", false, false), 0); }, 12},
    };
    for (const Edit& e : edits) {
        e.run();
        states.push_back(State());
    }
    EXPECT_NE(states[1].pixels, states[0].pixels);
    EXPECT_NE(states[2].pixels, states[1].pixels);
    EXPECT_NE(states[3].pixels, states[2].pixels);
    EXPECT_EQ(states[4].pixels, states[3].pixels);
    EXPECT_EQ(states[4].name, blue);
    EXPECT_EQ(states[5].pixels, states[0].pixels);

    const std::vector<myeventinfo> all = Events();
    ASSERT_EQ(all.size(), before + edits.size());
    std::vector<myeventinfo> logged(all.begin() + long(before), all.end());
    for (size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(logged[i].EventClass, edits[i].eventClass) << i;
    // Class 12: Para2 / Para3 the new flags, Para5 / Para6 the old, the names new and old.
    struct Bg {
        const char *name, *from;
        float p2, p3, p5, p6;
    };
    const std::vector<std::pair<size_t, Bg>> backgrounds = {
        {0, {red.c_str(), "", 0, 0, 0, 0}},
        {1, {blue.c_str(), red.c_str(), 0, 1, 0, 0}},
        {3, {missing.c_str(), blue.c_str(), 0, 0, 0, 1}},
        {4, {"null", blue.c_str(), 0, 0, 0, 1}},
    };
    for (const auto& [i, want] : backgrounds) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logged[i].FileName, want.name);
        EXPECT_EQ(logged[i].FileNameFrom, want.from);
        EXPECT_EQ(logged[i].Para2, want.p2);
        EXPECT_EQ(logged[i].Para3, want.p3);
        EXPECT_EQ(logged[i].Para5, want.p5);
        EXPECT_EQ(logged[i].Para6, want.p6);
    }
    EXPECT_EQ(logged[2].Para2, 3.0f);
    EXPECT_EQ(logged[2].Para3, 1.0f);

    // The library's undo and redo, one step per change.
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_TRUE(State() == states[i]) << "after undo step for change " << i;
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_TRUE(State() == states[i + 1]) << "after redo step for change " << i;
    }
    // The canvas's own undo and redo of each event, called directly with recording off.
    ASSERT_FALSE(canvas()->IsRecording());
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_EQ(canvas()->UndoBackgroundEvent(logged[i]), 0);
        EXPECT_TRUE(State() == states[i]) << "after undoing change " << i;
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        ASSERT_EQ(canvas()->RedoBackgroundEvent(logged[i]), 0);
        EXPECT_TRUE(State() == states[i + 1]) << "after redoing change " << i;
    }
    EXPECT_EQ(Events().size(), all.size());
    EXPECT_EQ(canvas()->UndoBackgroundEvent(myeventinfo{}), -1);
}

TEST_F(CanvasBackgroundTest, SavedRatioFollowsUndoSoTheNextDragLogsWhatWasShown) {
    Brush();
    ZPD_SetBackgroundRatio(handle, 2.0f, true);
    ZPD_SetBackgroundRatio(handle, 4.0f, true);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(ZPD_GetBackgroundRatio(handle), 2.0f);
    ZPD_SetBackgroundRatio(handle, 5.0f, false);
    ZPD_SetBackgroundRatio(handle, 6.0f, true);
    const std::vector<myeventinfo> ratios = EventsOf(EVENT_SET_BACKGROUND_RATIO);
    ASSERT_EQ(ratios.size(), 2u);  // the undone change was dropped when painting resumed
    EXPECT_EQ(ratios.back().Para2, 6.0f);
    EXPECT_EQ(ratios.back().Para3, 2.0f);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_GetBackgroundRatio(handle), 2.0f);
}

TEST_F(CanvasBackgroundTest, AReopenedDocumentTakesTheNewestBackgroundEvents) {
    const std::string red = dir.file("red.ppm"), blue = dir.file("blue.ppm");
    WritePPM(red, 20, 20, 255, 0, 0);
    WritePPM(blue, 20, 20, 0, 0, 255);
    ZPD_SetBackground(handle, red.c_str(), false, false);
    ZPD_SetBackgroundRatio(handle, 2.5f, true);
    ZPD_SetBackground(handle, blue.c_str(), false, true);
    ZPD_SetBackgroundRatio(handle, 0.75f, false);  // never committed: not part of the document
    ZPD_SetBackgroundRatio(handle, 2.5f, false);
    const std::vector<unsigned char> shown = Pixels(canvas()->GetBackground()->GetRenderTarget());
    Reopen();
    EXPECT_EQ(canvas()->getCurrentBackground(), blue);
    EXPECT_TRUE(canvas()->GetBackground()->IsTile());
    EXPECT_EQ(ZPD_GetBackgroundRatio(handle), 2.5f);
    EXPECT_EQ(Pixels(canvas()->GetBackground()->GetRenderTarget()), shown);
}

TEST_F(CanvasBackgroundTest, NamesOutsideTheResourcesAndLongNamesAreHandledSafely) {
    // A resource name that climbs out of the resource folder is refused like a missing one.
    const std::string outside = dir.file("outside.ppm");
    WritePPM(outside, 8, 8, 0, 255, 0);
    const std::string climbing =
        std::filesystem::relative(outside, std::filesystem::path(PELORIN_RESOURCE_DIR)).string();
    ASSERT_NE(climbing.find(".."), std::string::npos);
    const std::vector<unsigned char> white = Pixels(canvas()->GetBackground()->GetRenderTarget());
    EXPECT_EQ(ZPD_SetBackground(handle, climbing.c_str(), true, false), 0);
    EXPECT_FALSE(canvas()->GetBackground()->HasPicture());
    EXPECT_EQ(Pixels(canvas()->GetBackground()->GetRenderTarget()), white);

    // A picture whose path is longer than the documented buffer: the copy is cut to fit.
    const std::string longName = LongPath(ZPD_BACKGROUND_NAME_MAX + 300, "long.ppm");
    WritePPM(longName, 8, 8, 0, 255, 0);
    ASSERT_EQ(ZPD_SetBackground(handle, longName.c_str(), false, false), 0);
    ASSERT_TRUE(canvas()->GetBackground()->HasPicture());
    std::vector<char> buf(ZPD_BACKGROUND_NAME_MAX + 64, '#');
    EXPECT_EQ(ZPD_GetBackground(handle, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data()), longName.substr(0, ZPD_BACKGROUND_NAME_MAX - 1));
    for (size_t i = ZPD_BACKGROUND_NAME_MAX; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;

    ZPD_SetBackground(handle, "", false, false);
    char small[8] = "zzzzzzz";
    EXPECT_EQ(ZPD_GetBackground(handle, small), 0);
    EXPECT_STREQ(small, "null");
    EXPECT_EQ(ZPD_GetBackground(handle, nullptr), 0);
}
