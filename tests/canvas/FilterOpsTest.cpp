// Image filters through the canvas: each committed change logged as one class-70 event with
// the whole list before and after, a parameter drag logged once, undo and redo of every filter
// event, the parameter numbering of the exports, and bad names and indices answered with -1
// and no event.
#include "EditOpsTestUtil.h"

#include <cstring>

using namespace edit_test;

namespace {

// Clears the whole value before setting the float, so no indeterminate bytes are passed to the
// exports.
VARIABLE_VALUE Float(float v) {
    VARIABLE_VALUE value;
    std::memset(&value, 0, sizeof(value));
    value.fValue = v;
    return value;
}

class FilterOpsTest : public EditTest {
protected:
    // The base set-up has to run first because the lines after it use the handle. If the assertion
    // fails, the test body is skipped and never works on an invalid layer id.
    void SetUp() override {
        EditTest::SetUp();
        Brush();
        layer = ZPD_Layer_GetActive(handle);
        ASSERT_GT(layer, 0);
    }
    // This and Saved() look the layer up by id on each call, so no layer pointer is held across an
    // undo or redo.
    std::string Text() { return canvas()->GetLayerFromLayerID(layer)->GetImgFiltersSerialString(); }
    std::string Saved() { return canvas()->GetLayerFromLayerID(layer)->GetLastSavedImgFiltersSerialString(); }
    int layer = 0;
};

}  // namespace

TEST_F(FilterOpsTest, CommittedChangesAreLoggedWholeAndUndoneAndRedoneExactly) {
    // states[i] is the list before change i and states[i + 1] the one after it, so the six edits
    // end with seven states.
    std::vector<std::string> states{Text()};
    // The list the next event must name as its old side: the committed state before the edit.
    std::vector<std::string> olds;
    // The order matters because the filter indices depend on it. HighlightShadow is added at index
    // 1 and moves to 0 once Brightness is removed, so the later change with index 0 still reaches
    // it. Adding Grayscale then leaves two filters.
    const std::vector<std::function<void()>> edits = {
        [&] { EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "Brightness"), 0); },
        [&] { EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "HighlightShadow"), 0); },
        [&] {
            // A slider drag on "highlights" (parameter 1 of the filter, after "shadows").
            EXPECT_EQ(ZPD_Layer_SetFilterParam(handle, layer, 1, 1, Float(0.3f), false), 0);
            // The uncommitted value can already be read back, though no event may come of it: the
            // loop below allows one event for the whole drag.
            EXPECT_EQ(ZPD_Layer_GetFilterParam(handle, layer, 1, 1).fValue, 0.3f);
            EXPECT_EQ(ZPD_Layer_SetFilterParam(handle, layer, 1, 1, Float(1.5f), true), 0);
        },
        [&] { EXPECT_EQ(ZPD_Layer_RemoveImageFilter(handle, layer, 0), 0); },
        // Committed right after a removal: its old side is the list without the removed filter.
        [&] { EXPECT_EQ(ZPD_Layer_SetFilterParam(handle, layer, 0, 0, Float(-0.25f), true), 0); },
        [&] { EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "Grayscale"), 0); },
    };
    std::vector<myeventinfo> logged;
    for (const auto& edit : edits) {
        olds.push_back(Text());
        const size_t before = Events().size();
        edit();
        const std::vector<myeventinfo> all = Events();
        ASSERT_EQ(all.size(), before + 1);
        logged.push_back(all.back());
        states.push_back(Text());
        // After a commit the saved text has caught up with the current one; the next event's old
        // side is checked against that same text.
        EXPECT_EQ(Saved(), Text());
    }
    for (size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logged[i].EventClass, EVENT_LAYER_SET_FILTERS);
        EXPECT_EQ(int(logged[i].Para1), layer);
        EXPECT_EQ(logged[i].FileName, states[i + 1]);
        // For the drag, i = 2, the old side must be the list before the 0.3 step, so the
        // intermediate value appears in neither text.
        EXPECT_EQ(logged[i].FileNameFrom, states[i]);
        EXPECT_EQ(logged[i].FileNameFrom, olds[i]);
    }
    EXPECT_EQ(ZPD_Layer_GetImageFiltersCount(handle, layer), 2);

    // Counts down with an unsigned index: the test compares before decrementing, so the body sees
    // 5 down to 0 and the loop ends without wrapping round.
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_EQ(Text(), states[i]) << "after undo step for change " << i;
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_EQ(Text(), states[i + 1]) << "after redo step for change " << i;
    }
    // Undo leaves recording off even after everything has been redone. The events applied directly
    // below therefore must not add to the log, which the count afterwards confirms.
    ASSERT_FALSE(canvas()->IsRecording());
    const size_t events = Events().size();
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_EQ(canvas()->UndoFilterEvent(logged[i]), 0);
        EXPECT_EQ(Text(), states[i]) << "after undoing change " << i;
        EXPECT_EQ(Saved(), states[i]);
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        ASSERT_EQ(canvas()->RedoFilterEvent(logged[i]), 0);
        EXPECT_EQ(Text(), states[i + 1]) << "after redoing change " << i;
    }
    EXPECT_EQ(Events().size(), events);
    // A copy naming a layer that doesn't exist; it and the empty event must both be refused.
    myeventinfo gone = logged[0];
    gone.Para1 = 4242;
    EXPECT_EQ(canvas()->UndoFilterEvent(gone), -1);
    EXPECT_EQ(canvas()->RedoFilterEvent(myeventinfo{}), -1);
}

