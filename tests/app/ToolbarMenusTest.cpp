// The window's toolbar and menus: the five groups with their buttons (identifiers, labels,
// tooltips, images and the action each one sends), the panel buttons following the panels, a
// replay from the toolbar disabling the toolbar and the menus until it ends, the toolbar's
// arrangement kept for the next launch, and the shortcuts as a user types them.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include <set>

#include "AppController.h"
#include "AppDelegate.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "ShellBridge.h"
#include "support/CCNotificationCenter.h"

using pel2d::CCPoint;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;

namespace {

// Drives the running application through its toolbar and menus and checks the result in the
// delegate, the action states, the canvas and the window's pixels. Each test has its own fixture
// object, so the harness is started before the test body and stopped after it. Buttons and menu
// items are looked up by object name or by visible text, so a renamed identifier or label shows up
// as a null pointer. Toolbar clicks and posted notifications are checked directly after the call,
// while strokes, undo and redo are polled for, because they show only once the window has drawn
// them.
class ToolbarMenus : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still run TearDown, so stop() also
    // follows a start that did not reach Running.
    void SetUp() override { ASSERT_EQ(harness.start(), AppController::StartStatus::Running); }
    void TearDown() override { harness.stop(); }

    AppController& controller() { return harness.controller(); }
    QAction* segment(const char* identifier) { return controller().toolBar()->findChild<QAction*>(identifier); }
    // The button's object name is its action's identifier plus " Button", for instance "undo Item
    // Identifier Button". findChild searches all descendants, which is needed because the buttons
    // sit inside the group widgets and not directly in the toolbar. The result is null when there
    // is no such button.
    QToolButton* button(const char* identifier) {
        return controller().toolBar()->findChild<QToolButton*>(QString(identifier) + " Button");
    }
    // Looks only at the menu's own entries, not into submenus, and returns the first match or
    // null.
    QAction* menuItem(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            // text() returns a copy, so removing the mnemonic marks leaves the action itself
            // unchanged: "&New" is compared as "New".
            if (action->text().remove('&') == text) return action;
        }
        return nullptr;
    }
    // Every item a replay from the toolbar disables (Quit stays).
    std::vector<QAction*> replayDisabledItems() {
        std::vector<QAction*> items;
        for (QMenu* menu : {controller().fileMenu(), controller().editMenu(), controller().toolMenu()}) {
            for (QAction* action : menu->actions()) {
                // Quit is recognised by its object name, since its visible text is "Quit Pelorin".
                if (!action->isSeparator() && action->objectName() != "Quit") items.push_back(action);
            }
        }
        // These four are fetched one by one because only the File, Edit and Tool menus are walked
        // above. The View menu's Full Screen item is therefore not part of the list.
        for (QAction* action : {controller().canvasZoomMenuItem(), controller().colorPanelMenuItem(),
                                controller().toolPanelMenuItem(), controller().layerPanelMenuItem()}) {
            items.push_back(action);
        }
        return items;
    }

    PelorinHarness harness;
};

// The order matters: the button table in the first test picks its group by index, with 0 for the
// file buttons and 4 for the panel buttons.
const char* const kGroups[] = {"File Operation Item Identifier", "Import Export Item Identifier",
                               "Undo Redo Item Identifier", "Play Item Identifier", "Panels Show Item Identifier"};

}  // namespace

