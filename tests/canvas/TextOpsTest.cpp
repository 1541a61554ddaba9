// Text-layer operations of the canvas: what each logs (classes 60, 61, 62 with their new and
// old sides), the error answers for a missing layer and a layer of another type, undo and redo
// of every text event, and the bounded copies of the text and font getters.
#include "EditOpsTestUtil.h"

#include <cstring>
#include <filesystem>

#include "kestrum/TextLayer.h"

using namespace edit_test;

namespace {

// Each test gets its own fixture, so edits in one test never reach another. The tests edit mostly
// through the ZPD_ functions and read the result back through canvas(), so both views of the same
// layer are compared.
class TextOpsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
        // Layer 1 is the paint layer that the missing-layer test relies on, so the new text layer
        // must have a higher id. A failure here ends SetUp early, and the test body does not run.
        ASSERT_GT(text, 1);
        // Two copies of one font file under different names: two fonts the layer can load.
        fontA = dir.file("a.ttf");
        fontB = dir.file("b.ttf");
        std::filesystem::copy_file(GetTextLayerFallbackFont(), fontA);
        std::filesystem::copy_file(GetTextLayerFallbackFont(), fontB);
    }
    struct TextState {
        std::string text, font;
        int size = 0, encoding = 0;
        DRAWING_TEXT_FORMAT format{};
    };
    TextState State() {
        TextState s;
        s.text = canvas()->LayerText_GetText(text);
        canvas()->LayerText_GetFont(text, s.font, s.size, s.encoding);
        // Copies the format out of the pointer, so a saved state keeps its values while later
        // edits change the layer. The getter gives null for a missing or non-text layer, so
        // State() may be called only while text names a text layer.
        s.format = *canvas()->LayerText_GetDrawingTextFormat(text);
        return s;
    }
    static bool Same(const TextState& a, const TextState& b) {
        // The formats are compared as raw bytes, so undo must bring back the exact float bits and
        // not merely close values.
        return a.text == b.text && a.font == b.font && a.size == b.size && a.encoding == b.encoding &&
               std::memcmp(&a.format, &b.format, sizeof(a.format)) == 0;
    }
    int text = 0;
    std::string fontA, fontB;
};

// Builds a format that differs from the defaults in a recognisable way: both end points of the
// path move by dx while BPx1 and BPx2 stay. Distinct dx and colour values let a test tell one
// format from another.
DRAWING_TEXT_FORMAT Shifted(float dx, uint32_t colour) {
    DRAWING_TEXT_FORMAT f;
    // Must come first, because the += lines below build on the defaults it fills in.
    InitTextFormat(&f);
    f.BPx0 += dx;
    f.BPx3 += dx;
    f.FontColor = colour;
    f.TxtMode = 1;
    return f;
}

}  // namespace