TEST_F(FilterOpsTest, ExportsNumberParametersAfterTheOpacity) {
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "Brightness"), 0);
    ASSERT_EQ(ZPD_Layer_SetFilterParam(handle, layer, 0, 0, Float(0.4f), true), 0);
    // Index 0 in the export is index 1 in the canvas, whose index 0 is the opacity. The 0.4 set
    // through the export thus shows up here at 1.
    EXPECT_EQ(canvas()->Layer_GetFilterParam(layer, 0, 1).fValue, 0.4f);  // "brightness"
    EXPECT_EQ(canvas()->Layer_GetFilterParam(layer, 0, 0).fValue, 1.0f);  // "opacity" untouched
    EXPECT_EQ(ZPD_Layer_GetFilterParam(handle, layer, 0, 0).fValue, 0.4f);
    char name[ZPD_FILTER_NAME_MAX];
    EXPECT_EQ(ZPD_Layer_GetFilterName(handle, layer, 0, name), 0);
    EXPECT_STREQ(name, "Brightness");
}

TEST_F(FilterOpsTest, BadNamesIndicesAndLayersGiveMinusOneAndLogNothing) {
    // One filter with two parameters makes filter 1 and parameter 2 the first indices out of
    // range, and both are among those tried below.
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "HighlightShadow"), 0);  // two parameters
    const size_t events = Events().size();
    const std::string text = Text();
    const int missing = 4242;

    EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, "NoSuchFilter"), -1);
    EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, ""), -1);
    EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, layer, nullptr), -1);
    struct Index {
        int filter, param;
    };
    for (const Index& c : {Index{-1, 0}, Index{1, 0}, Index{99, 0}, Index{0, -1}, Index{0, 2}, Index{0, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.filter << "/" << c.param);
        EXPECT_EQ(ZPD_Layer_SetFilterParam(handle, layer, c.filter, c.param, Float(0.9f), true), -1);
        const VARIABLE_VALUE v = ZPD_Layer_GetFilterParam(handle, layer, c.filter, c.param);
        // A bad index on an existing layer gives 0, whereas a missing layer, further down, gives
        // -1.
        EXPECT_EQ(v.nValue, 0);
    }
    for (int index : {-1, 1, 99}) {
        EXPECT_EQ(ZPD_Layer_RemoveImageFilter(handle, layer, index), -1);
        // Filled with a marker so that name[1] shows that nothing beyond the terminator was
        // written at the start of the buffer.
        std::vector<char> name(ZPD_FILTER_NAME_MAX + 8, '#');
        EXPECT_EQ(ZPD_Layer_GetFilterName(handle, layer, index, name.data()), 0);
        EXPECT_STREQ(name.data(), "");
        EXPECT_EQ(name[1], '#');
    }
    EXPECT_EQ(ZPD_Layer_GetImageFiltersCount(handle, missing), -1);
    EXPECT_EQ(ZPD_Layer_AddImageFilter(handle, missing, "Brightness"), -1);
    EXPECT_EQ(ZPD_Layer_RemoveImageFilter(handle, missing, 0), -1);
    EXPECT_EQ(ZPD_Layer_SetFilterParam(handle, missing, 0, 0, Float(0.9f), true), -1);
    EXPECT_EQ(ZPD_Layer_GetFilterParam(handle, missing, 0, 0).nValue, -1);
    // Both layer and parameter are wrong here; the answer is the one for the missing layer.
    EXPECT_EQ(ZPD_Layer_GetFilterParam(handle, missing, 0, -1).nValue, -1);
    EXPECT_EQ(canvas()->Layer_GetFilterName(missing, 0), "");
    EXPECT_EQ(ZPD_Layer_GetFilterName(handle, missing, 0, nullptr), 0);

    EXPECT_EQ(Text(), text);
    EXPECT_EQ(Events().size(), events);

    // With recording off (after an undo) a change is made but not logged.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    // Counted after the undo, so that only the three changes below are measured. The undo took the
    // sole filter away, so Grayscale gets index 0. These calls go straight to the canvas, where
    // parameter 0 is the opacity.
    const size_t afterUndo = Events().size();
    EXPECT_EQ(canvas()->Layer_AddImageFilter(layer, "Grayscale"), 0);
    EXPECT_EQ(canvas()->Layer_SetFilterParam(layer, 0, 0, Float(0.5f), true), 0);
    EXPECT_EQ(canvas()->Layer_RemoveImageFilter(layer, 0), 0);
    EXPECT_EQ(Events().size(), afterUndo);
}
