// The tool palette without plug-ins: its column of buttons at the places and with the tooltips
// a 40 x 460 palette gives them, what each tool posts, one highlight at a time, a release off the
// button that still selects, and the selections from code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ToolPanel.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using workspace_test::WorkspaceTest;

namespace {

// A log comparison can only notice names listed here: a tool that posts an unlisted name leaves no
// trace in the log, so a new notification has to be added before a test can expect it or rule it
// out.
const char* const kNames[] = {
    "notificationBarZoomAppear",       "notificationStateCanvasZoom",
    "notificationBarImageAppear",      "notificationStateImage",
    "notificationBarTextAppear",       "notificationStateText",
    "notificationStatePickColor",      "notificationBarEraserAppear",
    "notificationStateEraser",         "notificationBarBrushAppear",
    "notificationStateDraw",           "notificationBarTransformAppear",
    "notificationStateTransformLayer", "notificationBarLayerPosAppear",
    "notificationStateLayerPos",       "notificationPlay",
    "notificationBarPlayAppear",       "notificationStateLayerPlay",
    "notificationStateLayerZoom",
};

// One observer per name, appending the name to a shared list.
class NamedObserver : public CCObject {
public:
    // Keeps both pointers without copying. The name is read again on every post and in the
    // destructor, so it must outlive the observer, as the literals of kNames do.
    NamedObserver(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(this, notificationSelector(NamedObserver::record),
                                                                      name, nullptr);
    }
    // Unregisters under the same name, so that the centre is not left calling an observer that has
    // been destroyed.
    ~NamedObserver() override { CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, m_name); }
    void record(CCObject*) { m_log->push_back(m_name); }

private:
    const char* m_name;
    std::vector<std::string>* m_log;
};

// Builds a palette on a bare layer and logs what it posts. All observers write to one list, so the
// log shows the order between different names and not just how often each was posted.
class ToolPanelTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // Registered before the palette exists, so posts made while it is being built land in the
        // log too; the tests that compare the log clear it first.
        for (const char* name : kNames) observers.emplace_back(new NamedObserver(name, &log));
        // as the workspace builds it
        workspace = CCLayer::create();
        scene->addChild(workspace);
        palette = ToolPanel::create();
        palette->setTag(103);
        palette->setParentLayer(workspace);
        palette->setPosition(CCPoint(10, 129));
        // The expected positions depend on this size: the buttons' x of 20, for instance, is half
        // the width of 40.
        palette->setContentSize(CCSize(40, 460));
        palette->setParentLayer(workspace);
    }
    // The observers' destructors still call the notification centre, so they have to run before
    // the base class takes its fixture down.
    void TearDown() override {
        observers.clear();
        WorkspaceTest::TearDown();
    }

    // Listed from the bottom of the column to the top, without plug-in buttons. highlighted()
    // keeps this order.
    std::vector<CCControlButton*> tools() const {
        return {palette->getCanvasZoomButton(), palette->getImageButton(),  palette->getTextButton(),
                palette->getPickColorButton(),  palette->getEraserButton(), palette->getBrushButton(),
                palette->getTransformButton(),  palette->getMoveButton()};
    }
    // Returns the lit buttons rather than a yes or no, so comparing with a one-element list checks
    // both that the right button is lit and that no other one is.
    std::vector<CCControlButton*> highlighted() const {
        std::vector<CCControlButton*> out;
        for (CCControlButton* button : tools()) {
            if (button->isHighlighted()) out.push_back(button);
        }
        return out;
    }
    // Presses and releases at the same point, taken once before the press, so a button that moved
    // or changed size when pressed would not shift the release.
    void click(CCControlButton* button) {
        const CCPoint at = centreOf(button);
        touchDown(at.x, at.y);
        touchUp(at.x, at.y);
    }

    CCLayer* workspace = nullptr;
    ToolPanel* palette = nullptr;
    std::vector<std::unique_ptr<NamedObserver>> observers;
    std::vector<std::string> log;
};

// Neighbouring buttons are 49.5 apart, which leaves 19.5 between buttons 30 high. Only the step
// from text to pick colour is wider, 206.5 - 135.5 = 71, and the separator sits in its middle:
// (135.5 + 206.5) / 2 = 171.
TEST_F(ToolPanelTest, LaysOutEightToolsAndTheSeparatorWithTheirTooltips) {
    EXPECT_EQ(palette->getClassName(), "ToolPanel");
    const struct {
        CCControlButton* button;
        float y;
        const char* tip;
    } column[] = {
        {palette->getCanvasZoomButton(), 36.5f, "Zoom & Pan"},
        {palette->getImageButton(), 86, "Effect"},
        {palette->getTextButton(), 135.5f, "Text"},
        {palette->getPickColorButton(), 206.5f, "Pick Color"},
        {palette->getEraserButton(), 256, "Eraser"},
        {palette->getBrushButton(), 305.5f, "Brush Painting"},
        {palette->getTransformButton(), 355, "Transform layer"},
        {palette->getMoveButton(), 404.5f, "Move layer"},
    };
    std::vector<std::string> tips;
    // The bridge's entries are reduced to their texts, so the count below proves that each tooltip
    // is registered exactly once, but not which button it belongs to.
    for (const auto& entry : bridge.toolTips) tips.push_back(entry.second.text);
    for (const auto& item : column) {
        SCOPED_TRACE(item.tip);
        // An assertion that stops the test, because the lines after it dereference the button.
        ASSERT_NE(item.button, nullptr);
        EXPECT_FLOAT_EQ(item.button->getPositionX(), 20);
        EXPECT_FLOAT_EQ(item.button->getPositionY(), item.y);
        EXPECT_FLOAT_EQ(item.button->getPreferredSize().width, 30);
        EXPECT_FLOAT_EQ(item.button->getPreferredSize().height, 30);
        EXPECT_EQ(item.button->getTouchPriority(), -10);
        EXPECT_EQ(std::count(tips.begin(), tips.end(), item.tip), 1);
    }
    EXPECT_FLOAT_EQ(palette->getSeparator()->getPositionY(), 171);
    EXPECT_FLOAT_EQ(palette->getSeparator()->boundingBox().size.width, 30);
    EXPECT_FLOAT_EQ(palette->getSeparator()->boundingBox().size.height, 2);
    // the move button's top edge lies 17.5 below the 23-point title bar
    EXPECT_FLOAT_EQ(460 - 23 - (404.5f + 15), 17.5f);
    EXPECT_EQ(palette->getPluginButton(0), nullptr);
    EXPECT_TRUE(highlighted().empty()) << "no tool is highlighted before the first choice";
}

