// The text layer: its text, font and format at a history point come from the event log; the
// fallback font; drawing into the layer's target with the layer's offset, visibility and bound
// rectangle.
#include "kestrum/store/Database.h"
#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/kestrum_gl/RenderFont.h"
#include "kestrum/TextLayer.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "EnvSetting.h"
#include "GLFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Compares raw bytes, so floats match only when bit-identical. A format read back from its serial
// text therefore has to survive the round trip exactly.
bool SameFormat(const DRAWING_TEXT_FORMAT& a, const DRAWING_TEXT_FORMAT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

DRAWING_TEXT_FORMAT DefaultFormat() {
    DRAWING_TEXT_FORMAT f;
    InitTextFormat(&f);
    return f;
}

// Restores PELORIN_FALLBACK_FONT as it was.
class FallbackSetting : public pelorin_test::EnvSetting {
public:
    explicit FallbackSetting(const char* value) : EnvSetting("PELORIN_FALLBACK_FONT", value) {}
};

// Gives each test an empty database, a cleared 320 x 160 target and a current GL context. Tests
// record events first and then build a layer with MakeLayer, since the layer takes its text, font
// and format from the log when it is constructed.
class TextLayerTest : public pelorin_test::GLTest {
protected:
    static constexpr int kW = 320;
    static constexpr int kH = 160;

    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        // The address of the int member canvas serves only as a key for the context. TearDown
        // passes the same address to FreeAll.
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvas);
        db = std::make_unique<CDatabase>(dir.file("text.qvdb").c_str(), 8000);
        ASSERT_TRUE(db->IsOpen());
        target = std::make_unique<CDisplayTexture>(kW, kH);
        target->ClearFBO(0, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        // The texture goes before FreeAll releases what is held for this canvas key.
        target.reset();
        db.reset();
        CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvas);
    }

    // Records the event as the canvas does: the next index, the stroke number.
    void Record(myeventinfo ev, int index, int stroke) {
        ev.EventIndex = index;
        ev.StrokeID = stroke;
        // A failed ASSERT leaves only this helper. The calling test carries on and is still
        // reported as failed.
        ASSERT_EQ(db->SaveEventInfo(&ev), 0);
    }

    // A format change as the canvas records it: both formats as their serial texts.
    myeventinfo FormatEvent(DRAWING_TEXT_FORMAT* newFormat, DRAWING_TEXT_FORMAT* oldFormat, int layerID) {
        return EncodeEvent(TextSetFormatEvent{layerID, db->SerialStringDrawingTextFormat(newFormat),
                                              db->SerialStringDrawingTextFormat(oldFormat)});
    }

    // A stroke of -1 asks for the newest events, any other number for the events of exactly that
    // stroke. The default limit has no area, so the bound rectangle is then worked out from the
    // text path.
    std::unique_ptr<CTextLayer> MakeLayer(int layerID, int stroke, int offX = 0, int offY = 0,
                                          ZP_RECT limit = {0, 0, 0, 0}) {
        // The layer reads the log while it is being built, so events recorded just before must
        // have reached the database by now.
        db->WaitFinfishSaving();
        qv_layer_info row = {layerID, 1, 1.0, 1, offX, offY, 255, 0, 0, 0, limit.x, limit.y, limit.width, limit.height};
        return std::make_unique<CTextLayer>(&row, view, db.get(), nullptr, nullptr, stroke);
    }

    // Canvas pixels (target pixels here) that are not transparent, y down.
    struct Ink {
        // With no ink the minima stay at 1 << 30 and the maxima at -1, so the first pixel found
        // sets all four. Check count before trusting the edges.
        int count = 0;
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    };
    Ink ReadInk() {
        std::vector<unsigned char> px(size_t(kW) * kH * 4);
        target->GetPixelData(px.data(), nullptr);
        Ink ink;
        for (int row = 0; row < kH; ++row)
            for (int x = 0; x < kW; ++x) {
                if (!px[(size_t(row) * kW + size_t(x)) * 4 + 3]) continue;
                // The rows are read back bottom first, so row 0 is y 159 and row 159 is y 0.
                const int y = kH - 1 - row;
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        return ink;
    }

    int canvas = 0;
    // Declared before db, so the directory is destroyed after the database that lives in it.
    pelorin_test::TempDir dir;
    std::unique_ptr<CDatabase> db;
    std::unique_ptr<CDisplayTexture> target;
    const ZP_RECT view = {0, 0, kW, kH};
};

