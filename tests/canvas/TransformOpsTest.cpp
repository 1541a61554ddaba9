// Layer transforms through the canvas: applying one is a recorded stroke (classes 10 and 11,
// with 42 between them when the layer has a limit rectangle) that undo and redo restore
// exactly, also on a layer beside the active one; layers that cannot be transformed are
// refused without a trace; previews only set display state.
#include "EditOpsTestUtil.h"

using namespace edit_test;

namespace {

// Each test gets a fresh canvas and a brush. The tests share one pattern: note the log length and
// the picture, apply a transform, compare what was logged and shown, then undo and redo and
// compare again.
class TransformOpsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        brush = Brush();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a canvas
        // that never settled.
        ASSERT_TRUE(PumpUntilIdle());
    }
    // The classes logged since the log held n events.
    std::vector<int> ClassesSince(size_t n) {
        // n must not exceed the present log length, since the copy starts n places in. Taken right
        // after a call, the result is exactly what that call logged.
        const std::vector<int> all = Classes();
        return std::vector<int>(all.begin() + long(n), all.end());
    }
    // Pixel (x, y) of an image of the display, 0xRRGGBBAA.
    static uint32_t At(const std::vector<unsigned char>& px, int x, int y) {
        // Rows follow one another without padding, four bytes to a pixel, so (2, 1) starts at byte
        // (kSize + 2) * 4. Nothing checks x and y against kSize.
        return canvas_test::Rgba(&px[(size_t(y) * kSize + size_t(x)) * 4]);
    }
    // A picture with a different colour in every pixel, 80 x 50.
    static std::vector<unsigned char> Picture() {
        std::vector<unsigned char> picture(80 * 50 * 4);
        for (size_t i = 0; i < picture.size() / 4; ++i) {
            // The casts keep the low eight bits: pixel 60 gets red 300 - 256 = 44, green 20 and
            // blue 195. Neighbours differ along a row and down a column, so a picture that is one
            // pixel off does not compare equal.
            picture[i * 4 + 0] = (unsigned char)(i * 5);
            picture[i * 4 + 1] = (unsigned char)(i / 3);
            picture[i * 4 + 2] = (unsigned char)(255 - i);
            picture[i * 4 + 3] = 255;
        }
        return picture;
    }
    // A quarter turn about canvas (128, 128).
    int QuarterTurn(int layer) { return ZPD_Layer_ApplyTransform(handle, layer, 0, 1, -1, 0, 256, 0); }
    void* brush = nullptr;
};

}  // namespace

TEST_F(TransformOpsTest, LayersThatCannotBeTransformedAreRefusedWithoutATrace) {
    const int text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
    ASSERT_GT(text, 0);
    const int mask = ZPD_Layer_Add2(handle, 2, SELECTION_LAYER);
    ASSERT_GE(mask, SELECTION_LAYER_FIRST_ID);
    // Both values are read after the two layers are added, so only the refused calls can change
    // them.
    const size_t events = Events().size();
    const int stroke = canvas()->GetStrokeID();
    struct Case {
        int id, status;
    };
    // An unknown id answers -1, while a layer that exists but is of the wrong type answers -2. The
    // preview calls below use the unknown id in every pass, not the id of the case.
    for (const Case& c : {Case{4242, -1}, Case{text, -2}, Case{mask, -2}}) {
        EXPECT_EQ(ZPD_Layer_ApplyTransform(handle, c.id, 2, 0, 0, 2, 0, 0), c.status) << c.id;
        EXPECT_EQ(ZPD_Layer_PreviewMovingTransform(handle, 4242, 1, 0, 0, 1, 0, 0), -1);
        EXPECT_EQ(ZPD_Layer_CancelPreviewTransform(handle, 4242), -1);
        EXPECT_EQ(ZPD_Layer_PreviewMovingOffset(handle, 4242, 3, 3), -1);
    }
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
}

TEST_F(TransformOpsTest, PreviewsSetDisplayStateOnly) {
    const size_t events = Events().size();
    const int stroke = canvas()->GetStrokeID();
    QVAffineTransform got;
    // With no preview set the getter answers -1, and cancelling has to bring back that answer, not
    // an identity matrix.
    EXPECT_EQ(canvas()->Layer_GetPreviewMovingTransform(1, got), -1);
    ASSERT_EQ(ZPD_Layer_PreviewMovingTransform(handle, 1, 0.5f, 0.25f, -0.25f, 0.5f, 7, -3), 0);
    ASSERT_EQ(canvas()->Layer_GetPreviewMovingTransform(1, got), 0);
    // Exact comparison of floats works here because each of the six values has an exact binary
    // form.
    EXPECT_EQ(got.a, 0.5f);
    EXPECT_EQ(got.b, 0.25f);
    EXPECT_EQ(got.c, -0.25f);
    EXPECT_EQ(got.d, 0.5f);
    EXPECT_EQ(got.tx, 7.0f);
    EXPECT_EQ(got.ty, -3.0f);
    ASSERT_EQ(ZPD_Layer_CancelPreviewTransform(handle, 1), 0);
    EXPECT_EQ(canvas()->Layer_GetPreviewMovingTransform(1, got), -1);

    ASSERT_EQ(ZPD_Layer_PreviewMovingOffset(handle, 1, 12, -5), 0);
    int x = 0, y = 0;
    ASSERT_EQ(canvas()->GetLayerFromLayerID(1)->GetPreviewMovingOffset(x, y), 0);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -5);
    // These start at 1 so that the zeros expected below must have been written by the call. The
    // previewed offset must not leak into the layer's real one.
    int ox = 1, oy = 1;
    ZPD_Layer_GetOffset(handle, 1, &ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
}