TEST_F(TextOpsTest, MissingLayerAndOtherTypesAreAnsweredWithoutChange) {
    const int paint = 1;
    ASSERT_EQ(ZPD_Layer_GetType(handle, paint), PAINT_LAYER);
    const size_t events = Events().size();
    DRAWING_TEXT_FORMAT f = Shifted(10, 0xFF0000FF);
    struct Case {
        int id;
        int status;
        const char* asText;
    };
    // Id 4242 stands for no layer and must give -1; the paint layer exists but has the wrong type
    // and must give -2. The text getter has no separate status, so it returns the same code as a
    // string.
    for (const Case& c : {Case{4242, -1, "-1"}, Case{paint, -2, "-2"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZPD_LayerText_SetText(handle, c.id, "x"), c.status);
        EXPECT_EQ(ZPD_LayerText_SetFont(handle, c.id, fontA.c_str(), 30, 0), c.status);
        EXPECT_EQ(ZPD_LayerText_SetDrawingTextFormat(handle, c.id, &f, true), c.status);
        EXPECT_EQ(ZPD_LayerText_SetShowBezier(handle, c.id, true), c.status);
        EXPECT_EQ(canvas()->LayerText_GetText(c.id), c.asText);
        EXPECT_EQ(canvas()->LayerText_GetDrawingTextFormat(c.id), nullptr);
        std::string path = "unchanged";
        int size = 7, encoding = 7;
        EXPECT_EQ(canvas()->LayerText_GetFont(c.id, path, size, encoding), c.status);
        char buf[8] = "zzzzzzz";
        // The return value is the length of the copied text, so an error shows up as the two
        // characters of "-1" or "-2", not as a negative number.
        EXPECT_EQ(ZPD_LayerText_GetText(handle, c.id, buf, 7), 2);
        EXPECT_STREQ(buf, c.asText);
        const DRAWING_TEXT_FORMAT zero{};
        // This getter returns the struct by value and cannot answer null, so an all-zero format
        // marks the failure.
        const DRAWING_TEXT_FORMAT got = ZPD_LayerText_GetDrawingTextFormat(handle, c.id);
        EXPECT_EQ(std::memcmp(&got, &zero, sizeof(zero)), 0);
    }
    EXPECT_EQ(Events().size(), events);
}

TEST_F(TextOpsTest, ChangesAreLoggedWithTheirNewAndOldSides) {
    std::string oldFont;
    int oldSize = 0, oldEncoding = 0;
    ASSERT_EQ(canvas()->LayerText_GetFont(text, oldFont, oldSize, oldEncoding), 0);
    // Held as a copy, because the last check of the log needs the format as it was before the
    // drag.
    const DRAWING_TEXT_FORMAT initial = *canvas()->LayerText_GetDrawingTextFormat(text);

    ASSERT_EQ(ZPD_LayerText_SetText(handle, text, "Hello"), 0);
    ASSERT_EQ(ZPD_LayerText_SetText(handle, text, "Hello, world"), 0);
    ASSERT_EQ(ZPD_LayerText_SetFont(handle, text, fontA.c_str(), 36, 1), 0);
    // A preview drag of the format: shown at once, logged only when committed, and the logged
    // old side is the format from before the drag.
    DRAWING_TEXT_FORMAT drag1 = Shifted(5, 0xFF00FF00), drag2 = Shifted(9, 0xFF00FFFF);
    ASSERT_EQ(ZPD_LayerText_SetDrawingTextFormat(handle, text, &drag1, false), 0);
    EXPECT_EQ(std::memcmp(canvas()->LayerText_GetDrawingTextFormat(text), &drag1, sizeof(drag1)), 0);
    ASSERT_EQ(ZPD_LayerText_SetDrawingTextFormat(handle, text, &drag2, true), 0);
    // Succeeds but adds no event: the class list below ends with the 62 of the format commit made
    // just before it.
    ASSERT_EQ(ZPD_LayerText_SetShowBezier(handle, text, true), 0);

    const std::vector<myeventinfo> all = Events();
    std::vector<int> classes;
    for (size_t i = all.size() - 4; i < all.size(); ++i) classes.push_back(all[i].EventClass);
    EXPECT_EQ(classes, (std::vector<int>{61, 61, 60, 62}));
    for (size_t i = all.size() - 4; i < all.size(); ++i) {
        EXPECT_EQ(int(all[i].Para1), text);
        // EventIndex counts from 1, so the entry at position 0 carries index 1.
        EXPECT_EQ(all[i].EventIndex, int(i) + 1);
    }
    // Counting back from the end, the four events are the first text, the second text, the font
    // and the format. This is the second text, so its old side is "Hello".
    const myeventinfo& t2 = all[all.size() - 3];
    EXPECT_EQ(t2.FileName, "Hello, world");
    EXPECT_EQ(t2.FileNameFrom, "Hello");
    const myeventinfo& font = all[all.size() - 2];
    EXPECT_EQ(font.FileName, fontA);
    EXPECT_EQ(font.FileNameFrom, oldFont);
    // A font event keeps the new size and encoding in Para2 and Para3 and the old pair in Para4
    // and Para5, with the two paths in the file name fields.
    EXPECT_EQ(font.Para2, 36.0f);
    EXPECT_EQ(font.Para3, 1.0f);
    EXPECT_EQ(font.Para4, float(oldSize));
    EXPECT_EQ(font.Para5, float(oldEncoding));
    const myeventinfo& format = all.back();
    DRAWING_TEXT_FORMAT decodedNew{}, decodedOld{};
    // Both sides of a format event are stored as strings, so they are decoded before the
    // comparison.
    ASSERT_EQ(canvas()->GetDatabase()->DecodeStringToDrawingTextFormat(format.FileName, &decodedNew), 0);
    ASSERT_EQ(canvas()->GetDatabase()->DecodeStringToDrawingTextFormat(format.FileNameFrom, &decodedOld), 0);
    EXPECT_EQ(std::memcmp(&decodedNew, &drag2, sizeof(drag2)), 0);
    EXPECT_EQ(std::memcmp(&decodedOld, &initial, sizeof(initial)), 0);

    // What a reopened document rebuilds the layer from is the newest of these events.
    Reopen();
    EXPECT_EQ(canvas()->LayerText_GetText(text), "Hello, world");
    std::string path;
    int size = 0, encoding = 0;
    canvas()->LayerText_GetFont(text, path, size, encoding);
    EXPECT_EQ(path, fontA);
    EXPECT_EQ(size, 36);
    EXPECT_EQ(std::memcmp(canvas()->LayerText_GetDrawingTextFormat(text), &drag2, sizeof(drag2)), 0);
}

TEST_F(TextOpsTest, EveryTextEventIsUndoneAndRedoneExactly) {
    // Starts with the state before any edit, so states[i] is the state before edit i and states[i
    // + 1] the one after it. Six edits give seven states.
    std::vector<TextState> states{State()};
    DRAWING_TEXT_FORMAT f1 = Shifted(12, 0xFF112233), f2 = Shifted(-30, 0x80445566);
    std::vector<std::function<void()>> edits = {
        [&] { ZPD_LayerText_SetText(handle, text, "first"); },
        [&] { ZPD_LayerText_SetFont(handle, text, fontA.c_str(), 40, 0); },
        [&] { ZPD_LayerText_SetDrawingTextFormat(handle, text, &f1, true); },
        [&] { ZPD_LayerText_SetText(handle, text, u8"second \u00e9\u6f22"); },
        [&] { ZPD_LayerText_SetFont(handle, text, fontB.c_str(), 18, 0); },
        [&] {
            // The previewed f1 is what the third edit already committed, so undoing this edit must
            // lead back to f1. Preview and commit together log one event, as the count check below
            // demands.
            ZPD_LayerText_SetDrawingTextFormat(handle, text, &f1, false);
            ZPD_LayerText_SetDrawingTextFormat(handle, text, &f2, true);
        },
    };
    std::vector<myeventinfo> logged;
    for (auto& edit : edits) {
        const size_t before = Events().size();
        edit();
        const std::vector<myeventinfo> all = Events();
        ASSERT_EQ(all.size(), before + 1);
        logged.push_back(all.back());
        states.push_back(State());
    }

    // The history walked by the library's undo and redo, one step per edit.
    for (size_t i = logged.size(); i-- > 0;) {
        // The first pass has i = 5: it takes back f2 and must give states[5], the state that edit
        // 5 started from.
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_TRUE(Same(State(), states[i])) << "after undo step for edit " << i;
    }
    for (size_t i = 0; i < logged.size(); ++i) {
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_TRUE(Same(State(), states[i + 1])) << "after redo step for edit " << i;
    }
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);

    // The canvas's own undo and redo of each event, called directly (recording is off after
    // the walk above, as it is while undoing), give the same states and log nothing.
    ASSERT_FALSE(canvas()->IsRecording());
    const size_t events = Events().size();
    for (size_t i = logged.size(); i-- > 0;) {
        // The event is passed in, so the order is up to the caller. Each event restores only its
        // own old side, hence newest first here and oldest first when redoing: undoing edit 3
        // brings back "first".
        ASSERT_EQ(canvas()->UndoTextEvent(logged[i]), 0);
        EXPECT_TRUE(Same(State(), states[i])) << "after undoing edit " << i;
    }
    for (size_t i = 0; i < logged.size(); ++i) {
        ASSERT_EQ(canvas()->RedoTextEvent(logged[i]), 0);
        EXPECT_TRUE(Same(State(), states[i + 1])) << "after redoing edit " << i;
    }
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(canvas()->UndoTextEvent(myeventinfo{}), -1);
    myeventinfo gone = logged[0];
    // Only the layer id differs from an event that was undone successfully above, so the -1 comes
    // from the missing layer.
    gone.Para1 = 4242;
    EXPECT_EQ(canvas()->UndoTextEvent(gone), -1);
}

