// Whether a canvas's display would differ from its last one (ZPD_CanvasDisplayChanged): a host
// that asks the canvas questions every frame leaves the display at rest, and a call that changes
// what it shows does not.
#include "CanvasTestUtil.h"

#include <functional>

using namespace canvas_test;

namespace {

class DisplayChangedTest : public CanvasTest {
protected:
    // One frame as a host draws it.
    void Display() {
        Frame();
        ZPD_CanvasDisplayPrepare(handle);
        const qvpoint a{0, 0}, b{float(kSize), float(kSize)};
        ZPD_CanvasDisplay2(handle, a, b, a, b);
    }
};

}  // namespace

TEST_F(DisplayChangedTest, QuestionsLeaveTheDisplayAtRestAndAChangeDoesNot) {
    void* brush = Brush();
    Stroke(brush, 0x0000ff, 20, 20, 120, 60);
    RefreshAll();

    const int layer = ZPD_Layer_GetActive(handle);
    const struct {
        const char* name;
        std::function<void()> ask;
    } questions[] = {
        {"ZPD_GetChangeCount", [&] { ZPD_GetChangeCount(handle); }},
        {"ZPD_GetStoreState", [&] { ZPD_GetStoreState(handle); }},
        {"ZPD_Layer_GetDamage", [&] { ZPD_Layer_GetDamage(handle, layer); }},
        {"ZPD_GetDocumentDamage", [&] { ZPD_GetDocumentDamage(handle); }},
        {"ZPD_GetCanvasSize",
         [&] {
             int w = 0, h = 0;
             ZPD_GetCanvasSize(handle, &w, &h);
         }},
        {"ZPD_GetPos",
         [&] {
             int x = 0, y = 0, w = 0, h = 0;
             ZPD_GetPos(handle, &x, &y, &w, &h);
         }},
        {"ZPD_ConvertViewToLogical",
         [&] {
             qvpoint p{10, 10};
             ZPD_ConvertViewToLogical(handle, &p);
         }},
        {"ZPD_GetBrushParam", [&] { ZPD_GetBrushParam(handle, brush, 0); }},
        {"ZPD_Layer_GetActive", [&] { ZPD_Layer_GetActive(handle); }},
        {"ZPD_Layer_GetOrder", [&] { ZPD_Layer_GetOrder(handle, layer); }},
        {"ZPD_Layer_GetCount", [&] { ZPD_Layer_GetCount(handle); }},
        {"ZPD_Layer_GetType", [&] { ZPD_Layer_GetType(handle, layer); }},
        {"ZPD_Layer_IsVisible", [&] { ZPD_Layer_IsVisible(handle, layer); }},
        {"ZPD_Layer_GetAlpha", [&] { ZPD_Layer_GetAlpha(handle, layer); }},
        {"ZPD_Layer_GetOffset",
         [&] {
             int x = 0, y = 0;
             ZPD_Layer_GetOffset(handle, layer, &x, &y);
         }},
        {"ZPD_GetBoundRect",
         [&] {
             int x = 0, y = 0, w = 0, h = 0;
             ZPD_GetBoundRect(handle, layer, &x, &y, &w, &h);
         }},
        {"ZPD_GetBackground",
         [&] {
             char name[ZPD_BACKGROUND_NAME_MAX];
             ZPD_GetBackground(handle, name);
         }},
        {"ZPD_Layer_GetImageFiltersCount", [&] { ZPD_Layer_GetImageFiltersCount(handle, layer); }},
    };
    for (const auto& q : questions) {
        Display();
        ASSERT_EQ(ZPD_CanvasDisplayChanged(handle), 0);
        q.ask();
        EXPECT_EQ(ZPD_CanvasDisplayChanged(handle), 0) << q.name;
    }

    Display();
    ASSERT_EQ(ZPD_Layer_SetVisible(handle, layer, false), 0);
    EXPECT_EQ(ZPD_CanvasDisplayChanged(handle), 1);
}