// SetUp hands kW and kH to make_unique, which binds them by reference. Before C++17 that needs
// these definitions outside the class, or linking can fail.
constexpr int TextLayerTest::kW;
constexpr int TextLayerTest::kH;

TEST_F(TextLayerTest, ALayerWithoutTextEventsStartsFromTheDefaults) {
    FallbackSetting fallback(nullptr);
    std::unique_ptr<CTextLayer> layer = MakeLayer(5, -1, 10, 20);
    EXPECT_EQ(layer->GetLayerType(), 1);
    EXPECT_EQ(layer->GetText(), "");
    std::string path;
    // Encoding starts at -1 so that the expected 0 proves GetFont wrote it.
    int size = 0, encoding = -1;
    layer->GetFont(path, size, encoding);
    EXPECT_EQ(path, GetTextLayerFallbackFont());
    EXPECT_EQ(path, kDejaVu);
    EXPECT_EQ(size, 72);
    EXPECT_EQ(encoding, 0);
    EXPECT_TRUE(SameFormat(*layer->GetDrawngTextFormat(), DefaultFormat()));
    EXPECT_TRUE(SameFormat(*layer->GetLastSavedDrawngTextFormat(), DefaultFormat()));
    EXPECT_FALSE(layer->GetShowBezier());
    EXPECT_EQ(layer->GetStatus(), 4);

    // The cells around the default path (x 0 to 800 at y 100), two cells of margin.
    const ZP_RECT b = layer->GetBoundRect();
    // Path coordinates are rounded to 64-pixel cells before the margin and offset are added. For
    // y, 100 falls in the cell at 64, less 128 is -64, plus the offset 20. For the width, 800
    // rounds to 768, plus 128 on both sides makes 1024.
    EXPECT_EQ(b.x, 10 - 128);
    EXPECT_EQ(b.y, 20 - 64);
    EXPECT_EQ(b.width, 1024);
    EXPECT_EQ(b.height, 256);

    // A limit rectangle with an area takes over, moved by the offset.
    std::unique_ptr<CTextLayer> limited = MakeLayer(6, -1, 10, 20, ZP_RECT{100, 200, 30, 40});
    const ZP_RECT l = limited->GetBoundRect();
    // Here the rectangle is used as given, without cell rounding or margin: 100 + 10 and 200 + 20.
    EXPECT_EQ(l.x, 110);
    EXPECT_EQ(l.y, 220);
    EXPECT_EQ(l.width, 30);
    EXPECT_EQ(l.height, 40);
}