TEST_F(TextOpsTest, WithRecordingOffChangesLogNothing) {
    ZPD_LayerText_SetText(handle, text, "kept");
    // The undo is here for its side effect: it leaves recording off. The event count is taken
    // after it, so only the edits below are measured.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    const size_t events = Events().size();
    DRAWING_TEXT_FORMAT f = Shifted(3, 0xFF000000);
    EXPECT_EQ(canvas()->LayerText_SetText(text, "quiet"), 0);
    EXPECT_EQ(canvas()->LayerText_SetFont(text, fontA, 20, 0), 0);
    // The commit flag is true, which would log an event while recording, so the unchanged count is
    // due to recording being off.
    EXPECT_EQ(canvas()->LayerText_SetDrawingTextFormat(text, &f, true), 0);
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(canvas()->LayerText_GetText(text), "quiet");
}

TEST_F(TextOpsTest, GettersCopyIntoBoundedBuffers) {
    // A font file whose path is longer than the documented buffer.
    const std::string longFont = LongPath(ZPD_FONT_PATH_MAX + 300, "long.ttf");
    std::filesystem::copy_file(GetTextLayerFallbackFont(), longFont);
    ASSERT_EQ(ZPD_LayerText_SetFont(handle, text, longFont.c_str(), 50, 0), 0);
    // The 64 extra bytes of '#' catch a write past the bound without damaging other memory.
    std::vector<char> buf(ZPD_FONT_PATH_MAX + 64, '#');
    int size = 0, encoding = -1;
    EXPECT_EQ(ZPD_LayerText_GetFont(handle, text, buf.data(), &size, &encoding), 0);
    // The bound includes the terminator: ZPD_FONT_PATH_MAX - 1 characters and one zero byte fill
    // the documented buffer exactly.
    EXPECT_EQ(std::string(buf.data()), longFont.substr(0, ZPD_FONT_PATH_MAX - 1));
    for (size_t i = ZPD_FONT_PATH_MAX; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << "written past the bound at " << i;
    EXPECT_EQ(size, 50);
    EXPECT_EQ(encoding, 0);
    // Null outputs are accepted.
    EXPECT_EQ(ZPD_LayerText_GetFont(handle, text, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(ZPD_LayerText_SetText(handle, text, "abcdef"), 0);
    struct Case {
        int max;
        const char* copied;
    };
    for (const Case& c : {Case{0, ""}, Case{3, "abc"}, Case{6, "abcdef"}, Case{20, "abcdef"}}) {
        std::vector<char> out(32, '#');
        // The full length comes back even when the copy is cut, so a caller sees truncation by
        // comparing it with max: 6 against 3 means only "abc" was copied.
        EXPECT_EQ(ZPD_LayerText_GetText(handle, text, out.data(), c.max), 6);
        EXPECT_STREQ(out.data(), c.copied);
        // Here max does not count the terminator, unlike the font path bound. With max 3 the zero
        // byte lands in out[3] and out[4] must stay untouched, so a caller's buffer needs max + 1
        // bytes.
        EXPECT_EQ(out[size_t(c.max) + 1], '#') << "max " << c.max;
    }
    // A null buffer only asks for the length, which lets a caller size its buffer first.
    EXPECT_EQ(ZPD_LayerText_GetText(handle, text, nullptr, 10), 6);
}
