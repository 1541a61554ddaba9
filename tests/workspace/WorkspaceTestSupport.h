// Shared set-up of the headless workspace tests: the workspace layer with its canvas view, bars and
// panels in a 1024 x 768 window over an off-screen target on the headless GL context, a fresh
// working document in a private folder, the shell's bridge functions recorded, and helpers that
// act as the tool palette, the text bar's edit box and the user's pointer do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DrawView.h"
#include "ImageFiles.h"
#include "MainView.h"
#include "PlatformHelpers.h"
#include "ShellBridge.h"
#include "TempDir.h"
#include "TextBar.h"
#include "WidgetTestSupport.h"
#include "WorkspacePlatform.h"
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

class WorkspaceTest : public pel2d_test::WidgetTest {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override {
        WidgetTest::SetUp();
        target.reset();
        target.reset(new pelorin_test::OffscreenTarget(kWidth, kHeight));
        ASSERT_TRUE(target->complete());
        resizeWindow(kWidth, kHeight);
        director->setProjection(pel2d::kCCDirectorProjection2D);
        provideMissingImages();
        setUserFolder(folder.path().string());
        dialogs() = DialogRecord();
        KSSetResourceDirectory(PELORIN_RESOURCE_DIR);
        ShellHandlers shell;
        shell.setPelorState = [this](const char* name) { modeNames.push_back(name); };
        previousShell = setShellHandlers(shell);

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
        setShellHandlers(previousShell);
        WidgetTest::TearDown();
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
    // A copy of the working document as a save makes it, once the library has written what is
    // pending (its store writes on a thread of its own; a read of the stored strokes waits for it).
    void saveCopy(const std::string& destination) {
        int w = 0;
        int h = 0;
        ZPD_Layer_CopyToImageBuf(canvas(), activeLayer(), nullptr, &w, &h);
        std::string error;
        ASSERT_TRUE(CopyDocumentFile(drawView->getTempFilePath(), destination, &error)) << error;
    }
    // The canvas refreshed and the whole scene drawn into the target.
    void render() {
        ZPD_WaitRefreshed2(canvas());
        draw();
    }

    // Images of the text controls a build may not have made yet stand in as plain grey ones of
    // their size, in a folder searched after the resources.
    void provideMissingImages() {
        const struct {
            const char* name;
            int w;
            int h;
        } images[] = {{"tool_text.png", 30, 30},
                      {"text_editbox.png", 230, 30},
                      {"text_spacing.png", 2, 30},
                      {"text_font.png", 30, 30},
                      {"text_left.png", 30, 30},
                      {"text_left1.png", 30, 30},
                      {"text_center.png", 30, 30},
                      {"text_center1.png", 30, 30},
                      {"text_right.png", 30, 30},
                      {"text_right1.png", 30, 30},
                      {"text_fontColor.png", 30, 30},
                      {"text_edgeColor.png", 30, 30},
                      {"text_edge.png", 30, 30},
                      {"text_bPath.png", 30, 30},
                      {"text_relief1.png", 30, 30},
                      {"text_relief2.png", 30, 30},
                      {"text_bPathBG.png", 226, 267},
                      {"text_hspacing.png", 246, 2},
                      {"text_combox.png", 20, 20},
                      {"text_combox1.png", 20, 20},
                      {"text_switch_mask.png", 50, 22},
                      {"text_switch_left.png", 39, 22},
                      {"text_switch_right.png", 39, 22},
                      {"text_switch_thumb.png", 22, 22},
                      {"property_sliderTrack.png", 100, 6},
                      {"property_sliderThumb.png", 16, 16}};
        std::vector<std::pair<std::string, std::pair<int, int>>> wanted;
        for (const auto& image : images) wanted.push_back({image.name, {image.w, image.h}});
        for (int tag = 1; tag <= 15; ++tag) {
            wanted.push_back({"text_bPathType" + std::to_string(tag) + ".png", {74, 51}});
        }
        bool added = false;
        for (const auto& image : wanted) {
            if (std::filesystem::exists(std::string(PELORIN_RESOURCE_DIR) + "/" + image.first)) continue;
            const int w = image.second.first;
            const int h = image.second.second;
            std::vector<uint8_t> grey(static_cast<size_t>(w) * h * 4, 160);
            ASSERT_TRUE(pelorin_test::WritePng(standIns.file(image.first), grey, w, h));
            added = true;
        }
        if (added) {
            std::vector<std::string> paths = pel2d::CCFileUtils::sharedFileUtils()->getSearchPaths();
            paths.push_back(standIns.path().string() + "/");
            pel2d::CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
        }
    }

    pelorin_test::TempDir standIns;
    pelorin_test::TempDir folder;
    MainView* main = nullptr;
    DrawView* drawView = nullptr;
    std::vector<std::string> modeNames;

private:
    ShellHandlers previousShell;
};

}  // namespace workspace_test
