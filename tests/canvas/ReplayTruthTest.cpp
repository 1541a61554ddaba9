// Histories, replayed: whatever mix of strokes, brush and colour changes, undos, redos, layer
// commands, text changes, pastes and layer transforms a document was made with, its replay to the
// end shows exactly the document's pixels, layer by layer, and editing from the end of the replay
// gives back the same drawing. Random histories, layer histories written out whose undos and
// redos give layers new order values, and text layers converted into paint layers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "CanvasTestUtil.h"
#include "FontSetup.h"
#include "kestrum/TextLayer.h"

using namespace canvas_test;

namespace {

// What a host can read of one layer through the exports.
struct LayerState {
    int id = 0, type = 0, alpha = 0, offsetX = 0, offsetY = 0;
    bool visible = false;
    int left = 0, top = 0, width = 0, height = 0;  // the inked pixels' box, in canvas pixels
    std::vector<unsigned char> pixels;
    std::string text;
    bool operator==(const LayerState& o) const {
        return id == o.id && type == o.type && alpha == o.alpha && offsetX == o.offsetX && offsetY == o.offsetY &&
               visible == o.visible && left == o.left && top == o.top && width == o.width && height == o.height &&
               pixels == o.pixels && text == o.text;
    }
};

std::ostream& operator<<(std::ostream& out, const LayerState& s) {
    size_t inked = 0;
    for (size_t i = 3; i < s.pixels.size(); i += 4) inked += s.pixels[i] != 0;
    return out << "{layer " << s.id << " type " << s.type << " alpha " << s.alpha << " offset " << s.offsetX << ","
               << s.offsetY << " visible " << s.visible << " inked box " << s.left << "," << s.top << " " << s.width
               << "x" << s.height << " inked " << inked << " text \"" << s.text << "\"}";
}

// The pixels of a layer's copy (w x h, its top left at canvas x, y) within their inked box, which goes
// into the state; none when nothing is inked. Cells that hold nothing (an undone stroke's, a
// cleared one) do not count.
std::vector<unsigned char> Inked(const std::vector<unsigned char>& px, int w, int h, int x, int y, LayerState& s) {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (px[(size_t(j) * w + i) * 4 + 3] != 0) {
                x0 = std::min(x0, i), x1 = std::max(x1, i), y0 = std::min(y0, j), y1 = std::max(y1, j);
            }
    if (x1 < 0) return {};
    // Rows come bottom first.
    s.left = x + x0, s.top = y + (h - 1 - y1), s.width = x1 - x0 + 1, s.height = y1 - y0 + 1;
    std::vector<unsigned char> out;
    for (int j = y0; j <= y1; ++j)
        out.insert(out.end(), px.begin() + (size_t(j) * w + x0) * 4, px.begin() + (size_t(j) * w + x1 + 1) * 4);
    return out;
}

// The layers bottom to top.
std::vector<LayerState> LayersOf(CanvasHandle h) {
    std::vector<LayerState> out;
    const int count = ZPD_Layer_GetCount(h);
    for (int order = 0; order < count; ++order) {
        LayerState s;
        s.id = ZPD_Layer_GetIDWithOrder(h, order);
        s.type = ZPD_Layer_GetType(h, s.id);
        s.alpha = ZPD_Layer_GetAlpha(h, s.id);
        s.visible = ZPD_Layer_IsVisible(h, s.id);
        ZPD_Layer_GetOffset(h, s.id, &s.offsetX, &s.offsetY);
        if (s.type == TEXT_LAYER) {
            char text[256] = {};
            ZPD_LayerText_GetText(h, s.id, text, sizeof text - 1);
            s.text = text;
        } else {
            int x = 0, y = 0, w = 0, hh = 0;
            ZPD_GetBoundRect(h, s.id, &x, &y, &w, &hh);
            int cw = w + 64, ch = hh + 64;
            std::vector<unsigned char> px(size_t(cw) * ch * 4);
            if (ZPD_Layer_CopyToImageBuf(h, s.id, px.data(), &cw, &ch) == 0) s.pixels = Inked(px, cw, ch, x, y, s);
        }
        out.push_back(s);
    }
    return out;
}

// One random history: its seed, and whether transforms are among its steps.
struct History {
    unsigned seed;
    bool transforms;
};

// A canvas test that replays the documents it makes.
class ReplayTest : public CanvasTest {
protected:
    void TearDown() override {
        if (pb != nullptr) ZPD_PB_Close_Database(pb);
        pb = nullptr;
        CanvasTest::TearDown();
    }