TEST_F(TransformOpsTest, ATransformIsOneStrokeUndoneAndRedoneExactly) {
    const std::vector<unsigned char> empty = Shown();
    Stroke(brush, 0x2040FF, 20, 100, 140, 150);
    const std::vector<unsigned char> before = Shown();
    // If the stroke had drawn nothing, the comparisons after the transform and the undo would pass
    // without proving anything.
    ASSERT_NE(before, empty);
    const size_t events = Events().size();
    const int stroke = canvas()->GetStrokeID();

    ASSERT_EQ(ZPD_Layer_ApplyTransform(handle, 1, 1, 0, 0, 1, 64, 0), 0);
    EXPECT_EQ(ClassesSince(events), (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_END_ONE_STROKE}));
    for (size_t i = events; i < Events().size(); ++i) {
        EXPECT_EQ(int(Events()[i].Para1), 1);
        // Both events carry the stroke number read before the call, and the counter moves on by
        // one only.
        EXPECT_EQ(Events()[i].StrokeID, stroke);
    }
    EXPECT_EQ(canvas()->GetStrokeID(), stroke + 1);

    // A translation by whole cells moves every pixel exactly.
    const std::vector<unsigned char> after = Shown();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The pixel at x = 100 must be the one that stood at x = 36. The 64 columns uncovered
            // at the left must look like the empty canvas.
            const uint32_t want = x >= 64 ? At(before, x - 64, y) : At(empty, x, y);
            ASSERT_EQ(At(after, x, y), want) << x << "," << y;
        }

    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), before);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), after);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    // The second undo in a row takes back the painted stroke itself, which shows that the
    // transform took up just one step of the history.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), empty);
}

TEST_F(TransformOpsTest, ALayerBesideTheActiveOneIsTheOneUndoRestores) {
    Stroke(brush, 0x0000FF, 30, 40, 120, 60);
    const int top = ZPD_Layer_Add(handle, 1);
    ASSERT_EQ(ZPD_Layer_GetActive(handle), top);  // a new layer becomes the active one
    Stroke(brush, 0x00FF00, 40, 200, 200, 210);
    const std::vector<unsigned char> before = Shown();
    const size_t events = Events().size();

    // A 90-degree turn of the bottom layer about canvas (128, 128).
    ASSERT_EQ(ZPD_Layer_ApplyTransform(handle, 1, 0, 1, -1, 0, 256, 0), 0);
    // The events must name layer 1 although the new layer is active. An undo that went by the
    // active layer would leave the turned stroke on the display.
    const std::vector<myeventinfo> all = Events();
    ASSERT_EQ(all.size(), events + 2);
    EXPECT_EQ(all[events].EventClass, EVENT_BEGIN_ONE_STROKE);
    EXPECT_EQ(int(all[events].Para1), 1);
    EXPECT_EQ(all[events + 1].EventClass, EVENT_END_ONE_STROKE);
    EXPECT_EQ(int(all[events + 1].Para1), 1);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), top);
    const std::vector<unsigned char> after = Shown();
    ASSERT_NE(after, before);

    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), before);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), after);
}

