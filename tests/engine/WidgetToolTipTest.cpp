// The tooltip registry: ids, look-ups, the rectangles sent to the shell and when they are sent,
// and items whose control or whose registry goes away.
#include <gtest/gtest.h>

#include "CIToolTip.h"
#include "WidgetTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::rectNear;
using pel2d_test::WidgetTest;

namespace {

// A 40 x 20 control.
CCLayer* control(float x, float y) {
    // The layer is held only by the autorelease pool, so a test that needs it for longer adds it
    // to a parent or retains it.
    CCLayer* layer = CCLayer::create();
    layer->setContentSize(CCSizeMake(40, 20));
    layer->setPosition(ccp(x, y));
    return layer;
}

// An owner layer at (100, 50) holding a registry.
class WidgetToolTipTest : public WidgetTest {
protected:
    // The base set-up comes first because it puts the recorder behind the bridge functions. The
    // owner is retained since it has no parent yet: each test decides whether it joins the scene,
    // and so whether it counts as shown.
    void SetUp() override {
        WidgetTest::SetUp();
        owner = CCLayer::create();
        owner->retain();
        owner->setContentSize(CCSizeMake(200, 150));
        owner->setPosition(ccp(100, 50));
        tips = new CIToolTip(owner);
    }
    // The registry goes before the owner it refers to, and before the base restores the earlier
    // bridge handlers, so that rectangles taken back on destruction still reach the recorder. The
    // macro skips null, which a test leaves behind after releasing the registry itself.
    void TearDown() override {
        CC_SAFE_RELEASE(tips);
        owner->release();
        WidgetTest::TearDown();
    }

    CCLayer* owner = nullptr;
    CIToolTip* tips = nullptr;
};

}  // namespace

// The id counter is shared by all registries and other tests may have drawn from it, so only
// differences are checked: with a first id of n, the third item has n + 2 and the other registry's
// first item n + 3.
TEST_F(WidgetToolTipTest, IdsRunOnAcrossRegistries) {
    tips->AddToolTip(control(0, 0), "a");
    tips->AddToolTip(control(0, 0), "b");
    tips->AddToolTipRect(CCRectMake(0, 0, 1, 1), "c");
    CIToolTip* later = new CIToolTip(owner);
    later->AddToolTip(control(0, 0), "d");
    TOOLTIP_ITEM first;
    TOOLTIP_ITEM third;
    TOOLTIP_ITEM next;
    ASSERT_EQ(tips->GetItemInfo(0, &first), 0);
    ASSERT_EQ(tips->GetItemInfo(2, &third), 0);
    ASSERT_EQ(later->GetItemInfo(0, &next), 0);
    EXPECT_EQ(third.nID, first.nID + 2);
    EXPECT_EQ(next.nID, first.nID + 3);
    EXPECT_EQ(third.pControl, nullptr);
    EXPECT_TRUE(third.rect.equals(CCRectMake(0, 0, 1, 1)));
    later->release();
}

TEST_F(WidgetToolTipTest, LookUpsFindTheNthTextAndRefuseIndicesOutsideTheList) {
    CCLayer* button = control(0, 0);
    tips->AddToolTip(control(0, 0), "Text");
    tips->AddToolTip(button, "Other");
    tips->AddToolTip(control(0, 0), "Text");
    // The second argument counts matches from zero. In the list Text, Other, Text, match 0 is at
    // index 0, match 1 at index 2, and there is no match 2.
    EXPECT_EQ(tips->GetItemFromString("Text", 0), 0);
    EXPECT_EQ(tips->GetItemFromString("Text", 1), 2);
    EXPECT_EQ(tips->GetItemFromString("Text", 2), -1);
    EXPECT_EQ(tips->GetItemFromContrle(button), 1);
    EXPECT_EQ(tips->GetItemFromContrle(owner), -1);

    TOOLTIP_ITEM item;
    EXPECT_EQ(tips->GetItemInfo(3, &item), -1);
    EXPECT_EQ(tips->GetItemInfo(-1, &item), -1);
    EXPECT_EQ(tips->RemoveToolTip(3), -1);
    EXPECT_EQ(tips->GetCount(), 3);
    // Removal closes the gap, so the button moves from index 1 to 0. An index is valid only until
    // the next removal; the id is what stays with an item.
    EXPECT_EQ(tips->RemoveToolTip(0), 0);
    EXPECT_EQ(tips->GetItemFromContrle(button), 0);
}