    // Replays the document at `recorded` live, onto a new scratch document of that name, up to the
    // event index `until` (to its end by default).
    void Replay(const std::string& recorded, const std::string& name = "scratch.qvdb",
                int until = std::numeric_limits<int>::max()) {
        if (pb != nullptr) ZPD_PB_Close_Database(pb);
        scratch = dir.file(name);
        pb = ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), recorded.c_str(), HostCallback, ZP_RECT{0, 0, kSize, kSize});
        ASSERT_NE(pb, nullptr);
        int steps = 0;
        for (int cursor = 0; cursor < until && (cursor = ZPD_PB_PlayBackNextEvent(pb, true)) >= 0;)
            ASSERT_LT(++steps, 1000000);
    }
    // Enters edit on the replay where it stands and opens the scratch document as the canvas.
    void EditFromReplay() {
        ASSERT_EQ(ZPD_PB_EnterEdit(pb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), pb);
        ZPD_PB_Close_Database(pb);
        pb = nullptr;
        Close();
        path = scratch;
        Open();
    }
    // Replays the document at `recorded` to its end, then edits from there: both show the layers
    // `drawn` and the pixels `shown`.
    void ExpectReplayAndEditShow(const std::string& recorded, const std::vector<LayerState>& drawn,
                                 const std::vector<unsigned char>& shown) {
        ASSERT_NO_FATAL_FAILURE(Replay(recorded));
        EXPECT_EQ(LayersOf(pb), drawn);
        EXPECT_TRUE(ShownPB() == shown);
        ASSERT_NO_FATAL_FAILURE(EditFromReplay());
        EXPECT_EQ(LayersOf(handle), drawn);
        EXPECT_TRUE(Shown() == shown);
    }
    std::vector<unsigned char> ShownPB() {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(kSize), 0, float(kSize), -1, 1);
        CPaintCanvas* player = static_cast<CPaintCanvas*>(pb->canvas);
        ZPD_StartRefreshing(pb);
        for (int frame = 0; frame < 100000 && player->GetRefreshStatus() != REFRESH_STATUS_IDLE; ++frame) {
            for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(pb, kind, mvp);
            ZPD_Set_ViewWindowSize(pb, kSize, kSize);
            ZPD_CanvasDisplayPrepare(pb);
        }
        return Pixels(player->GetCompositeTexture());
    }

    std::string scratch;
    CanvasHandle pb = nullptr;
};