// The whole list of posts is compared, so order and repeats count: the image tool is expected to
// post its bar name both before and after its mode. Each click follows one on another tool, so the
// single highlight also shows that the previous tool lost its own.
TEST_F(ToolPanelTest, EachToolPostsItsBarThenItsModeAndStaysTheOnlyHighlight) {
    const struct {
        CCControlButton* button;
        std::vector<std::string> posts;
    } tools[] = {
        {palette->getCanvasZoomButton(), {"notificationBarZoomAppear", "notificationStateCanvasZoom"}},
        {palette->getImageButton(),
         {"notificationBarImageAppear", "notificationStateImage", "notificationBarImageAppear"}},
        {palette->getTextButton(), {"notificationBarTextAppear", "notificationStateText"}},
        {palette->getPickColorButton(), {"notificationStatePickColor"}},
        {palette->getEraserButton(), {"notificationBarEraserAppear", "notificationStateEraser"}},
        {palette->getBrushButton(), {"notificationBarBrushAppear", "notificationStateDraw"}},
        {palette->getTransformButton(), {"notificationBarTransformAppear", "notificationStateTransformLayer"}},
        {palette->getMoveButton(), {"notificationBarLayerPosAppear", "notificationStateLayerPos"}},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.posts.back());
        // Drops what the previous tool posted, so the comparison covers this click alone.
        log.clear();
        click(tool.button);
        EXPECT_EQ(log, tool.posts);
        EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{tool.button});
    }

    // pressing the brush, dragging off it and releasing elsewhere still selects the brush
    log.clear();
    // The loop ended on the move button, so the brush has to gain the highlight here and cannot
    // merely have kept it.
    const CCPoint brush = centreOf(palette->getBrushButton());
    touchDown(brush.x, brush.y);
    // 200 points is five times the palette's width, so the release falls well outside the button
    // and the palette.
    touchDrag(brush.x + 200, brush.y);
    touchUp(brush.x + 200, brush.y);
    EXPECT_EQ(log, (std::vector<std::string>{"notificationBarBrushAppear", "notificationStateDraw"}));
    EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{palette->getBrushButton()});
}

// Calls the tool methods directly, without touches. Each entry picks a different button from the
// one before, so a call that failed to move the highlight would be caught.
TEST_F(ToolPanelTest, SelectionsFromCodeActAsThePressAndPlayTouchesNoButton) {
    // A local copy of the pointer that the lambdas can capture by value; the fixture's member
    // could only be reached by capturing this.
    ToolPanel* panel = palette;
    const struct {
        std::function<void()> select;
        CCControlButton* button;
        const char* mode;
    } entries[] = {
        {[panel] { panel->toolBrush(); }, palette->getBrushButton(), "notificationStateDraw"},
        {[panel] { panel->toolEraser(); }, palette->getEraserButton(), "notificationStateEraser"},
        {[panel] { panel->toolText(); }, palette->getTextButton(), "notificationStateText"},
        {[panel] { panel->toolImage(); }, palette->getImageButton(), "notificationStateImage"},
        {[panel] { panel->toolPickColor(); }, palette->getPickColorButton(), "notificationStatePickColor"},
        {[panel] { panel->toolCanvasZoom(); }, palette->getCanvasZoomButton(), "notificationStateCanvasZoom"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.mode);
        log.clear();
        entry.select();
        // Only asks that the mode is among the posts; the exact sequence for each button is pinned
        // by the click test.
        EXPECT_NE(std::find(log.begin(), log.end(), entry.mode), log.end());
        EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{entry.button});
    }
    log.clear();
    palette->toolPlay();
    EXPECT_EQ(
        log, (std::vector<std::string>{"notificationPlay", "notificationBarPlayAppear", "notificationStateLayerPlay"}));
    // The canvas zoom button was the last one selected in the loop, so finding it still lit shows
    // that play neither took nor cleared the highlight.
    EXPECT_EQ(highlighted(), std::vector<CCControlButton*>{palette->getCanvasZoomButton()});
    log.clear();
    // Called without a sender, and expected to post its mode alone, with no bar name before it.
    palette->onLayerZoom(nullptr, 0);
    EXPECT_EQ(log, std::vector<std::string>{"notificationStateLayerZoom"});
}

}  // namespace