TEST_F(TextLayerTest, TextFontAndFormatComeFromTheEventLogAtTheHistoryPoint) {
    FallbackSetting fallback(nullptr);
    DRAWING_TEXT_FORMAT defaults = DefaultFormat();
    DRAWING_TEXT_FORMAT first = DefaultFormat();
    first.FontColor = 0xFF112233u;
    first.Spacing = 2.5f;
    DRAWING_TEXT_FORMAT second = DefaultFormat();
    second.TxtMode = 1;
    second.Align = 2;
    // The negative x and the smallest y at the second point, not the first, make the bound
    // rectangle check below depend on rounding and on all control points.
    second.BPx0 = -100, second.BPy0 = 300, second.BPx1 = 0, second.BPy1 = 0;
    second.BPx2 = 130, second.BPy2 = 500, second.BPx3 = 200, second.BPy3 = 700;

    // Layer 5 gets one event of each kind at stroke 1 and again at stroke 3, and nothing at stroke
    // 2. Layer 7 gets text and a font at stroke 4 but no format, so it must keep the default one.
    Record(EncodeEvent(TextSetTextEvent{5, "first", ""}), 1, 1);
    Record(EncodeEvent(TextSetFontEvent{5, 30, 0, 0, 0, kDejaVu, ""}), 2, 1);
    Record(FormatEvent(&first, &defaults, 5), 3, 1);
    Record(EncodeEvent(TextSetTextEvent{5, "second", "first"}), 4, 3);
    Record(FormatEvent(&second, &first, 5), 5, 3);
    Record(EncodeEvent(TextSetFontEvent{5, 48, 0, 30, 0, kLiberation, kDejaVu}), 6, 3);
    Record(EncodeEvent(TextSetTextEvent{7, "another layer", ""}), 7, 4);
    Record(EncodeEvent(TextSetFontEvent{7, 24, 0, 0, 0, "/Library/Fonts/Arial Unicode.ttf", ""}), 8, 4);

    // What the rows hold: each change with its old side.
    db->WaitFinfishSaving();
    myeventinfo font;
    // Class 60 is the font change, 61 the text and 62 the format. Layer 7 has later events of the
    // first two classes, so index 6 also shows that the lookup filters by layer.
    ASSERT_EQ(db->GetMaxEventFromClass(&font, 60, 5, -1), 0);
    EXPECT_EQ(font.EventIndex, 6);
    EXPECT_EQ(font.StrokeID, 3);
    EXPECT_EQ(font.FileName, kLiberation);
    EXPECT_EQ(font.FileNameFrom, kDejaVu);
    EXPECT_FLOAT_EQ(font.Para1, 5);
    EXPECT_FLOAT_EQ(font.Para2, 48);
    // Para4 carries the old size: 30 is what the font event at stroke 1 had set.
    EXPECT_FLOAT_EQ(font.Para4, 30);
    myeventinfo text;
    ASSERT_EQ(db->GetMaxEventFromClass(&text, 61, 5, -1), 0);
    EXPECT_EQ(text.FileName, "second");
    EXPECT_EQ(text.FileNameFrom, "first");
    myeventinfo stored;
    ASSERT_EQ(db->GetMaxEventFromClass(&stored, 62, 5, -1), 0);
    // Starts from the defaults, which differ from first in colour and spacing, so a string that
    // was not decoded would fail the comparison.
    DRAWING_TEXT_FORMAT oldSide = DefaultFormat();
    db->DecodeStringToDrawingTextFormat(stored.FileNameFrom, &oldSide);
    EXPECT_TRUE(SameFormat(oldSide, first));

    // Stroke lookup is exact, not nearest: at stroke 2 the layer falls back to the defaults
    // instead of taking over what stroke 1 set. A missing font file replaces only the path, so
    // layer 7 still has its recorded size of 24.
    struct Case {
        int layer, stroke;
        const char* text;
        std::string font;
        int size;
        DRAWING_TEXT_FORMAT format;
    } cases[] = {
        {5, -1, "second", kLiberation, 48, second},               // the newest of each kind
        {5, 1, "first", kDejaVu, 30, first},                      // exactly stroke 1
        {5, 2, "", kDejaVu /* fallback */, 72, DefaultFormat()},  // nothing at stroke 2
        {7, -1, "another layer", kDejaVu /* missing file */, 24, DefaultFormat()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " stroke " << c.stroke);
        std::unique_ptr<CTextLayer> layer = MakeLayer(c.layer, c.stroke);
        EXPECT_EQ(layer->GetText(), c.text);
        std::string path;
        int size = 0, encoding = -1;
        layer->GetFont(path, size, encoding);
        EXPECT_EQ(path, c.font);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(encoding, 0);
        EXPECT_TRUE(SameFormat(*layer->GetDrawngTextFormat(), c.format));
        EXPECT_TRUE(SameFormat(*layer->GetLastSavedDrawngTextFormat(), c.format));
    }

    // The bound rectangle before the first drawing follows the stored path: x from -100
    // (toward zero: -64) to 200 (192), y from 0 to 700 (640).
    const ZP_RECT b = MakeLayer(5, -1)->GetBoundRect();
    // Rounding -100 down instead of toward zero would give -128 and a left edge of -256, where
    // -192 is expected.
    EXPECT_EQ(b.x, -64 - 128);
    EXPECT_EQ(b.y, 0 - 128);
    EXPECT_EQ(b.width, 192 + 64 + 256);
    EXPECT_EQ(b.height, 640 + 256);
}

