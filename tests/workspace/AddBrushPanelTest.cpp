// The favourite-brush panel: its pages and row as laid out, the drags that arrange the row, Done's
// rewrite of the favourites file, and the inputs that broke it: a file of seven favourites, a
// plain tap, no category selected, and a reorder on the brushes bar before Done.
#include <gtest/gtest.h>

#include "AddBrushPanel.h"
#include "BrushesBar.h"
#include "NameList.h"
#include "ShowBrushView.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using workspace_test::WorkspaceTest;

namespace {

// The panel's origin in window coordinates, (400, 238). kRowY is that origin plus the row's height
// inside a 480-high panel: 238 + 480 - 23 - 40 = 655.
const CCPoint kPanel(400, 768 - 530);
constexpr float kRowY = 768 - 530 + 480 - 23 - 40;

// Keeps the done and close calls in the order they arrive, so that a test can check that done
// comes before close.
class PanelDelegateRecorder : public CIPanelDelegate {
public:
    void closePanel(CCNode*) override { calls.push_back("close"); }
    void minimizePanel(CCNode*) override {}
    void resizePanel(CCNode*) override {}
    void donePanel(CCNode*) override { calls.push_back("done"); }
    std::vector<std::string> calls;
};

class AddBrushPanelTest : public WorkspaceTest {
protected:
    // The lists become tabs 0, 1 and 2 in this order: three brushes, two, and none, the last for
    // the case of a tab with nothing to select.
    void SetUp() override {
        WorkspaceTest::SetUp();
        image("replacebrush_bottom.png", 300, 40);
        image("replacebrush_done.png", 60, 30);
        previews({"a", "b", "c", "d", "e", "f", "g", "h", "i", "x", "y", "z", "p1", "p2"});
        list("brush.txt", "x y z\n");
        list("pen.txt", "p1 p2\n");
        list("blur.txt", "");
    }

    // Writes the favourites file before creating the panel, so that the row is built from it. The
    // expected coordinates in the tests follow from the size and position set here.
    AddBrushPanel* makePanel(const std::string& favouritesText) {
        favourites(favouritesText);
        AddBrushPanel* panel = AddBrushPanel::create();
        panel->setContentSize(CCSize(300, 480));
        panel->setPanelDelegate(&delegate);
        panel->setPosition(kPanel);
        scene->addChild(panel, 1);
        return panel;
    }

    std::vector<std::string> row(AddBrushPanel* panel) {
        std::vector<std::string> names;
        for (const BRUSH_BUTTON_ITEM& item : panel->getFavourites()) names.push_back(item.name);
        return names;
    }
    std::vector<std::string> favouritesFile() { return NameList::read(favouritesPath(), nullptr); }

    // Window point of a category button.
    static CCPoint windowPoint(CCNode* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }
    // Window x of slot i, whose place inside the panel is 30 + 40 * i: slot 2 is at 400 + 30 + 80
    // = 510.
    static float slotX(int i) { return kPanel.x + 30 + 40 * i; }

    // A drag from a window point through a small move, then to the target and release there.
    void drag(const CCPoint& from, const CCPoint& to) {
        touchDown(from.x, from.y);
        // A step of 2 comes first, so the panel gets a move near the starting point before the
        // jump to the target.
        touchDrag(from.x + 2, from.y);
        touchDrag(to.x, to.y);
        touchUp(to.x, to.y);
        run(0.5);
    }

