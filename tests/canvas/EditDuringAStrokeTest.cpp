// An edit made while the host paints a stroke (a layer added, another made active, the stroke's
// layer deleted, an undo, an image layer added, a new stroke begun) comes after that stroke: the
// stroke ends as it stands on the layer it was begun on, its later points and its end do nothing,
// and every row the file takes belongs to a stroke, so that the drawing opens again without damage
// showing what was shown. With the disk filling at the edit, a copy saved afterwards shows what is
// shown.
#include <memory>
#include <string>
#include <vector>

#include "CopyShowsTheCanvas.h"
#include "FileSizeLimit.h"

using namespace canvas_test;

namespace {

struct EditInAStroke {
    const char* name;
    void (*make)(CanvasHandle handle, int below);
};

const EditInAStroke kEdits[] = {
    {"LayerAdded", [](CanvasHandle handle, int) { ZPD_Layer_Add(handle, 2); }},
    {"AnotherLayerMadeActive", [](CanvasHandle handle, int below) { ZPD_Layer_SetActive(handle, below); }},
    {"ItsLayerDeleted", [](CanvasHandle handle, int) { ZPD_Layer_Delete(handle, ZPD_Layer_GetActive(handle), false); }},
    {"Undone", [](CanvasHandle handle, int) { ZPD_UndoStroke(handle); }},
    {"ImageLayerAdded",
     [](CanvasHandle handle, int) {
         const std::vector<unsigned char> rgba(24 * 24 * 4, 0xC0);
         ZPD_Layer_Add_ImageData(handle, 2, rgba.data(), 24, 24, 150, 60);
     }},
    {"AnotherStrokeBegun", [](CanvasHandle handle, int) { ZPD_BeginOneStroke(handle); }},
};

struct Case {
    EditInAStroke edit;
    bool diskFills;  // no file may grow from the edit on
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const EditInAStroke& edit : kEdits)
        for (bool fills : {false, true}) cases.push_back({edit, fills});
    return cases;
}

class EditDuringAStrokeTest : public CopyShowsTheCanvasTest, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(EditDuringAStrokeTest, ComesAfterTheStrokeWhichStaysOnItsLayerAndTheFileReopensAsShown) {
    const Case& c = GetParam();
    void* brush = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    const int below = ZPD_Layer_GetIDWithOrder(handle, 0);
    Stroke(brush, 0x0000FF, 20, 40, 230, 120);
    ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);

    testing::internal::CaptureStderr();
    std::unique_ptr<FileSizeLimit> full;
    ZPD_BeginOneStroke(handle);
    for (int i = 0; i < 4; ++i) ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 25 * i, 200, 0.5f, i == 0 ? 5.1f : 0.02f);
    if (c.diskFills) full.reset(new FileSizeLimit);
    c.edit.make(handle, below);
    // The rest of the host's stroke, as a pointer still held down gives it.
    for (int i = 4; i < 8; ++i) ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 25 * i, 200, 0.5f, 0.02f);
    ZPD_StrokeTo(handle, brush, 0x00FF00, 230, 200, 0.5f, -1.0f);
    ZPD_EndOneStroke(handle);
    // Strokes after it, on whatever layer is active now.
    if (ZPD_Layer_GetType(handle, ZPD_Layer_GetActive(handle)) == 0)
        for (int s = 0; s < 2; ++s) Stroke(brush, 0xFF00FF, 20 + 60 * s, 20, 60 + 60 * s, 230);
    ZPD_WaitForWrites(handle);
    full.reset();
    ASSERT_TRUE(PumpUntilIdle());
    testing::internal::GetCapturedStderr();

    if (c.diskFills) {
        ExpectACopyShowsWhatIsShown();
        return;
    }
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    Close();
    {
        store_test::RawDb raw(path);
        EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID < 0"), "0")
            << "the file holds cells of no stroke";
    }
    Open();
    EXPECT_EQ(ZPD_GetDocumentDamage(handle), 0);
    EXPECT_EQ(ShownLayers(handle), layers);
    EXPECT_TRUE(Shown() == picture) << "the drawing opens showing another picture";
}

INSTANTIATE_TEST_SUITE_P(Edits, EditDuringAStrokeTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.edit.name) + (info.param.diskFills ? "DiskFilling" : "");
                         });
