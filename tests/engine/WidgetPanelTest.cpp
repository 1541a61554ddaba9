// The floating panel: its layout, dragging by the title bar within the visible area (and a panel
// that would otherwise be out of reach), showing and hiding by tag with the tracking rectangle
// and tooltips, the title bar's buttons, front order, and what a panel leaves at the shell when
// it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIPanel.h"
#include "WidgetTestSupport.h"
#include "actions/CCActionAppearance.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::rectNear;
using pel2d_test::WidgetTest;

namespace {

class PanelOwner : public CIPanelDelegate {
public:
    void closePanel(CCNode* panel) override { calls.push_back({"close", panel}); }
    void minimizePanel(CCNode* panel) override { calls.push_back({"minimize", panel}); }
    void resizePanel(CCNode* panel) override { calls.push_back({"resize", panel}); }
    void donePanel(CCNode* panel) override { calls.push_back({"done", panel}); }

    struct Call {
        std::string what;
        CCNode* panel;
    };
    std::vector<Call> calls;
};

const int kColourPanelTag = 104;
const int kLayerPanelTag = 105;

// A 1024 x 768 window; a workspace layer over it; panels of 200 x 270.
class WidgetPanelTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        resizeWindow(1024, 768);
        workspace = new CCLayer();  // the test's own reference only, so that a test can end it
        workspace->init();
        scene->addChild(workspace);
    }
    void TearDown() override {
        for (CIPanel* panel : panels) {
            panel->release();
        }
        CC_SAFE_RELEASE(workspace);
        WidgetTest::TearDown();
    }

    // A panel owned by the test, as the workspace owns its panels.
    CIPanel* makePanel(int tag, const char* className, CCPoint position = ccp(100, 100)) {
        CIPanel* panel = new CIPanel();
        panels.push_back(panel);
        panel->setTag(tag);
        panel->setClassName(className);
        panel->setContentSize(CCSizeMake(200, 270));
        panel->setPosition(position.x, position.y);
        panel->setPanelDelegate(&owner);
        return panel;
    }

    // Drags the title bar of a panel at `origin` from the bar's middle by the steps given.
    void dragTitleBar(const CCPoint& origin, const std::vector<CCPoint>& steps) {
        CCPoint at = ccp(origin.x + 100, origin.y + 258);
        touchDown(at.x, at.y);
        for (const CCPoint& step : steps) {
            at = ccpAdd(at, step);
            touchDrag(at.x, at.y);
        }
        touchUp(at.x, at.y);
    }

    CCLayer* workspace = nullptr;
    std::vector<CIPanel*> panels;
    PanelOwner owner;
};

CCRect boxOf(CCNode* node) { return node->boundingBox(); }

}  // namespace