TEST_F(ToolbarMenus, TheToolbarHoldsTheFiveGroupsInOrderWithTheirButtons) {
    QStringList order;
    // The spaces and separators are actions of the toolbar too, so the comparison also fixes what
    // lies between the groups.
    for (QAction* item : controller().toolBar()->actions()) order << item->objectName();
    EXPECT_EQ(order, QStringList({"File Operation Item Identifier", "Space Item Identifier",
                                  "Separator Item Identifier", "Import Export Item Identifier", "Space Item Identifier",
                                  "Separator Item Identifier", "Undo Redo Item Identifier", "Space Item Identifier",
                                  "Separator Item Identifier", "Play Item Identifier", "Flexible Space Item Identifier",
                                  "Separator Item Identifier", "Panels Show Item Identifier"}));

    struct Expected {
        const char* group;
        // Counted through all the groups without restarting, so the tag equals the row's index in
        // this table. The checks on the panel buttons below rely on the last four rows being 8 to
        // 11.
        int tag;
        const char* identifier;
        const char* label;
        const char* tooltip;
        const char* image;
    } segments[] = {
        {kGroups[0], 0, "New Document Item Identifier", "New", "New", "toolbar_new.png"},
        {kGroups[0], 1, "Open Document Item Identifier", "Open", "Open", "toolbar_open.png"},
        {kGroups[0], 2, "Save Document Item Identifier", "Save", "Save", "toobar_save.png"},
        {kGroups[1], 3, "Import Export Item Identifier", "Import", "Import Image", "toolbar_import.png"},
        {kGroups[1], 4, "Export Document Item Identifier", "Export", "Export Image", "toolbar_export.png"},
        {kGroups[2], 5, "undo Item Identifier", "Undo", "Undo", "toolbar_undo.png"},
        {kGroups[2], 6, "Redo Item Identifier", "Redo", "Redo", "toolbar_redo.png"},
        {kGroups[3], 7, "Play Item Identifier", "Playback", "Playback", "toolbar_play.png"},
        {kGroups[4], 8, "Tool Panel Item Identifier", "Tool", "Tool", "toolbar_tool.png"},
        {kGroups[4], 9, "Color Panel Item Identifier", "Color", "Color", "toolbar_color.png"},
        {kGroups[4], 10, "Layer Panel Item Identifier", "Layer", "Layer", "toolbar_layer.png"},
        {kGroups[4], 11, "Property Panel Item Identifier", "Property", "Property", "toolbar_property.png"},
    };
    // Collects the actions seen so far; insert() reports false for a pointer already present,
    // which exposes two buttons sharing one action.
    std::set<QAction*> actions;
    for (const Expected& e : segments) {
        SCOPED_TRACE(e.identifier);
        QToolButton* b = button(e.identifier);
        // Must be an ASSERT, as the lines below dereference the button; the same goes for its
        // action.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), controller().toolbarGroup(e.group));
        QAction* action = b->defaultAction();
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(actions.insert(action).second) << "one action per button";
        EXPECT_EQ(action->objectName(), e.identifier);
        EXPECT_EQ(action->data().toInt(), e.tag);
        EXPECT_EQ(action->text(), e.label);
        EXPECT_EQ(action->iconText(), e.label);
        // Qt derives a tooltip from the text when none is set, so Import and Export, whose
        // tooltips differ from their labels, are the rows that need one of their own.
        EXPECT_EQ(action->toolTip(), e.tooltip);
        EXPECT_EQ(action->property("image").toString(), e.image);
        EXPECT_FALSE(action->icon().isNull()) << "the image ships";
        // Playback with tag 7 must not be checkable, Tool with tag 8 must be.
        EXPECT_EQ(action->isCheckable(), e.tag >= 8) << "only the panel buttons stay pressed";
    }
    // Ties the controller's panel index to the table: i = 2 compares the Layer button, row 10,
    // with panelSegment(2).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(button(segments[8 + i].identifier)->defaultAction(), controller().panelSegment(i));
    }
}