TEST_F(TransformOpsTest, AnImageLayersLimitRectangleFollowsTheTransform) {
    struct Case {
        ZP_RECT limit;
        QVAffineTransform t;
        ZP_RECT want;
    };
    // Doubling scales the rectangle exactly. The move by 5.3 would put the left edge at 15.3, and
    // the whole-number result starts at (14, 19) and is one larger each way, 101 x 51.
    const std::vector<Case> cases = {
        {{0, 0, 100, 50}, QVAffineTransformMake(2, 0, 0, 2, 0, 0), {0, 0, 200, 100}},
        {{10, 20, 100, 50}, QVAffineTransformMake(1, 0, 0, 1, 5.3f, 0), {14, 19, 101, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.width);
        const int image = ZPD_Layer_Add2(handle, 1, IMAGE_LAYER);
        ASSERT_GT(image, 0);
        ASSERT_EQ(ZPD_Layer_GetActive(handle), image);
        ASSERT_EQ(canvas()->Layer_SetLimited(image, c.limit), 0);
        // Counted after the limit is set, so that setting it is not taken for part of the
        // transform.
        const size_t events = Events().size();
        ASSERT_EQ(ZPD_Layer_ApplyTransform(handle, image, c.t.a, c.t.b, c.t.c, c.t.d, c.t.tx, c.t.ty), 0);
        // The limit event has to lie between begin and end, because that is what lets a single
        // undo restore the rectangle together with the pixels.
        EXPECT_EQ(ClassesSince(events),
                  (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_LAYER_SET_LIMITED, EVENT_END_ONE_STROKE}));
        auto same = [](ZP_RECT a, ZP_RECT b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        EXPECT_TRUE(same(canvas()->Layer_GetLimited(image), c.want));
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);  // one step: the limit and the cells
        EXPECT_TRUE(same(canvas()->Layer_GetLimited(image), c.limit));
        // The index is the place in the history, not the length of the log: undo steps back over
        // all three events and redo moves forward over them again.
        EXPECT_EQ(canvas()->GetEventIndex(), int(events));
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_TRUE(same(canvas()->Layer_GetLimited(image), c.want));
        EXPECT_EQ(canvas()->GetEventIndex(), int(events) + 3);
    }
}

TEST_F(TransformOpsTest, AMovedLayerIsTransformedWhereItIsShownAndUndoPutsItBack) {
    const std::vector<unsigned char> picture = Picture();
    // The picture placed at (52, 116) on a layer that never moved, turned.
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 80, 50, 52, 116), 0);
    const std::vector<unsigned char> placed = Shown();
    ASSERT_EQ(QuarterTurn(1), 0);
    const std::vector<unsigned char> expected = Shown();

    // The same picture at (20, 100) on a layer then moved by (32, 16): it shows at the same
    // place, and turns into the same image.
    Close();
    path = dir.file("moved.qvdb");
    Open();
    brush = Brush();
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 80, 50, 20, 100), 0);
    ASSERT_EQ(ZPD_Layer_SetOffset(handle, 1, 32, 16), 0);
    const std::vector<unsigned char> before = Shown();
    // 20 + 32 = 52 and 100 + 16 = 116, so both drawings look alike before the turn, and any
    // difference afterwards comes from how the offset was treated.
    ASSERT_EQ(before, placed);
    const size_t events = Events().size();
    ASSERT_EQ(QuarterTurn(1), 0);
    EXPECT_EQ(ClassesSince(events), (std::vector<int>{EVENT_BEGIN_ONE_STROKE, EVENT_END_ONE_STROKE}));
    const std::vector<unsigned char> after = Shown();
    // The turn works in canvas coordinates. Turning the layer's own pixels and then adding the
    // offset would put the picture at x 138 to 188 and y 36 to 116, instead of x 90 to 140 and y
    // 52 to 132.
    EXPECT_EQ(after, expected);

    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), before);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), after);
}

TEST_F(TransformOpsTest, AMovedImageLayerIsTransformedWhereItIsShownAndUndoPutsItBack) {
    const std::vector<unsigned char> picture = Picture();
    ASSERT_EQ(ZPD_Layer_Add_ImageData(handle, 1, picture.data(), 80, 50, 52, 116), 0);
    // The import answers a status and not an id, so the id is taken from the active layer, and the
    // type check confirms it is the image layer.
    int image = ZPD_Layer_GetActive(handle);
    ASSERT_EQ(ZPD_Layer_GetType(handle, image), IMAGE_LAYER);
    const std::vector<unsigned char> placed = Shown();
    ASSERT_EQ(QuarterTurn(image), 0);
    const std::vector<unsigned char> expected = Shown();

    Close();
    path = dir.file("moved-image.qvdb");
    Open();
    brush = Brush();
    ASSERT_EQ(ZPD_Layer_Add_ImageData(handle, 1, picture.data(), 80, 50, 20, 100), 0);
    // The id is read again because this is another drawing, and the one from the closed canvas
    // need not hold here.
    image = ZPD_Layer_GetActive(handle);
    ASSERT_EQ(ZPD_Layer_SetOffset(handle, image, 32, 16), 0);
    const std::vector<unsigned char> before = Shown();
    ASSERT_EQ(before, placed);
    ASSERT_EQ(QuarterTurn(image), 0);
    const std::vector<unsigned char> after = Shown();
    EXPECT_EQ(after, expected);
    int offsetX = 0, offsetY = 0;
    ZPD_Layer_GetOffset(handle, image, &offsetX, &offsetY);
    // The transform changes the pixels and keeps the layer's offset, so the turned picture must be
    // stored relative to (32, 16) to show in the right place.
    EXPECT_EQ(offsetX, 32);
    EXPECT_EQ(offsetY, 16);

    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), before);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), after);
}