    PanelDelegateRecorder delegate;
};

TEST_F(AddBrushPanelTest, LaysOutSevenColumnsPerPageAndTheRowOfSevenSlots) {
    int columns = 0;
    float gap = 0;
    // The gap fits seven 30-wide buttons with a gap on both sides of each: (300 - 7 * 30) / 8 =
    // 11.25. The first centre is then 11.25 + 15 = 26.25, and the next ones follow 41.25 apart.
    AddBrushPanel::pageColumns(300, &columns, &gap);
    EXPECT_EQ(columns, 7);
    EXPECT_FLOAT_EQ(gap, 11.25f);
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    ASSERT_EQ(panel->getTabButtons(0).size(), 3u);
    const float pageHeight = panel->getTabView()->getTab(0)->getContentSize().height;
    for (int i = 0; i < 3; ++i) {
        CCControlButton* button = panel->getTabButtons(0)[i];
        EXPECT_FLOAT_EQ(button->getPositionX(), 26.25f + 41.25f * i);
        EXPECT_FLOAT_EQ(button->getPositionY(), pageHeight - 26.25f);
        EXPECT_EQ(button->getTag(), i);
    }
    // Tags of category buttons carry the tab as well as the index, here 1 * 100 + 1; favourites
    // count from 10000, which keeps the two kinds apart.
    EXPECT_EQ(panel->getTabButtons(1)[1]->getTag(), 101);
    EXPECT_EQ(row(panel), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(panel->getSlotPositions()[i].x, 30 + 40 * i);
        EXPECT_FLOAT_EQ(panel->getSlotPositions()[i].y, 480 - 23 - 40);
        EXPECT_EQ(panel->getFavourites()[i].button->getTag(), 10000 + i);
    }
    EXPECT_FLOAT_EQ(panel->getDoneButton()->getPositionX(), 300 - 60 + 10);
    EXPECT_FLOAT_EQ(panel->getPreview()->getPositionY(), 40);
    EXPECT_FLOAT_EQ(panel->getTabView()->getPositionY(), 160);
    EXPECT_EQ(panel->getSelectedBrush(), nullptr);
}

// The eighth entry of the file, just after the row's seven, is where Done puts the chosen brush: h
// gives way to y, and i behind it is kept.
TEST_F(AddBrushPanelTest, DoneWritesTheRowAndTheChosenBrushIntoTheFavourites) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    const CCPoint y = windowPoint(panel->getTabButtons(0)[1]);
    touchDown(y.x, y.y);
    touchUp(y.x, y.y);
    ASSERT_NE(panel->getSelectedBrush(), nullptr);
    EXPECT_STREQ(panel->getSelectedBrush(), "y");
    panel->onDone(panel->getDoneButton(), extension::CCControlEventTouchDown);
    EXPECT_EQ(favouritesFile(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "y", "i"}));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"done", "close"}));
}

// The file holds 150 names: nine letters and fav9 to fav149. They are written one to a line
// because the result is compared as raw text, which shows any entry lost or changed behind the
// replaced one.
TEST_F(AddBrushPanelTest, DoneKeepsTheEntriesPastTheHundredRead) {
    std::vector<std::string> more;
    for (int i = 9; i < 150; ++i) more.push_back("fav" + std::to_string(i));
    previews(more);
    std::string text = "a\nb\nc\nd\ne\nf\ng\nh\ni\n";
    for (const std::string& name : more) text += name + "\n";
    AddBrushPanel* panel = makePanel(text);
    const CCPoint y = windowPoint(panel->getTabButtons(0)[1]);
    touchDown(y.x, y.y);
    touchUp(y.x, y.y);
    panel->onDone(panel->getDoneButton(), extension::CCControlEventTouchDown);
    const size_t h = text.find("h\n");
    EXPECT_EQ(readText(favouritesPath()), text.substr(0, h) + "y\n" + text.substr(h + 2));
}

TEST_F(AddBrushPanelTest, DoneWithoutAChoiceLeavesTheReplaceEntry) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    panel->onDone(panel->getDoneButton(), extension::CCControlEventTouchDown);
    EXPECT_EQ(favouritesFile(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

// With seven favourites there is no eighth entry to replace, so Done appends x. The later tap on
// the panel does not undo the choice of x.
TEST_F(AddBrushPanelTest, SevenFavouritesAndPlainTapsKeepTheRowWhole) {
    AddBrushPanel* panel = makePanel("a b c d e f g\n");
    ASSERT_EQ(panel->getFavourites().size(), 7u);
    touchDown(slotX(2), kRowY);  // a tap on a favourite
    touchUp(slotX(2), kRowY);
    const CCPoint x = windowPoint(panel->getTabButtons(0)[0]);
    touchDown(x.x, x.y);  // a tap on a category brush
    touchUp(x.x, x.y);
    touchDown(kPanel.x + 150, kPanel.y + 300);  // a tap on the panel itself
    touchUp(kPanel.x + 150, kPanel.y + 300);
    EXPECT_EQ(row(panel), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_FALSE(panel->isDragging());
    panel->onDone(panel->getDoneButton(), extension::CCControlEventTouchDown);
    EXPECT_EQ(favouritesFile(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "x"}));
}

// A drop at x 5, left of slot 0 at 30, inserts at the front; the others move one slot right and g
// leaves the row.
TEST_F(AddBrushPanelTest, ACategoryBrushDraggedToTheFarLeftPushesTheSeventhOut) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    drag(windowPoint(panel->getTabButtons(0)[2]), CCPoint(kPanel.x + 5, kRowY));
    EXPECT_EQ(row(panel), (std::vector<std::string>{"z", "a", "b", "c", "d", "e", "f"}));
    // The new button has tag 10006, which g had, though it stands first: after a drag a tag no
    // longer tells the slot.
    EXPECT_EQ(panel->getFavourites()[0].button->getTag(), 10006);
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(panel->getFavourites()[i].button->getPositionX(), 30 + 40 * i) << i;
        EXPECT_EQ(panel->getFavourites()[i].button->getParent(), panel) << i;
    }
}