class ReplayTruthTest : public ReplayTest, public ::testing::WithParamInterface<History> {
protected:
    // One random history of at least `steps` steps on the open canvas; with transforms, moves,
    // rotations and scalings of a layer, each applied, or applied and undone, or applied, undone
    // and redone, are among them.
    void RandomHistory(History history, int steps) {
        std::mt19937 random(history.seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        auto real = [&](float lo, float hi) { return lo + (hi - lo) * float(random() % 1000) / 1000.0f; };
        const char* const kBrushes[] = {"brush_1.bru", "brush_3.bru", "brush_7.bru", "Deco_1.bru", "Deco_2.bru"};
        void* brush = Brush();
        unsigned colour = 0x0000FF;
        const std::string font = GetTextLayerFallbackFont();
        std::vector<unsigned char> picture(40 * 30 * 4);
        for (size_t i = 0; i < picture.size(); i += 4) {
            picture[i] = (unsigned char)(i * 7);
            picture[i + 1] = 200;
            picture[i + 2] = (unsigned char)(i / 3);
            picture[i + 3] = 255;
        }
        auto anyLayer = [&] { return ZPD_Layer_GetIDWithOrder(handle, pick(ZPD_Layer_GetCount(handle))); };
        bool pasted = false;
        bool transformed = !history.transforms;
        for (int step = 0; step < steps || !pasted || !transformed; ++step) {
            const int what = step == steps / 2 && !pasted        ? 99
                             : step == steps / 3 && !transformed ? 100
                             : history.transforms                ? pick(115)
                                                                 : pick(100);
            trail << what << " ";
            if (what >= 100) {
                // The transform tool's apply: mostly on the active layer, as the host does, now
                // and then on any layer (a text layer refuses it).
                const int id = pick(4) == 0 ? anyLayer() : ZPD_Layer_GetActive(handle);
                const float cx = float(pick(kSize)), cy = float(pick(kSize));
                float a = 1, b = 0, c = 0, d = 1, tx = float(pick(121) - 60), ty = float(pick(121) - 60);
                if (what % 3 == 1) {
                    const float angle = real(-3.1f, 3.1f), cs = std::cos(angle), sn = std::sin(angle);
                    a = cs, b = sn, c = -sn, d = cs;
                    tx = cx - cs * cx + sn * cy, ty = cy - sn * cx - cs * cy;
                } else if (what % 3 == 2) {
                    a = real(0.4f, 1.8f), d = real(0.4f, 1.8f);
                    tx = cx - a * cx, ty = cy - d * cy;
                }
                if (ZPD_Layer_ApplyTransform(handle, id, a, b, c, d, tx, ty) == 0) {
                    transformed = true;
                    const int back = pick(3);
                    if (back > 0) ZPD_UndoStroke(handle);
                    if (back > 1) ZPD_RedoStroke(handle);
                }
            } else if (what < 30) {
                const int x0 = pick(kSize), y0 = pick(kSize);
                Stroke(brush, colour, x0, y0, x0 + pick(120) - 60, y0 + pick(120) - 60, 4 + pick(6));
            } else if (what < 38) {
                static const struct {
                    int setting;
                    float lo, hi;
                } kSettings[] = {{0, 0.3f, 1.0f}, {3, 0.5f, 3.2f}, {4, 0.1f, 1.0f}, {2, 0.5f, 3.0f}};
                const auto& s = kSettings[pick(4)];
                ZPD_SetBrushParam(handle, brush, s.setting, real(s.lo, s.hi));
            } else if (what < 42) {
                // The host's brush switch: the old one goes before the new one is made.
                ZPD_DestroyBursh(handle, brush);
                brushes.erase(std::find(brushes.begin(), brushes.end(), brush));
                brush = ZPD_CreateBrushFromPackage(handle, kBrushes[pick(5)]);
                ASSERT_NE(brush, nullptr);
                brushes.push_back(brush);
            } else if (what < 46) {
                colour = unsigned(random()) & 0xFFFFFFu;
            } else if (what < 60) {
                for (int n = 1 + pick(3); n > 0; --n) ZPD_UndoStroke(handle);
            } else if (what < 67) {
                for (int n = 1 + pick(2); n > 0; --n) ZPD_RedoStroke(handle);
            } else if (what < 71) {
                ZPD_Layer_Add(handle, pick(ZPD_Layer_GetCount(handle) + 1));
            } else if (what < 73) {
                ZPD_Layer_Delete(handle, anyLayer(), false);
            } else if (what < 76) {
                ZPD_Layer_ChangeOrder(handle, anyLayer(), pick(ZPD_Layer_GetCount(handle)));
            } else if (what < 79) {
                ZPD_Layer_SetOffset(handle, anyLayer(), pick(41) - 20, pick(41) - 20);
            } else if (what < 84) {
                ZPD_Layer_SetActive(handle, anyLayer());
            } else if (what < 87) {
                ZPD_Layer_SetAlpha(handle, anyLayer(), 40 + pick(216), true);
            } else if (what < 90) {
                const int id = anyLayer();
                ZPD_Layer_SetVisible(handle, id, !ZPD_Layer_IsVisible(handle, id));
            } else if (what < 93) {
                const int id = ZPD_Layer_Add2(handle, pick(ZPD_Layer_GetCount(handle) + 1), TEXT_LAYER);
                if (id >= 0) ZPD_LayerText_SetFont(handle, id, font.c_str(), 24 + pick(24), 0);
            } else if (what < 97) {
                const int id = anyLayer();
                if (ZPD_Layer_GetType(handle, id) == TEXT_LAYER)
                    ZPD_LayerText_SetText(handle, id, ("step" + std::to_string(step)).c_str());
            } else {
                // A paste, as the host makes it: a new layer above the active one, the picture in it.
                const int layer =
                    ZPD_Layer_Add2(handle, ZPD_Layer_GetOrder(handle, ZPD_Layer_GetActive(handle)) + 1, 0);
                ASSERT_GE(layer, 0);
                ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, layer, picture.data(), 40, 30, pick(200), pick(200)),
                          0);
                pasted = true;
            }
            ASSERT_TRUE(PumpUntilIdle());
        }
    }

    std::ostringstream trail;
};

}  // namespace