TEST_F(WidgetToolTipTest, RefreshSendsEachRectangleInViewCoordinatesOnlyWhileTheOwnerIsShown) {
    CCLayer* button = control(50, 60);
    button->ignoreAnchorPointForPosition(false);  // centred at its position, like a button
    button->setScale(0.5f);
    owner->addChild(button);
    tips->AddToolTip(button, "Scaled");
    tips->AddToolTipRect(CCRectMake(10, 20, 30, 40), "Fixed");

    tips->Refresh(true);
    EXPECT_TRUE(bridge.toolTipCalls.empty()) << "the owner is not shown";

    scene->addChild(owner);
    tips->Refresh(true);
    ASSERT_EQ(bridge.toolTipCalls.size(), 2u);
    EXPECT_EQ(bridge.toolTipCalls[0].enable, 1);
    EXPECT_EQ(bridge.toolTipCalls[0].text, "Scaled");
    // At half scale the control measures 20 x 10. Centred on (50, 60) its corner is (40, 55) in
    // the owner, and the owner's position (100, 50) makes that (140, 105). The fixed rectangle is
    // only moved: (10, 20) becomes (110, 70).
    EXPECT_TRUE(rectNear(bridge.toolTipCalls[0].rect, CCRectMake(140, 105, 20, 10)));
    EXPECT_TRUE(rectNear(bridge.toolTipCalls[1].rect, CCRectMake(110, 70, 30, 40)));

    // This empties the call lists but not the map of held tooltips, so the map is empty at the end
    // only if both disabling calls arrived.
    bridge.clear();
    tips->Refresh(false);
    ASSERT_EQ(bridge.toolTipCalls.size(), 2u);
    EXPECT_EQ(bridge.toolTipCalls[0].enable, 0);
    EXPECT_EQ(bridge.toolTipCalls[1].enable, 0);
    EXPECT_TRUE(rectNear(bridge.toolTipCalls[0].rect, CCRectMake(140, 105, 20, 10)));
    EXPECT_TRUE(bridge.toolTips.empty());
}

TEST_F(WidgetToolTipTest, ATooltipWhoseControlIsDestroyedIsTakenBackAtTheNextRefresh) {
    scene->addChild(owner);
    CCLayer* kept = control(0, 0);
    CCLayer* doomed = new CCLayer();  // held by the owner alone once added
    doomed->init();
    doomed->setContentSize(CCSizeMake(40, 20));
    owner->addChild(kept);
    owner->addChild(doomed);
    doomed->release();
    tips->AddToolTip(doomed, "Doomed");
    tips->AddToolTip(kept, "Kept");
    tips->Refresh(true);
    ASSERT_EQ(bridge.toolTips.size(), 2u);
    TOOLTIP_ITEM doomedItem;
    // The id is copied while the item still exists, because after the refresh the registry can no
    // longer supply it.
    tips->GetItemInfo(0, &doomedItem);

    owner->removeChild(doomed, true);  // the only reference: the control is destroyed
    tips->Refresh(true);               // must not measure the destroyed control
    EXPECT_EQ(tips->GetCount(), 1);
    EXPECT_EQ(bridge.toolTips.count(doomedItem.nID), 0u);
    ASSERT_EQ(bridge.toolTips.size(), 1u);
    EXPECT_EQ(bridge.toolTips.begin()->second.text, "Kept");
}

TEST_F(WidgetToolTipTest, ARegistryThatGoesTakesBackTheRectanglesItRegistered) {
    scene->addChild(owner);
    tips->AddToolTipRect(CCRectMake(0, 0, 5, 5), "One");
    tips->AddToolTipRect(CCRectMake(5, 5, 5, 5), "Two");
    tips->Refresh(true);
    ASSERT_EQ(bridge.toolTips.size(), 2u);
    tips->release();
    // Without this, tear-down would release the registry a second time.
    tips = nullptr;
    EXPECT_TRUE(bridge.toolTips.empty());
}

TEST_F(WidgetToolTipTest, IdsStartAgainAtZeroAfterTwoToTheTwentyFourth) {
    int id = CIToolTip::getGUID();
    int previous = -1;
    int calls = 0;
    // The counter may start anywhere, so the loop draws until 0 comes round and keeps the id
    // before it. The call limit ends the loop if the counter never wraps.
    do {
        previous = id;
        id = CIToolTip::getGUID();
    } while (id != 0 && ++calls <= CIToolTip::kMaxGUID + 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(previous, CIToolTip::kMaxGUID);
}