TEST_F(WidgetPanelTest, DefaultStyleLaysOutTitleBarFrameContentAndButtons) {
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel");
    CIPanelBar* bar = panel->getPanelBar();
    EXPECT_TRUE(bar->getPosition().equals(ccp(0, 247)));
    EXPECT_TRUE(bar->getContentSize().equals(CCSizeMake(200, 23)));
    EXPECT_EQ(panel->getPanelBarHeight(), 23);

    CCScale9Sprite* content = panel->getContentSprite();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(rectNear(boxOf(content), CCRectMake(0, 0, 200, 270)));
    EXPECT_EQ(content->getColor().r, 199);
    CCScale9Sprite* frame = nullptr;
    for (unsigned int i = 0; i < panel->getChildrenCount(); ++i) {
        CCNode* child = static_cast<CCNode*>(panel->getChildren()->objectAtIndex(i));
        if (child->getZOrder() == -10) {
            frame = dynamic_cast<CCScale9Sprite*>(child);
        }
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(rectNear(boxOf(frame), CCRectMake(-77, -77, 354, 424)));

    EXPECT_TRUE(rectNear(boxOf(bar->getCloseButton()), CCRectMake(10.75f - 5.75f, 11.5f - 5.75f, 11.5f, 11.5f)));
    EXPECT_TRUE(rectNear(boxOf(bar->getDoneButton()), CCRectMake(194.25f - 5.75f, 0, 11.5f, 11.5f)));
}

TEST_F(WidgetPanelTest, AStyleWithoutALookBuildsNoTitleBarLook) {
    CIPanel* panel = new CIPanel();
    panels.push_back(panel);
    panel->setStyle(2);
    panel->setContentSize(CCSizeMake(200, 270));
    panel->setTitle("Nothing");
    EXPECT_EQ(panel->getPanelBarHeight(), 0);
    EXPECT_EQ(panel->getContentSprite(), nullptr);
    EXPECT_EQ(panel->getPanelBar()->getTitleLabel(), nullptr);
    EXPECT_EQ(panel->getPanelBar()->getCloseButton(), nullptr);
    EXPECT_EQ(panel->getChildrenCount(), 1u);  // the title bar alone
}

TEST_F(WidgetPanelTest, DraggedByItsTitleBarWithinTheVisibleAreaBelowTheBars) {
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel");
    panel->setParentLayer(workspace);
    bridge.clear();

    dragTitleBar(ccp(100, 100), {ccp(20, 10), ccp(30, 20)});
    EXPECT_TRUE(panel->getPosition().equals(ccp(150, 130)));
    EXPECT_TRUE(bridge.areas["ColorPanel"].equals(CCRectMake(150, 130, 200, 270)));

    // to the far corner of the area: origins up to (824, 448) are allowed, edges included
    dragTitleBar(ccp(150, 130), {ccp(674, 318)});
    EXPECT_TRUE(panel->getPosition().equals(ccp(824, 448)));

    // a step past the edge is dropped with its distance; coming back moves by the new steps
    dragTitleBar(ccp(824, 448), {ccp(6, 0), ccp(-30, 0)});
    EXPECT_TRUE(panel->getPosition().equals(ccp(794, 448)));
    dragTitleBar(ccp(794, 448), {ccp(0, 1)});
    EXPECT_TRUE(panel->getPosition().equals(ccp(794, 448))) << "above the area, under the property bars";
}

TEST_F(WidgetPanelTest, APanelTallerThanTheVisibleAreaKeepsItsTitleBarWithinReach) {
    resizeWindow(320, 240);  // 190 points below the property bars: the panel does not fit
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel", ccp(50, -80));
    panel->setParentLayer(workspace);

    CCPoint origin = panel->getPosition();
    const std::vector<CCPoint> drags = {ccp(30, 20), ccp(500, -300), ccp(-700, 900), ccp(40, -10)};
    for (const CCPoint& step : drags) {
        dragTitleBar(origin, {step});
        origin = panel->getPosition();
        CCRect bar = CCRectMake(origin.x, origin.y + 247, 200, 23);
        EXPECT_GE(bar.getMinX(), 0);
        EXPECT_LE(bar.getMaxX(), 320);
        EXPECT_GE(bar.getMinY(), 0);
        EXPECT_LE(bar.getMaxY(), 190);
    }
    EXPECT_TRUE(panel->getPosition().equals(ccp(40, -80))) << "moved across, held below the bars";
}

TEST_F(WidgetPanelTest, APanelLeftOutsideWhenTheWindowShrankComesBackOnTheFirstDrag) {
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel", ccp(500, 150));
    panel->setParentLayer(workspace);
    resizeWindow(640, 480);  // origins now go up to (440, 160): the panel sticks out at the right

    dragTitleBar(ccp(500, 150), {ccp(-5, 0)});  // its title bar still shows from x 500 to 640
    EXPECT_TRUE(panel->getPosition().equals(ccp(440, 150)));
    dragTitleBar(ccp(440, 150), {ccp(-40, 5)});
    EXPECT_TRUE(panel->getPosition().equals(ccp(400, 155)));
}

TEST_F(WidgetPanelTest, ShownAndHiddenByTagWithItsTrackingRectangleAndTooltips) {
    CIPanel* colour = makePanel(kColourPanelTag, "ColorPanel");
    CIPanel* layers = makePanel(kLayerPanelTag, "");
    colour->setParentLayer(workspace);
    layers->setParentLayer(workspace);
    EXPECT_EQ(workspace->getChildByTag(kColourPanelTag), colour);
    EXPECT_EQ(workspace->getChildByTag(kLayerPanelTag), layers);
    EXPECT_EQ(colour->getZOrder(), 1);
    EXPECT_TRUE(bridge.areas["ColorPanel"].equals(CCRectMake(100, 100, 200, 270)));
    EXPECT_EQ(bridge.areas.size(), 1u) << "a panel without a class name has no tracking rectangle";

    CCLayer* control = CCLayer::create();
    control->setContentSize(CCSizeMake(20, 10));
    control->setPosition(ccp(30, 40));
    colour->addChild(control);
    colour->addToolTip(control, "Add custom color");
    ASSERT_EQ(bridge.toolTips.size(), 1u);
    EXPECT_TRUE(rectNear(bridge.toolTips.begin()->second.rect, CCRectMake(130, 140, 20, 10)));

    // hidden without cleanup: what runs in it carries on when it is shown again
    CCAction* blink = colour->runAction(CCBlink::create(10, 5));
    colour->enable(false);
    EXPECT_EQ(workspace->getChildByTag(kColourPanelTag), nullptr);
    EXPECT_EQ(bridge.areas.count("ColorPanel"), 0u);
    EXPECT_TRUE(bridge.toolTips.empty());
    colour->enable(true);
    EXPECT_EQ(workspace->getChildByTag(kColourPanelTag), colour);
    EXPECT_EQ(colour->getActionByTag(blink->getTag()), blink);
    EXPECT_EQ(bridge.toolTips.size(), 1u);
    EXPECT_EQ(bridge.areas.count("ColorPanel"), 1u);

    // moving through the point setter carries rectangle and tooltips; the x, y setter does not
    colour->setPosition(300.0f, 300.0f);
    EXPECT_TRUE(bridge.areas["ColorPanel"].equals(CCRectMake(100, 100, 200, 270)));
    colour->setPosition(ccp(310, 320));
    EXPECT_TRUE(bridge.areas["ColorPanel"].equals(CCRectMake(310, 320, 200, 270)));
    EXPECT_TRUE(rectNear(bridge.toolTips.begin()->second.rect, CCRectMake(340, 360, 20, 10)));
}

TEST_F(WidgetPanelTest, TitleBarButtonsReportCloseAndDoneToTheDelegate) {
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel");
    panel->setParentLayer(workspace);
    CCLayer* control = CCLayer::create();
    control->setContentSize(CCSizeMake(20, 10));
    panel->addChild(control);
    panel->addToolTip(control, "Tip");

    touchDown(110.75f, 358.5f);  // the close button, at the bar's left
    touchUp(110.75f, 358.5f);
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0].what, "close");
    EXPECT_EQ(owner.calls[0].panel, panel);
    EXPECT_TRUE(bridge.toolTips.empty()) << "closing takes the tooltips back";
    EXPECT_EQ(workspace->getChildByTag(kColourPanelTag), panel) << "hiding is the delegate's business";
    EXPECT_TRUE(panel->getPosition().equals(ccp(100, 100)));

    touchDown(294.25f, 352.75f);  // the done button, at the bar's bottom right
    touchUp(294.25f, 352.75f);
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[1].what, "done");

    panel->removeButtonDone();
    touchDown(294.25f, 352.75f);
    touchUp(294.25f, 352.75f);
    EXPECT_EQ(owner.calls.size(), 2u);

    panel->setPanelDelegate(nullptr);
    touchDown(110.75f, 358.5f);
    touchUp(110.75f, 358.5f);
    EXPECT_EQ(owner.calls.size(), 2u);
}

