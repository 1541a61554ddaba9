// Unsaved changes in the real window: after any change of the drawing (text, a paste, an import, a
// layer added, deleted, cleared, made fainter, hidden or moved, the background, a shape from the
// plug-in, an undo or a redo) New asks "Do you want to save?"; a save, New and Open leave nothing
// to ask about; continuing from a replay's Edit does.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "CCEditBox.h"
#include "CCEditBoxImplQt.h"
#include "CIEAGLView.h"
#include "CITableView.h"
#include "CITableViewCell.h"
#include "DrawView.h"
#include "EditBoxImplQt.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "PlatformHelpers.h"
#include "TextBar.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCPoint;
using pelorin_test::PelorinHarness;
namespace fs = std::filesystem;

namespace {

// The shape plug-in's name, which its tool is chosen by.
constexpr const char* kShapeTool = "DrawGraphic";

class UnsavedChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        midY = static_cast<float>(harness.viewHeight()) / 2;
        picture = harness.root() / "picture.png";
        ASSERT_TRUE(pelorin_test::WritePng(picture.string(), std::vector<unsigned char>(40 * 30 * 4, 160), 40, 30));
        QFile::remove(AppController::clipboardFilePath());
    }
    void TearDown() override {
        QFile::remove(AppController::clipboardFilePath());
        harness.stop();
    }

    AppController& controller() { return harness.controller(); }
    DrawView* draw() { return harness.drawView(); }
    CanvasHandle canvas() { return draw()->getCanvas(); }

    // Engine work done as the shell does it (FrameChecks.h), then two frames to show it.
    template <class F>
    void gl(F f) {
        pelorin_test::gl(f);
        harness.pumpFrames(2);
    }

    void saveAs(const fs::path& path) {
        controller().saveAsButtonPressed();
        ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel("SavePanel"), path));
        QCoreApplication::processEvents();
    }

    // Ctrl+N: the question that opens, or null when the new drawing came without one (the
    // shortcut is handled, and its question opened, before the key's click returns).
    QMessageBox* askedOnNew() {
        harness.key(Qt::Key_N, Qt::ControlModifier);
        harness.pumpFrames(1);
        return harness.sheet();
    }
    void answer(QMessageBox* question, const char* button) {
        ASSERT_TRUE(PelorinHarness::answer(question, button));
        harness.waitUntil([&] { return harness.sheet() == nullptr; });
    }

    QLineEdit* textField() {
        auto* box = static_cast<pel2d::extension::CCEditBox*>(
            harness.mainView()->getTextBar()->getChildByTag(TextBar::kTagEditBox));
        return static_cast<pel2d::extension::CCEditBoxImplQt*>(box->getEditBoxImpl())->controller()->textField();
    }

    // The layer panel's row of the active layer.
    CITableViewCell* activeRow() {
        harness.pumpFrames(2);
        CITableView* table = harness.mainView()->getLayerPanel()->getTable();
        const int row = ZPD_Layer_GetCount(canvas()) - 1 - ZPD_Layer_GetOrder(canvas(), ZPD_Layer_GetActive(canvas()));
        return dynamic_cast<CITableViewCell*>(table->cellAtIndex(static_cast<unsigned>(row)));
    }

    // The shape tool chosen as its palette button does, its rectangle dragged over the canvas.
    void dragRectangle() {
        gl([&] {
            pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
                "notificationStatePlugin", pel2d::CCString::create(kShapeTool));
        });
        QWidget* tool = nullptr;
        harness.waitUntil([&] {
            tool = harness.view().findChild<QWidget*>(QStringLiteral("DrawGraphicMainView"));
            return tool != nullptr && tool->isVisible();
        });
        ASSERT_NE(tool, nullptr) << "the shape tool's view never came over the canvas";
        auto* rectangle = tool->findChild<QPushButton*>(QStringLiteral("DrawGraphicToolButton52"));
        ASSERT_NE(rectangle, nullptr);
        QTest::mouseClick(rectangle, Qt::LeftButton);
        QWidget& view = harness.view();
        QWindow* window = view.window()->windowHandle();
        auto at = [&](float x, float y) { return view.mapTo(view.window(), QPoint(int(x), view.height() - int(y))); };
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(400, midY + 60));
        for (int i = 1; i <= 6; ++i) QTest::mouseMove(window, at(400 + 25 * i, midY + 60 - 20 * i));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(550, midY - 60));
        harness.pumpFrames(2);
    }

    PelorinHarness harness;
    float midY = 0;
    fs::path picture;
};

}  // namespace