TEST_F(ToolbarMenus, EachButtonSendsItsOwnActionAndThePanelButtonsFollowThePanels) {
    // the Layer button hides the shown layer panel and is released; again: shown and pressed
    QToolButton* layer = button("Layer Panel Item Identifier");
    // The clicks below toggle, so their expected results hold only if the panel is shown and its
    // button pressed at the start.
    ASSERT_TRUE(harness.delegate().isLayerPanelShow());
    ASSERT_TRUE(layer->isChecked());
    layer->click();
    EXPECT_FALSE(harness.delegate().isLayerPanelShow());
    EXPECT_FALSE(layer->isChecked());
    EXPECT_FALSE(controller().layerPanelMenuItem()->isChecked());
    layer->click();
    EXPECT_TRUE(harness.delegate().isLayerPanelShow());
    EXPECT_TRUE(layer->isChecked());
    // the Color button acts on the colour panel alone
    button("Color Panel Item Identifier")->click();
    // The panel was shown at launch, so one click hides it; the other two panels must keep their
    // state.
    EXPECT_FALSE(harness.delegate().isColorPanelShow());
    EXPECT_TRUE(harness.delegate().isLayerPanelShow());
    EXPECT_TRUE(harness.delegate().isToolPanelShow());
    // the panel's own close button: the toolbar follows (the closePanel bridge)
    controller().colorPanelMenuItem()->trigger();
    // The menu item brings back the panel hidden by the click above, which gives the closing step
    // below a shown panel to start from.
    EXPECT_TRUE(button("Color Panel Item Identifier")->isChecked());
    // Two calls stand for the close button: the delegate hides the panel, then the bridge reports
    // it closed. The button and the menu item are checked after both.
    harness.delegate().showColorPanel(false);
    closePanel(kShellPanelColor);
    EXPECT_FALSE(button("Color Panel Item Identifier")->isChecked());
    EXPECT_FALSE(controller().colorPanelMenuItem()->isChecked());

    // Undo and Redo buttons: the stroke goes and comes back
    const float y = static_cast<float>(harness.viewHeight()) / 2;
    // The stroke runs from x 300 to 500 at half the view's height, so the pixel probed at x 400 is
    // its middle.
    harness.drag(CCPoint(300, y), CCPoint(500, y));
    // Has to be fatal: if the stroke never appeared, the wait for white after Undo would succeed
    // at once and prove nothing.
    ASSERT_TRUE(harness.waitUntil([&] { return !isWhite(harness.pixel(CCPoint(400, y))); }));
    button("undo Item Identifier")->click();
    EXPECT_TRUE(harness.waitUntil([&] { return isWhite(harness.pixel(CCPoint(400, y))); }));
    button("Redo Item Identifier")->click();
    EXPECT_TRUE(harness.waitUntil([&] { return !isWhite(harness.pixel(CCPoint(400, y))); }));
}

TEST_F(ToolbarMenus, AReplayFromTheToolbarDisablesEveryGroupAndMenuItemUntilItEnds) {
    // Gathered once, so the same actions are compared before, during and after the replay.
    const std::vector<QAction*> items = replayDisabledItems();
    // Keeps the loops below from passing on an empty or badly shortened list.
    ASSERT_GE(items.size(), 20u);
    // An item already disabled here would make the check during the replay meaningless.
    for (QAction* item : items) ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();

    // something unsaved, so that New would ask
    const float y = static_cast<float>(harness.viewHeight()) / 2;
    harness.drag(CCPoint(300, y), CCPoint(500, y));
    ASSERT_TRUE(harness.drawView()->doesNeedSave());

    // started from the tool menu (the tool palette's way): everything stays enabled
    menuItem(controller().toolMenu(), "Playback")->trigger();
    for (QAction* item : items) EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    // Ends the replay started from the menu, so that the toolbar button begins one of its own.
    pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayExit");
    button("Play Item Identifier")->click();
    // Shows that a replay is really running before the disabled states are checked.
    ASSERT_NE(harness.mainView()->getPlayView(), nullptr);
    // The group is a widget, and Qt disables the children of a disabled widget, so this covers the
    // buttons inside it.
    for (const char* group : kGroups) EXPECT_FALSE(controller().toolbarGroup(group)->isEnabled()) << group;
    for (QAction* item : items) EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    // Relies on Quit being the last entry of the File menu; it was left out of the list above.
    EXPECT_TRUE(controller().fileMenu()->actions().back()->isEnabled()) << "quitting stays possible";
    // the disabled shortcuts do nothing: Ctrl+N asks nothing
    harness.key(Qt::Key_N, Qt::ControlModifier);
    // This says something only because the drawing has unsaved changes; with nothing to save, no
    // question would be expected anyway.
    EXPECT_EQ(harness.sheet(), nullptr);

    // Exit ends the replay: all enabled again
    pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayExit");
    EXPECT_EQ(harness.mainView()->getPlayView(), nullptr);
    for (const char* group : kGroups) EXPECT_TRUE(controller().toolbarGroup(group)->isEnabled()) << group;
    for (QAction* item : items) EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
}