TEST_F(WidgetPanelTest, TheTouchedPanelComesToTheFrontAShortWhileLater) {
    CIPanel* a = makePanel(kColourPanelTag, "ColorPanel", ccp(100, 100));
    CIPanel* b = makePanel(kLayerPanelTag, "LayerPanel", ccp(500, 100));
    a->setParentLayer(workspace);
    b->setParentLayer(workspace);
    a->updateOrder();
    ASSERT_EQ(a->getZOrder(), 2);

    touchDown(600, 150);  // b's body
    touchUp(600, 150);
    frame(0);  // a timer's first tick only starts its clock
    EXPECT_EQ(b->getZOrder(), 1);
    frame(0.06);
    EXPECT_EQ(b->getZOrder(), 2);
    EXPECT_EQ(a->getZOrder(), 1);

    // the title bar raises its panel after the release
    dragTitleBar(ccp(100, 100), {ccp(5, 0)});
    frame(0);
    EXPECT_EQ(a->getZOrder(), 1);
    frame(0.06);
    EXPECT_EQ(a->getZOrder(), 2);
    EXPECT_EQ(b->getZOrder(), 1);
}

TEST_F(WidgetPanelTest, APanelThatGoesTakesItsRectanglesFromTheShell) {
    CIPanel* panel = makePanel(kColourPanelTag, "ColorPanel");
    panel->setParentLayer(workspace);
    panel->addToolTip(panel->getPanelBar(), "Drag me");
    ASSERT_EQ(bridge.areas.size(), 1u);
    ASSERT_EQ(bridge.toolTips.size(), 1u);

    // the workspace goes first, releasing the panel it showed; the panel outlives it
    workspace->removeFromParent();
    workspace->release();
    workspace = nullptr;
    frame(0);              // the end of the frame lets go of what the workspace held
    panel->enable(false);  // reaches nothing that is gone
    panel->enable(true);
    EXPECT_EQ(panel->getParent(), nullptr);

    panels.clear();
    panel->release();
    EXPECT_TRUE(bridge.areas.empty());
    EXPECT_TRUE(bridge.toolTips.empty());
}
