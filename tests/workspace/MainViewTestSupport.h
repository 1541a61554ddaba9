// Shared set-up of the tests that need the whole workspace layer headless: the workspace with its
// canvas view (a fresh working document in the test's folders), bars and panels in the 1024 x 768
// window of the workspace fixture, and helpers that act as the tool palette, the text bar's edit
// box and the user's pointer do.
#ifndef PELORIN_TESTS_WORKSPACE_MAIN_VIEW_TEST_SUPPORT_H
#define PELORIN_TESTS_WORKSPACE_MAIN_VIEW_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCEditBox.h"
#include "DrawView.h"
#include "MainView.h"
#include "PlatformHelpers.h"
#include "TextBar.h"
#include "WorkspaceTestSupport.h"
#include "kestrum/kestrum.h"
#include "support/CCNotificationCenter.h"

namespace workspace_test {

// Points and sizes compared exactly, shown when they differ.
inline ::testing::AssertionResult Same(const pel2d::CCPoint& a, const pel2d::CCPoint& b) {
    if (a.equals(b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}
inline ::testing::AssertionResult Same(const pel2d::CCSize& a, const pel2d::CCSize& b) {
    if (a.equals(b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.width << " x " << a.height << " is not " << b.width << " x " << b.height;
}

class MainViewTest : public WorkspaceTest {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override {
        WorkspaceTest::SetUp();
        dialogs() = DialogRecord();
        main = MainView::create();
        ASSERT_NE(main, nullptr);
        scene->addChild(main);
        for (int i = 0; i < 10 && !main->isSetUp(); ++i) {
            frame(0.02);  // the workspace's delayed set-up
        }
        ASSERT_TRUE(main->isSetUp());
        drawView = main->getDrawView();
        ASSERT_NE(drawView, nullptr);
        ASSERT_NE(drawView->getCanvas(), nullptr);
    }

    void TearDown() override {
        if (main != nullptr) {
            scene->removeChild(main, true);
            main->release();
            main = nullptr;
        }
        WorkspaceTest::TearDown();
    }

    CanvasHandle canvas() const { return drawView->getCanvas(); }
    int activeLayer() const { return ZPD_Layer_GetActive(canvas()); }
    DRAWING_TEXT_FORMAT format(int layer) const { return ZPD_LayerText_GetDrawingTextFormat(canvas(), layer); }
    std::string text(int layer) const {
        const int n = ZPD_LayerText_GetText(canvas(), layer, nullptr, 0);
        std::vector<char> buffer(static_cast<size_t>(n > 0 ? n : 0) + 1);
        ZPD_LayerText_GetText(canvas(), layer, buffer.data(), n > 0 ? n : 0);
        return buffer.data();
    }

    // The text tool as the tool palette chooses it: the bar, then the mode.
    void chooseTextTool() {
        post("notificationBarTextAppear");
        post("notificationStateText");
    }
    static void post(const char* name, pel2d::CCObject* object = nullptr) {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
    }

    TextBar* textBar() const { return main->getTextBar(); }
    // What the user types into the text bar's edit box, as its back end reports it.
    void type(const std::string& text) {
        auto* box = static_cast<pel2d::extension::CCEditBox*>(textBar()->getChildByTag(TextBar::kTagEditBox));
        box->setText(text.c_str());
        textBar()->editBoxTextChanged(box, text);
    }
    // A click at a window point (GL coordinates, origin at the bottom left).
    void click(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }
    // A press on the canvas that places the caret, then the typed text: a new text layer.
    int newTextLayer(float x, float y, const std::string& text) {
        click(x, y);
        type(text);
        return activeLayer();
    }
    // The canvas refreshed and the whole scene drawn.
    void render() {
        ZPD_WaitRefreshed2(canvas());
        draw();
    }

    MainView* main = nullptr;
    DrawView* drawView = nullptr;
};

}  // namespace workspace_test

#endif