TEST_F(TextLayerTest, MissingFontsFallBackAndANoFontLayerDrawsNothing) {
    {
        FallbackSetting fallback(kLiberation);
        std::unique_ptr<CTextLayer> layer = MakeLayer(5, -1);
        // Returns 0 although the file does not exist, because the fallback was loaded in its
        // place. The requested size of 40 is kept.
        EXPECT_EQ(layer->SetFont("/nonexistent/font.ttf", 40, 0), 0);
        std::string path;
        int size = 0, encoding = 0;
        layer->GetFont(path, size, encoding);
        EXPECT_EQ(path, kLiberation);
        EXPECT_EQ(size, 40);

        EXPECT_EQ(layer->SetFont(kDejaVu, 36, 0), 0);
        layer->GetFont(path, size, encoding);
        EXPECT_EQ(path, kDejaVu);
        EXPECT_EQ(size, 36);
    }
    {
        // Neither the font nor the fallback can be loaded: no font, nothing drawn, no harm.
        FallbackSetting fallback("/nonexistent/fallback.ttf");
        // Built after the setting, so the constructor already meets the bad fallback and ends up
        // without a font.
        std::unique_ptr<CTextLayer> layer = MakeLayer(5, -1);
        std::string path = "x";
        int size = -1, encoding = -1;
        layer->GetFont(path, size, encoding);
        EXPECT_EQ(path, "");
        EXPECT_EQ(size, 0);
        EXPECT_EQ(encoding, 0);
        layer->SetText("Hello");
        layer->StartRefresh(false);
        // The refresh still reports 5 and returns to status 4, so a caller that loops until
        // completion does not hang on a layer without a font.
        EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), 5);
        EXPECT_EQ(layer->GetStatus(), 4);
        EXPECT_EQ(ReadInk().count, 0);
    }
}

TEST_F(TextLayerTest, RefreshDrawsTheTextAtTheLayerOffsetAndRecordsWhatItCovered) {
    FallbackSetting fallback(nullptr);
    std::unique_ptr<CTextLayer> layer = MakeLayer(5, -1, 30, 40);
    layer->SetFont(kDejaVu, 40, 0);
    layer->SetText("Hi");
    DRAWING_TEXT_FORMAT f = DefaultFormat();
    f.FontColor = 0xFFFFFFFFu;
    // All four control points share y 50, which makes the path a straight horizontal line and the
    // position of the ink predictable.
    f.BPx0 = 0, f.BPy0 = 50, f.BPx1 = 100, f.BPy1 = 50, f.BPx2 = 200, f.BPy2 = 50, f.BPx3 = 250, f.BPy3 = 50;
    layer->SetDrawingTextFormat(&f, true);

    // Idle: nothing to do.
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), -1);
    EXPECT_EQ(ReadInk().count, 0);

    layer->StartRefresh(false);
    // Status 1 means a refresh is pending and 4 means idle. StartRefresh only changes the status;
    // the drawing happens in UpdateInfoToTexture.
    EXPECT_EQ(layer->GetStatus(), 1);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), 5);
    EXPECT_EQ(layer->GetStatus(), 4);
    const Ink ink = ReadInk();
    ASSERT_GT(ink.count, 100);
    // The path starts at (0, 50) in the layer: (30, 90) on the canvas.
    EXPECT_GE(ink.minX, 30);
    EXPECT_LE(ink.minX, 36);
    // The baseline is at 40 + 50 = 90 and "Hi" has no descenders, so the lowest ink lies there,
    // with a little slack for antialiasing.
    EXPECT_LE(ink.maxY, 91);
    EXPECT_GE(ink.maxY, 85);
    const ZP_RECT b = layer->GetBoundRect();
    EXPECT_LE(b.x, ink.minX);
    EXPECT_GE(b.x + b.width, ink.maxX);
    EXPECT_LE(b.y, ink.minY);
    EXPECT_GE(b.y + b.height, ink.maxY);
    // An estimate from cells includes 256 of margin, so a width below 100 can come only from the
    // drawn glyphs.
    EXPECT_LT(b.width, 100);  // the glyphs, no longer the cells around the path

    // Hidden: the refresh completes without drawing and the bound rectangle stays.
    target->ClearFBO(0, 0, 0, 0, nullptr);
    layer->SetVisible(false);
    // The longer text would widen the rectangle if it were measured while hidden, so an unchanged
    // width shows that the whole drawing step was skipped.
    layer->SetText("Something much wider");
    layer->StartRefresh(false);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), 5);
    EXPECT_EQ(ReadInk().count, 0);
    const ZP_RECT kept = layer->GetBoundRect();
    EXPECT_EQ(kept.x, b.x);
    EXPECT_EQ(kept.width, b.width);

    // Cleared: the text is gone and the next drawing draws nothing.
    layer->SetVisible(true);
    EXPECT_EQ(layer->Clear(target.get(), 0), 0);
    EXPECT_EQ(layer->GetText(), "");
    layer->StartRefresh(false);
    // Runs the pending refresh to its end and returns 0, unlike the 5 from UpdateInfoToTexture.
    // The target was still blank, so any ink now would come from this drawing.
    EXPECT_EQ(layer->WaitForRefreshed(target.get()), 0);
    EXPECT_EQ(layer->GetStatus(), 4);
    EXPECT_EQ(ReadInk().count, 0);
}