TEST_F(AddBrushPanelTest, ACategoryBrushDraggedInAndOutAgainChangesNothing) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    const CCPoint from = windowPoint(panel->getTabButtons(0)[0]);
    touchDown(from.x, from.y);
    touchDrag(from.x + 2, from.y);
    touchDrag(slotX(3) - 5, kRowY);
    // The touch is at x 545, between slot 2 at 510 and slot 3 at 550, so the brush would go in
    // before d.
    EXPECT_EQ(panel->getInsertionIndex(), 3);
    // Entry 6 is still in the list during the drag and just its button is off the panel, so the
    // row can be restored when the brush leaves.
    EXPECT_EQ(panel->getFavourites()[6].button->getParent(), nullptr) << "the seventh is pushed off";
    touchDrag(slotX(3), kRowY - 100);
    touchUp(slotX(3), kRowY - 100);
    run(0.5);
    EXPECT_EQ(row(panel), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(panel->getFavourites()[6].button->getParent(), panel);
    EXPECT_FLOAT_EQ(panel->getFavourites()[6].button->getPositionX(), 30 + 40 * 6);
}

TEST_F(AddBrushPanelTest, AFavouriteDroppedOutsideTheRowBecomesTheLast) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    drag(CCPoint(slotX(1), kRowY), CCPoint(slotX(1), kRowY - 150));
    EXPECT_EQ(row(panel), (std::vector<std::string>{"a", "c", "d", "e", "f", "g", "b"}));
    // Starts from the result of the first drag: b now sits in slot 6 and goes to the front.
    drag(CCPoint(slotX(6), kRowY), CCPoint(slotX(0) - 10, kRowY));
    EXPECT_EQ(row(panel), (std::vector<std::string>{"b", "a", "c", "d", "e", "f", "g"}));
}

TEST_F(AddBrushPanelTest, AShortRowTakesANewBrushWithoutPushingAnyOut) {
    AddBrushPanel* panel = makePanel("a b c\n");
    // Dropped beyond slot 6, yet the brush takes slot 3, the first free one: the row closes up and
    // leaves no gap.
    drag(windowPoint(panel->getTabButtons(0)[0]), CCPoint(slotX(6) + 10, kRowY));
    EXPECT_EQ(row(panel), (std::vector<std::string>{"a", "b", "c", "x"}));
    EXPECT_FLOAT_EQ(panel->getFavourites()[3].button->getPositionX(), 30 + 40 * 3);
    EXPECT_EQ(panel->getFavourites()[3].button->getTag(), 10003);
}

TEST_F(AddBrushPanelTest, ChangingTabsSelectsTheFirstBrushOfTheNewTab) {
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    panel->getTabView()->onSelectTab(panel->getTabView()->getTabButton(1), extension::CCControlEventTouchUpInside);
    EXPECT_STREQ(panel->getSelectedBrush(), "p1");
    // Tab 2 comes from the empty blur.txt, so p1 from the tab before stays chosen.
    panel->getTabView()->onSelectTab(panel->getTabView()->getTabButton(2), extension::CCControlEventTouchUpInside);
    EXPECT_STREQ(panel->getSelectedBrush(), "p1") << "an empty tab selects nothing";
}

TEST_F(AddBrushPanelTest, DoneAfterAReorderOnTheBrushesBarWritesTheBarsOrder) {
    image("property_sliderTrack.png", 100, 10);
    image("property_sliderThumb.png", 12, 12);
    AddBrushPanel* panel = makePanel("a b c d e f g h i\n");
    // The panel is disabled while the bar rewrites the favourites, then added to the scene and
    // enabled again. The row it built from the old file must not survive, or Done would write the
    // old order back.
    panel->enable(false);
    BrushesBar* bar = BrushesBar::create();
    bar->setPosition(CCPoint(0, 718));
    bar->setContentSize(CCSize(2048, 50));
    scene->addChild(bar, 1);
    // The bar starts at y 718 and is 50 high, so 744 hits it; moving from 100 to 190 carries a
    // past b and c.
    drag(CCPoint(100, 744), CCPoint(190, 744));
    run(1.0);
    ASSERT_EQ(favouritesFile(), (std::vector<std::string>{"b", "c", "a", "d", "e", "f", "g", "h", "i"}));
    bar->removeFromParent();

    scene->addChild(panel, 1);
    panel->enable(true);
    EXPECT_EQ(row(panel), (std::vector<std::string>{"b", "c", "a", "d", "e", "f", "g"}));
    panel->onDone(panel->getDoneButton(), extension::CCControlEventTouchDown);
    EXPECT_EQ(favouritesFile(), (std::vector<std::string>{"b", "c", "a", "d", "e", "f", "g", "h", "i"}));
}

}  // namespace