TEST_P(ReplayTruthTest, ReplayToTheEndAndEditingFromThereShowTheDocumentsPixels) {
    RandomHistory(GetParam(), 200);
    SCOPED_TRACE("steps: " + trail.str());
    const std::vector<LayerState> drawn = LayersOf(handle);
    const std::vector<unsigned char> shown = Shown();
    // The replay reads a copy of the document, as the application's replay does.
    const std::string recorded = dir.file("recorded.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, recorded.c_str()), ZPD_COPY_OK);
    Close();
    ExpectReplayAndEditShow(recorded, drawn, shown);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayTruthTest,
                         ::testing::Values(History{1, false}, History{2, false}, History{3, false}, History{4, false},
                                           History{5, false}, History{6, false}, History{12, false},
                                           History{204, false}, History{1, true}, History{2, true}, History{3, true},
                                           History{4, true}, History{5, true}, History{6, true}),
                         [](const ::testing::TestParamInfo<History>& info) {
                             return "Seed" + std::to_string(info.param.seed) +
                                    (info.param.transforms ? "WithTransforms" : "");
                         });

namespace {

// One step of a layer history written out; the first layer is 1, and each added layer takes the
// next id.
struct LayerStep {
    enum Kind { kAdd, kDelete, kMove, kUndo, kRedo } kind;
    int id = 0, order = 0;  // kAdd: order; kDelete: id; kMove: id and order
};
LayerStep Add(int order) { return {LayerStep::kAdd, 0, order}; }
LayerStep Delete(int id) { return {LayerStep::kDelete, id, 0}; }
LayerStep Move(int id, int order) { return {LayerStep::kMove, id, order}; }
const LayerStep kUndo{LayerStep::kUndo}, kRedo{LayerStep::kRedo};

// Steps that leave a layer brought back by an undo or a redo, then an edit that adds a layer right
// below it, and the layers bottom to top the painter had before and after that edit.
struct LayerHistory {
    const char* name;
    std::vector<LayerStep> steps;
    int layer;  // the one brought back
    std::vector<int> broughtBack, edited;
};

class LayerOrderReplayTest : public ReplayTest, public ::testing::WithParamInterface<LayerHistory> {
protected:
    void Perform(const LayerStep& step) {
        switch (step.kind) {
        case LayerStep::kAdd:
            ASSERT_GT(ZPD_Layer_Add(handle, step.order), 0);
            break;
        case LayerStep::kDelete:
            ASSERT_EQ(ZPD_Layer_Delete(handle, step.id, false), 0);
            break;
        case LayerStep::kMove:
            ASSERT_EQ(ZPD_Layer_ChangeOrder(handle, step.id, step.order), 0);
            break;
        case LayerStep::kUndo:
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            break;
        case LayerStep::kRedo:
            ASSERT_EQ(ZPD_RedoStroke(handle), 0);
            break;
        }
        ASSERT_TRUE(PumpUntilIdle());
    }
    static std::vector<int> Ids(const std::vector<LayerState>& layers) {
        std::vector<int> out;
        for (const LayerState& s : layers) out.push_back(s.id);
        return out;
    }
};

}  // namespace

TEST_P(LayerOrderReplayTest, ALayerBroughtBackStandsWhereItStoodAsDrawnReopenedReplayedAndEdited) {
    const LayerHistory& history = GetParam();
    for (const LayerStep& step : history.steps) ASSERT_NO_FATAL_FAILURE(Perform(step));
    const std::vector<LayerState> broughtBack = LayersOf(handle);
    EXPECT_EQ(Ids(broughtBack), history.broughtBack);
    // Where the history was left after the undos and redos; the edit cuts what was undone.
    const int left = canvas()->GetEventIndex();
    ASSERT_NO_FATAL_FAILURE(Perform(Add(ZPD_Layer_GetOrder(handle, history.layer))));
    const std::vector<LayerState> edited = LayersOf(handle);
    EXPECT_EQ(Ids(edited), history.edited);
    const std::string recorded = dir.file("recorded.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, recorded.c_str()), ZPD_COPY_OK);

    Reopen();
    EXPECT_EQ(LayersOf(handle), edited);
    Close();

    Replay(recorded);
    EXPECT_EQ(LayersOf(pb), edited);
    // Stopped where the history was left, the replay and the document edited from it show the
    // layers as the painter had them there.
    Replay(recorded, "stopped.qvdb", left);
    EXPECT_EQ(LayersOf(pb), broughtBack);
    EditFromReplay();
    EXPECT_EQ(LayersOf(handle), broughtBack);
}

// In each, the moves undone or redone between give the layers around the one brought back order
// values that differ from those it was deleted or added among.
INSTANTIATE_TEST_SUITE_P(
    Histories, LayerOrderReplayTest,
    ::testing::Values(
        // The layer that was below the deleted top one, moved away and back, has a value above the
        // deleted one's.
        LayerHistory{"DeletionUndonePastAMovedLayer",
                     {Add(1), Add(1), Add(2), Delete(2), Move(4, 0), kUndo, kUndo},
                     2,
                     {1, 3, 4, 2},
                     {1, 3, 4, 5, 2}},
        // The layer that was above the deleted one, moved away and back, has the deleted one's value.
        LayerHistory{"DeletionUndoneBesideALayerOfItsValue",
                     {Add(1), Add(1), Add(2), Delete(3), Move(4, 2), kUndo, kUndo},
                     3,
                     {1, 3, 4, 2},
                     {1, 5, 3, 4, 2}},
        // Redone after the top layer was moved away and back, the move made before the addition
        // gives the layer that was below the added one a value above the added one's.
        LayerHistory{"AdditionRedonePastAMovedLayer",
                     {Add(1), Add(2), Move(3, 1), Add(2), Move(2, 0), kUndo, kUndo, kUndo, kRedo, kRedo},
                     4,
                     {1, 3, 4, 2},
                     {1, 3, 5, 4, 2}}),
    [](const ::testing::TestParamInfo<LayerHistory>& info) { return std::string(info.param.name); });

namespace {

// A change made to a text layer just before the painter converts it, while another layer is
// active (the canvas then draws the text layer at the next frame only).
struct TextChange {
    const char* name;
    std::function<void(CanvasHandle, int text, const std::string& font)> make;
};

class ConvertedTextReplayTest : public ReplayTest, public ::testing::WithParamInterface<TextChange> {
protected:
    // The converted layer's inked pixels.
    std::vector<unsigned char> Converted(CanvasHandle h, int id) {
        for (const LayerState& s : LayersOf(h))
            if (s.id == id) return s.pixels;
        return {};
    }
};

}  // namespace

// The painter's font is a file of its own, gone by the time of the replay: the replay cannot
// render the text as it was, yet shows the converted layer as it was painted.
TEST_P(ConvertedTextReplayTest, TheConvertedLayerHoldsTheWholeTextAndReplaysPixelForPixel) {
    const std::string font = dir.file("painters-font.ttf");
    std::filesystem::copy_file(pelorin_test::LiberationSansFile(), font);
    const int text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
    ASSERT_GT(text, 0);
    ASSERT_EQ(ZPD_LayerText_SetFont(handle, text, font.c_str(), 40, 0), 0);
    ASSERT_EQ(ZPD_LayerText_SetText(handle, text, "Pelorin, gravé, jaugé"), 0);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(ZPD_Layer_SetActive(handle, 1), 0);
    GetParam().make(handle, text, font);
    ASSERT_EQ(ZPD_Layer_Convert(handle, text, PAINT_LAYER), 0);
    const int converted = ZPD_Layer_GetActive(handle);
    // The same text converted once it has been drawn again holds the same pixels.
    ASSERT_TRUE(PumpUntilIdle());
    RefreshAll();
    ASSERT_EQ(ZPD_Layer_Convert(handle, text, PAINT_LAYER), 0);
    const int again = ZPD_Layer_GetActive(handle);
    ASSERT_FALSE(Converted(handle, converted).empty());
    EXPECT_TRUE(Converted(handle, converted) == Converted(handle, again)) << "the conversion left out some of the text";
    ASSERT_EQ(ZPD_Layer_Delete(handle, again, false), 0);
    // The painter keeps the text layer hidden below its picture.
    ASSERT_EQ(ZPD_Layer_SetVisible(handle, text, false), 0);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<LayerState> drawn = LayersOf(handle);
    const std::vector<unsigned char> shown = Shown();
    const std::string recorded = dir.file("recorded.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, recorded.c_str()), ZPD_COPY_OK);
    Close();
    std::filesystem::remove(font);
    ExpectReplayAndEditShow(recorded, drawn, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ConvertedTextReplayTest,
    ::testing::Values(TextChange{"None", [](CanvasHandle, int, const std::string&) {}},
                      TextChange{"ItsText",
                                 [](CanvasHandle h, int text, const std::string&) {
                                     ASSERT_EQ(ZPD_LayerText_SetText(h, text, "Pelorin, gravé, jaugé, quipu; Pelorin"),
                                               0);
                                 }},
                      TextChange{"ItsFont",
                                 [](CanvasHandle h, int text, const std::string& font) {
                                     ASSERT_EQ(ZPD_LayerText_SetFont(h, text, font.c_str(), 57, 0), 0);
                                 }},
                      TextChange{"ItsLayoutIntoWrappedLines",
                                 [](CanvasHandle h, int text, const std::string&) {
                                     DRAWING_TEXT_FORMAT format;
                                     InitTextFormat(&format);
                                     format.TxtMode = 1;
                                     format.LineW = 150;
                                     format.BPx0 = 23.5f, format.BPy0 = 61.25f;
                                     ASSERT_EQ(ZPD_LayerText_SetDrawingTextFormat(h, text, &format, true), 0);
                                 }},
                      TextChange{"ItsPlaceAboveAndLeftOfTheOrigin",
                                 [](CanvasHandle h, int text, const std::string&) {
                                     ASSERT_EQ(ZPD_Layer_SetOffset(h, text, -41, -90), 0);
                                 }}),
    [](const ::testing::TestParamInfo<TextChange>& info) { return std::string(info.param.name); });