TEST_F(ToolbarMenus, TheMenusCarryTheDesktopsShortcuts) {
    struct Item {
        QMenu* menu;
        const char* text;
        QKeySequence keys;
    } items[] = {
        {controller().fileMenu(), "New", QKeySequence("Ctrl+N")},
        {controller().fileMenu(), "Open...", QKeySequence("Ctrl+O")},
        {controller().fileMenu(), "Save", QKeySequence("Ctrl+S")},
        {controller().fileMenu(), "Save As...", QKeySequence("Ctrl+Shift+S")},
        {controller().fileMenu(), "Quit Pelorin", QKeySequence("Ctrl+Q")},
        {controller().editMenu(), "Undo", QKeySequence("Ctrl+Z")},
        {controller().editMenu(), "Redo", QKeySequence("Ctrl+Shift+Z")},
        {controller().editMenu(), "Copy", QKeySequence("Ctrl+C")},
        {controller().editMenu(), "Paste", QKeySequence("Ctrl+V")},
        {controller().editMenu(), "Cancel Selection", QKeySequence("Ctrl+D")},
        {controller().toolMenu(), "Move Canvas Left", QKeySequence(Qt::Key_Left)},
        {controller().toolMenu(), "Move Canvas Right", QKeySequence(Qt::Key_Right)},
        {controller().toolMenu(), "Move Canvas Up", QKeySequence(Qt::Key_Up)},
        {controller().toolMenu(), "Move Canvas Down", QKeySequence(Qt::Key_Down)},
        {controller().viewMenu(), "Full Screen", QKeySequence("F11")},
    };
    for (const Item& item : items) {
        QAction* action = menuItem(item.menu, item.text);
        ASSERT_NE(action, nullptr) << item.text;
        // shortcut() gives an action's primary key sequence, so further sequences on the same
        // action would not be noticed here.
        EXPECT_EQ(action->shortcut(), item.keys) << item.text;
    }
    QStringList titles;
    for (QAction* menu : harness.window().menuBar()->actions()) titles << menu->text().remove('&');
    EXPECT_EQ(titles, QStringList({"File", "Edit", "Tool", "View", "Help"}));
}

TEST_F(ToolbarMenus, TheArrowKeysMoveTheCanvasTenUnitsAndCtrlDCancelsTheSelection) {
    CanvasHandle canvas = harness.drawView()->getCanvas();
    int x0 = 0, y0 = 0, w = 0, h = 0;
    ZPD_GetPos(canvas, &x0, &y0, &w, &h);
    struct Step {
        Qt::Key key;
        int dx, dy;
    } steps[] = {{Qt::Key_Left, 10, 0}, {Qt::Key_Right, -10, 0}, {Qt::Key_Up, 0, 10}, {Qt::Key_Down, 0, -10}};
    for (const Step& step : steps) {
        harness.key(step.key);
        int x = 0, y = 0;
        ZPD_GetPos(canvas, &x, &y, &w, &h);
        EXPECT_EQ(x - x0, step.dx) << step.key;
        EXPECT_EQ(y - y0, step.dy) << step.key;
        // Each step is measured from the one before. From x 100, Left gives 110 and Right gives
        // 100 again, which is -10 against 110 but would be 0 against the start.
        x0 = x;
        y0 = y;
    }

    {
        // The context is held only while the layer is added and is released before the key is
        // sent.
        GLContextScope context;
        // The layer count serves as the insertion position, which puts the mask above the existing
        // layers; a negative result means it was not added.
        ASSERT_GE(ZPD_Layer_Add2(canvas, ZPD_Layer_GetCount(canvas), 3), 0) << "a selection mask";
    }
    // An ID of 0 or more means there is a mask to cancel, a negative one means none; without this
    // the check after Ctrl+D could pass for nothing.
    ASSERT_GE(ZPD_GetSelectionMaskID(canvas), 0);
    harness.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_LT(ZPD_GetSelectionMaskID(canvas), 0);
}

TEST_F(ToolbarMenus, TheToolbarIsWhereTheUserLeftItAtTheNextLaunch) {
    QToolBar* toolbar = controller().toolBar();
    // The starting area must differ from the one chosen below, or finding the toolbar on the left
    // after the restart would not show that it was remembered.
    EXPECT_EQ(harness.window().toolBarArea(toolbar), Qt::TopToolBarArea);
    // For a toolbar the window already manages, addToolBar only moves it.
    harness.window().addToolBar(Qt::LeftToolBarArea, toolbar);
    // The arrangement has to be stored by the time stop() returns, since the next launch follows
    // at once.
    harness.stop();
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    // The toolbar is asked for again because the pointer taken at the top belongs to the first
    // launch.
    EXPECT_EQ(harness.window().toolBarArea(controller().toolBar()), Qt::LeftToolBarArea);
    EXPECT_TRUE(controller().toolBar()->isVisible());
}