TEST_F(UnsavedChanges, AfterEveryChangeOfTheDrawingNewAsksFirst) {
    const fs::path saved = harness.documentsFolder() / "kept.qvdb";
    saveAs(saved);
    ASSERT_EQ(draw()->getSaveFilePath(), saved.string());

    struct Case {
        const char* what;
        std::function<void()> prepare;  // before the save that the change follows
        std::function<void()> change;
    };
    const Case cases[] = {
        {"text typed", nullptr,
         [&] {
             controller().textButtonPressed();
             harness.press(CCPoint(300, midY));
             harness.release(CCPoint(300, midY));
             harness.pumpFrames(1);
             QTest::keyClicks(textField(), "abc");
             controller().brushButtonPressed();
         }},
        {"a paste",
         [&] {
             ASSERT_TRUE(QFile::copy(QString::fromStdString(picture.string()), AppController::clipboardFilePath()));
         },
         [&] { controller().paste(); }},
        {"an image imported", nullptr,
         [&] { ASSERT_TRUE(controller().openFile(QString::fromStdString(picture.string()))); }},
        {"a layer added", nullptr, [&] { gl([&] { draw()->addLayer(); }); }},
        {"a layer deleted", nullptr, [&] { gl([&] { draw()->deleteLayer(); }); }},
        {"a layer cleared", nullptr, [&] { gl([&] { draw()->clearLayer(); }); }},
        {"an opacity", nullptr, [&] { gl([&] { draw()->LayerPos_SetAlpha(100, true); }); }},
        {"a layer hidden", nullptr,
         [&] {
             CITableViewCell* row = activeRow();
             ASSERT_NE(row, nullptr);
             gl([&] { draw()->onLayerVisible(row->getChildByTag(456), 0); });
         }},
        {"a layer moved down", nullptr, [&] { gl([&] { draw()->tableCellMoved(0, 1); }); }},
        {"the background", nullptr, [&] { gl([&] { harness.delegate().importBackgroundImage(picture.c_str()); }); }},
        {"a shape", [&] { gl([&] { draw()->addLayer(); }); }, [&] { dragRectangle(); }},
        {"an undo", nullptr, [&] { harness.key(Qt::Key_Z, Qt::ControlModifier); }},
        {"a redo", nullptr, [&] { harness.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        // saved over the document: nothing to ask about
        harness.key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(harness.sheet(), nullptr);
        ASSERT_FALSE(draw()->doesNeedSave());
        const int changes = ZPD_GetChangeCount(canvas());
        c.change();
        ASSERT_NE(ZPD_GetChangeCount(canvas()), changes) << "the step changed nothing";
        QMessageBox* question = askedOnNew();
        ASSERT_NE(question, nullptr) << "a new drawing without asking";
        EXPECT_EQ(question->informativeText(), "Do you want to save?");
        answer(question, "Cancel");
        EXPECT_EQ(draw()->getSaveFilePath(), saved.string());
    }

    // the drawing let go: the new one has nothing to ask about, nor the drawing opened again
    answer(askedOnNew(), "Don't save");
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(askedOnNew(), nullptr);
    ASSERT_TRUE(controller().openFile(QString::fromStdString(saved.string())));
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(askedOnNew(), nullptr);
}

TEST_F(UnsavedChanges, ADrawingContinuedFromAReplaysEditIsAChangeToAskAbout) {
    harness.drag(CCPoint(300, midY), CCPoint(500, midY));
    const fs::path saved = harness.documentsFolder() / "replayed.qvdb";
    saveAs(saved);
    ASSERT_FALSE(draw()->doesNeedSave());

    // the replay's state handed over as its Edit does, here the saved drawing's
    const fs::path state = harness.root() / "state.qvdb";
    fs::copy_file(saved, state);
    ZP_RECT view = {-1024, -1024, 2048, 2048};
    gl([&] { draw()->playEdit(state.c_str(), &view); });
    ASSERT_TRUE(harness.waitUntil([&] { return !fs::exists(state); })) << "the state was never opened";

    QMessageBox* question = askedOnNew();
    ASSERT_NE(question, nullptr) << "a new drawing without asking";
    EXPECT_EQ(question->informativeText(), "Do you want to save?");
    answer(question, "Cancel");
}