// The layer holds two formats: the one it draws with and the last committed one. With false only
// the first changes, with true both do. Nothing is drawn, so it does not matter which fallback
// font the environment gives.
TEST_F(TextLayerTest, UncommittedFormatsChangeTheDrawingButNotTheSavedFormat) {
    std::unique_ptr<CTextLayer> layer = MakeLayer(5, -1);
    DRAWING_TEXT_FORMAT preview = DefaultFormat();
    preview.FontColor = 0xFF0000FFu;
    EXPECT_EQ(layer->SetDrawingTextFormat(&preview, false), 0);
    EXPECT_TRUE(SameFormat(*layer->GetDrawngTextFormat(), preview));
    EXPECT_TRUE(SameFormat(*layer->GetLastSavedDrawngTextFormat(), DefaultFormat()));

    DRAWING_TEXT_FORMAT committed = preview;
    committed.LineW = 123;
    EXPECT_EQ(layer->SetDrawingTextFormat(&committed, true), 0);
    EXPECT_TRUE(SameFormat(*layer->GetDrawngTextFormat(), committed));
    EXPECT_TRUE(SameFormat(*layer->GetLastSavedDrawngTextFormat(), committed));

    EXPECT_EQ(layer->SetShowBezier(true), 0);
    EXPECT_TRUE(layer->GetShowBezier());
}

// The result is the full length of the source, 6, whatever was copied, so a caller can pass a null
// buffer to measure first. The maximum does not count the terminator: with 3, four bytes are
// written, so a buffer needs max + 1.
TEST(TextCopy, CopiesAtMostMaxBytesAndAlwaysTerminates) {
    struct Case {
        int max;
        bool withBuffer;
        const char* expected;  // null: the buffer is not touched
    } cases[] = {
        {3, true, "abc"}, {6, true, "abcdef"}, {100, true, "abcdef"},
        {0, true, ""},    {-1, true, nullptr}, {3, false, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[128];
        // The filler makes every written byte visible, including a NUL written where the buffer
        // should stay untouched.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(CopyTextToBuffer("abcdef", c.withBuffer ? buffer : nullptr, c.max), 6) << c.max;
        if (c.expected) {
            EXPECT_STREQ(buffer, c.expected) << c.max;
            // With a maximum of 100 this looks at index 7, so it also rules out padding the rest
            // with zeros as strncpy does.
            EXPECT_EQ(buffer[std::strlen(c.expected) + 1], '#') << c.max;  // nothing beyond the NUL
        } else {
            EXPECT_EQ(buffer[0], '#') << c.max;
        }
    }
}

}  // namespace
