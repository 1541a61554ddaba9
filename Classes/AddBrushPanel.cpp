// The favourite-brush panel: category tabs, the favourites row and its drags, the preview and Done.
#include "AddBrushPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BarControls.h"
#include "NameList.h"
#include "NodeFactory.h"
#include "PlatformHelpers.h"
#include "ShowBrushView.h"
#include "actions/CCAction.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// Indexed by tab, like kListFiles, m_lists and m_tabButtons: entry i of each belongs to the same
// category. Moving a tab to another place means changing the image and the list file together.
const char* const kTabImages[AddBrushPanel::kTabCount] = {"replacebrush_brush.png", "replacebrush_pen.png",
                                                          "replacebrush_blur.png", "replacebrush_decoration.png",
                                                          "replacebrush_pencil.png"};
// The order the tabs are read and filled in.
const int kFillOrder[AddBrushPanel::kTabCount] = {2, 0, 3, 4, 1};
const char* const kBottomImage = "replacebrush_bottom.png";
const char* const kDoneImage = "replacebrush_done.png";
const char* const kArrowImage = "arrow.png";
const CCPoint kArrowPosition(150, 290);
constexpr float kArrowDelay = 3;
constexpr float kArrowFade = 1;
constexpr float kPreviewHeight = 120;
// Taken off the height of the tab view. It is twice kRowDrop, so the row's centre lies in the
// middle of the strip between the tabs and the title bar.
constexpr float kRowRoom = 80;  // above the tabs: the favourites row
constexpr float kRowDrop = 40;  // the row's centre below the title bar
constexpr float kRowFirstX = 30;
constexpr float kRowPitch = 40;
constexpr float kFavouriteSide = 36;
constexpr float kCategorySide = 30;
constexpr float kMinimumGap = 10;
// A point is in the row's band when it is less than this above or below the row's centre.
constexpr float kBandHalfHeight = 30;
constexpr float kDragScale = 1.2f;
constexpr GLubyte kDragOpacity = 128;
constexpr int kDragZOrder = 3;
const ccColor3B kPanelBackground = {220, 220, 220};

}  // namespace

const char* const AddBrushPanel::kListFiles[kTabCount] = {"brush.txt", "pen.txt", "blur.txt", "decoration.txt",
                                                          "other.txt"};

// The panel is found through getParent(), so the tab view has to be a direct child of it. Under
// any other parent, or before addChild, a tab change is dropped without a trace.
void CMyITabView::onTabChanged(CITabView* view, int previousTab, int newTab) {
    if (auto* panel = dynamic_cast<AddBrushPanel*>(getParent())) {
        panel->notifyTabChanged(view, previousTab, newTab);
    }
}

// The node's own tag doubles as the action tag. A node that still has kCCActionTagInvalid has
// nothing stopped, so a second move would run beside the first; favourites therefore get a real
// tag before they take part in the row.
void SetPositionAnimatiaon(CCNode* node, float duration, const CCPoint& point) {
    if (node == nullptr) {
        return;
    }
    const int tag = node->getTag();
    if (tag != kCCActionTagInvalid) {
        node->stopActionByTag(tag);
    }
    CCAction* move = CCMoveTo::create(duration, point);
    move->setTag(tag);
    node->runAction(move);
}

AddBrushPanel::AddBrushPanel() {
    setClassName("AddBrushPanel");
    // Lower numbers are served first: Done (-10) sees a touch before the panel (-2), and the panel
    // before the brush buttons (0), to which it passes touches itself in ccTouchBegan.
    setTouchPriority(kTouchPriority);
}

AddBrushPanel::~AddBrushPanel() {
    // This comes first because a lifted favourite is not in m_favourites. Cancelling puts it back,
    // so that clearFavouriteRow releases its reference with the others; a new brush being inserted
    // is released by the cancelling itself.
    cancelDrag();
    clearFavouriteRow();
    removeAllChildren();
    if (m_pTabView != nullptr) {
        m_pTabView->release();
    }
    if (m_pPreview != nullptr) {
        m_pPreview->release();
    }
}

AddBrushPanel* AddBrushPanel::create() { return createAutoreleased<AddBrushPanel>(); }

// Starts with as many columns as fit without gaps and drops one at a time until the gap is wide
// enough. For a width of 200: 6 columns leave 2.9, 5 leave 8.3, 4 leave 16, so the result is 4
// columns with 5 gaps of 16. A width under 30 still gives one column, which keeps the division in
// updateTabView from dividing by zero.
void AddBrushPanel::pageColumns(float width, int* columns, float* gap) {
    int c = static_cast<int>(width / kCategorySide);
    float g = (width - kCategorySide * c) / (c + 1);
    while (g < kMinimumGap && c > 1) {
        // The gap is worked out for c - 1 columns, which have c gaps counting both edges, before c
        // itself goes down.
        g = (width - kCategorySide * (c - 1)) / c;
        c = c - 1;
    }
    *columns = std::max(1, c);
    *gap = g;
}

// ---- building ------------------------------------------------------------------------------------------

void AddBrushPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // The base takes every new size, but the children are laid out from the first one only; a
    // later call leaves them where they are.
    if (m_bBuilt) {
        return;
    }
    m_bBuilt = true;
    removeButtonDone();
    setBackground(kPanelBackground.r, kPanelBackground.g, kPanelBackground.b);
    const float w = size.width;
    const float h = size.height;
    const float t = getPanelBarHeight();

    CCSprite* bottom = BarControls::sprite(kBottomImage, CCSize(w, 30));
    bottom->setScale(w / bottom->getContentSize().width);
    // The image is scaled evenly to the panel's width, and b is the height this gives. Everything
    // above is stacked on it: with h = 600, t = 20 and b = 30 the preview takes 30 to 150, the
    // tabs 150 to 500, and the row is centred at 540.
    const float b = bottom->getContentSize().height * bottom->getScale();
    bottom->setPosition(CCPoint(w / 2, b / 2));
    addChild(bottom, 0);

    const CCSize doneImage = BarControls::sprite(kDoneImage)->getContentSize();
    m_pDoneButton = BarControls::imageButton(kDoneImage, doneImage);
    m_pDoneButton->setPosition(CCPoint(w - doneImage.width + 10, b / 2));
    m_pDoneButton->setTouchPriority(kDoneTouchPriority);
    m_pDoneButton->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::onDone),
                                                       extension::CCControlEventTouchDown);
    addChild(m_pDoneButton, 1);

    m_pPreview = ShowBrushView::create();
    // The panel's own reference beside the one held as a child; the destructor gives it up.
    m_pPreview->retain();
    m_pPreview->setPosition(CCPoint(0, b));
    m_pPreview->setContentSize(CCSize(w, kPreviewHeight));
    addChild(m_pPreview, 0);

    // The reference that comes from new is the panel's own and is released in the destructor, so
    // there is no retain here as there is for the preview.
    m_pTabView = new CMyITabView(kTabCount);
    m_pTabView->setPosition(CCPoint(0, b + kPreviewHeight));
    m_pTabView->setContentSize(CCSize(w, h - t - kPreviewHeight - b - kRowRoom));
    addChild(m_pTabView, 1);
    for (int i = 0; i < kTabCount; ++i) {
        m_pTabView->setTabImage(i, kTabImages[i]);
    }

    // A list has to be read before its page is filled, as updateTabView builds the buttons from
    // m_lists. Each tab must appear once in kFillOrder, or its page stays empty.
    for (int tab : kFillOrder) {
        readBrushNameFromFile(NameList::resourcePath(kListFiles[tab]), m_lists[tab]);
        updateTabView(tab);
    }

    // The centres run from x = 30 to x = 270 in steps of 40, which leaves 4 points between buttons
    // of 36. They must be there before buildFavouriteRow, which indexes them.
    m_slots.clear();
    for (int i = 0; i < kFavouriteCount; ++i) {
        m_slots.push_back(CCPoint(kRowFirstX + kRowPitch * i, h - t - kRowDrop));
    }
    buildFavouriteRow();

    m_pArrow = BarControls::sprite(kArrowImage);
    m_pArrow->setPosition(kArrowPosition);
    addChild(m_pArrow, 2);
    runArrowHint();
}

// Starts the hint over: the arrow stands fully opaque for 3 seconds, then fades in 1. Without
// stopping the old actions, a fade still running would go on dimming the arrow just made opaque.
// The null check covers enable() being called before the panel is built.
void AddBrushPanel::runArrowHint() {
    if (m_pArrow == nullptr) {
        return;
    }
    m_pArrow->stopAllActions();
    m_pArrow->setOpacity(255);
    m_pArrow->runAction(
        CCSequence::createWithTwoActions(CCDelayTime::create(kArrowDelay), CCFadeOut::create(kArrowFade)));
}

// Changes the names only. updateTabView has to follow, because the position of a button in
// m_tabButtons is used as an index into this list.
void AddBrushPanel::readBrushNameFromFile(const std::string& path, std::vector<std::string>& list) {
    list = NameList::read(path, NameList::checkBrushName);
}

void AddBrushPanel::updateTabView(int tab) {
    if (tab < 0 || tab >= kTabCount || m_pTabView == nullptr) {
        return;
    }
    CITabLayer* page = m_pTabView->getTab(tab);
    if (page == nullptr) {
        return;
    }
    // The vector holds plain pointers without a reference of its own, so it is emptied as soon as
    // the buttons have left the page.
    for (CCControlButton* button : m_tabButtons[tab]) {
        button->removeFromParentAndCleanup(true);
    }
    m_tabButtons[tab].clear();
    const CCSize pageSize = page->getContentSize();
    int columns = 1;
    float gap = 0;
    pageColumns(pageSize.width, &columns, &gap);
    const std::vector<std::string>& list = m_lists[tab];
    for (size_t i = 0; i < list.size(); ++i) {
        // Rows fill from left to right and from the top down; y grows upwards, so the offset is
        // taken from the page's height. With 4 columns and a gap of 16, button 5 is in row 1,
        // column 1, at x = 46 + 16 + 15 = 77 and 77 below the top.
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        CCControlButton* button =
            BarControls::imageButton(NameList::previewImage(list[i]).c_str(), CCSize(kCategorySide, kCategorySide));
        // Button 3 of tab 2 gets 203. The tag is only printed by selectBrush; findCategoryButton
        // goes by the pointer, so nothing depends on lists staying under 100 names.
        button->setTag(tab * 100 + static_cast<int>(i));
        button->setPosition(CCPoint(column * (kCategorySide + gap) + gap + kCategorySide / 2,
                                    pageSize.height - (row * (kCategorySide + gap) + gap + kCategorySide / 2)));
        button->setTouchPriority(kBrushTouchPriority);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::selectBrush),
                                                    extension::CCControlEventTouchDown);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragInsertBrush),
                                                    extension::CCControlEventTouchDragInside);
        page->addChild(button);
        m_tabButtons[tab].push_back(button);
    }
}

// Takes no reference for the caller: both callers retain the button before it enters the row or a
// drag. The tag later serves as the action tag of the button's moves.
CCControlButton* AddBrushPanel::makeFavouriteButton(const std::string& name, int tag) {
    CCControlButton* button =
        BarControls::imageButton(NameList::previewImage(name).c_str(), CCSize(kFavouriteSide, kFavouriteSide));
    button->setTag(tag);
    button->setTouchPriority(kBrushTouchPriority);
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::selectFavoriateBrush),
                                                extension::CCControlEventTouchDown);
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragMoveBrush),
                                                extension::CCControlEventTouchDragInside);
    return button;
}

// Gives up the one reference that each entry of the row holds. A button pushed out during a drag
// has no parent and lives by that reference alone.
void AddBrushPanel::clearFavouriteRow() {
    for (BRUSH_BUTTON_ITEM& item : m_favourites) {
        item.button->removeFromParentAndCleanup(true);
        item.button->release();
    }
    m_favourites.clear();
}

void AddBrushPanel::buildFavouriteRow() {
    // A favourite in the middle of a drag would be missed by clearFavouriteRow, and its button
    // would stay on the panel beside the new row.
    cancelDrag();
    clearFavouriteRow();
    const std::vector<std::string> names = NameList::read(configFavouriteBrushFile(), NameList::checkBrushName);
    // Only the first seven names become favourites; the next one, kReplaceEntry, belongs to the
    // replace slot. A shorter file gives a shorter row.
    for (int i = 0; i < kFavouriteCount && i < static_cast<int>(names.size()); ++i) {
        BRUSH_BUTTON_ITEM item;
        item.name = names[i];
        item.button = makeFavouriteButton(item.name, kFavouriteTagBase + i);
        item.button->retain();
        item.button->setPosition(m_slots[i]);
        addChild(item.button, 1);
        m_favourites.push_back(item);
    }
}

void AddBrushPanel::enable(bool on) {
    if (on) {
        runArrowHint();
        // Before the build there are no slots to put favourites in. After it, a new order that
        // Done has not written is lost here, as the row comes from the file again.
        if (m_bBuilt) {
            buildFavouriteRow();
        }
    }
    CIPanel::enable(on);
}

// ---- selecting ---------------------------------------------------------------------------------------------

bool AddBrushPanel::findCategoryButton(CCObject* sender, int* tab, int* index) const {
    // Compares pointers, not tags. The index found is valid for m_tabButtons[t] and m_lists[t]
    // alike.
    for (int t = 0; t < kTabCount; ++t) {
        const auto& buttons = m_tabButtons[t];
        auto found = std::find(buttons.begin(), buttons.end(), sender);
        if (found != buttons.end()) {
            *tab = t;
            *index = static_cast<int>(found - buttons.begin());
            return true;
        }
    }
    return false;
}

// The pointer refers to the string inside m_lists, so it holds only until that list is read again.
// The range checks also cover an index left over from a longer list.
const char* AddBrushPanel::getSelectedBrush() {
    if (m_nSelectedTab < 0 || m_nSelectedTab >= kTabCount || m_nSelectedIndex < 0 ||
        m_nSelectedIndex >= static_cast<int>(m_lists[m_nSelectedTab].size())) {
        return nullptr;
    }
    return m_lists[m_nSelectedTab][m_nSelectedIndex].c_str();
}

void AddBrushPanel::notifyTabChanged(CITabView*, int, int newTab) {
    // An empty tab leaves the earlier selection as it was, so the selected brush may belong to a
    // tab that is not the one on view.
    if (newTab < 0 || newTab >= kTabCount || m_tabButtons[newTab].empty()) {
        return;
    }
    selectBrush(m_tabButtons[newTab][0], extension::CCControlEventTouchDown);
}

void AddBrushPanel::selectBrush(CCObject* sender, unsigned int event) {
    int tab = -1;
    int index = -1;
    if (!findCategoryButton(sender, &tab, &index)) {
        return;
    }
    auto* button = static_cast<CCControlButton*>(sender);
    std::printf("button tag = %d, event = %u\n", button->getTag(), event);
    std::fflush(stdout);
    if (tab != m_nSelectedTab || index != m_nSelectedIndex) {
        // The old button turns white again only if its index still exists, as the tab's buttons
        // may have been rebuilt from a shorter list since it was selected.
        if (m_nSelectedTab >= 0 && m_nSelectedIndex >= 0 &&
            m_nSelectedIndex < static_cast<int>(m_tabButtons[m_nSelectedTab].size())) {
            m_tabButtons[m_nSelectedTab][m_nSelectedIndex]->getBackgroundSprite()->setColor(ccWHITE);
        }
        m_nSelectedTab = tab;
        m_nSelectedIndex = index;
        button->getBackgroundSprite()->setColor(ccGRAY);
    }
    if (const char* name = getSelectedBrush()) {
        if (m_pPreview != nullptr) {
            m_pPreview->showBrush(name);
        }
    }
}

// Affects the highlight and the preview only. m_nSelectedTab and m_nSelectedIndex stay as they
// are, so Done still writes the category brush into the replace slot. The whole row is whitened
// because no record is kept of which favourite was grey.
void AddBrushPanel::selectFavoriateBrush(CCObject* sender, unsigned int) {
    auto found = std::find_if(m_favourites.begin(), m_favourites.end(),
                              [sender](const BRUSH_BUTTON_ITEM& item) { return item.button == sender; });
    if (found == m_favourites.end()) {
        return;
    }
    for (BRUSH_BUTTON_ITEM& item : m_favourites) {
        item.button->getBackgroundSprite()->setColor(ccWHITE);
    }
    found->button->getBackgroundSprite()->setColor(ccGRAY);
    if (m_pPreview != nullptr) {
        m_pPreview->showBrush(found->name.c_str());
    }
}

// ---- touches -----------------------------------------------------------------------------------------------

bool AddBrushPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!CIPanel::ccTouchBegan(touch, event)) {
        return false;
    }
    m_pTouchedButton = nullptr;
    for (BRUSH_BUTTON_ITEM& item : m_favourites) {
        // Favourites are tried before the tab's buttons, and only those on the panel.
        if (item.button->getParent() == this && item.button->ccTouchBegan(touch, event)) {
            m_pTouchedButton = item.button;
            return true;
        }
    }
    const int tab = m_pTabView != nullptr ? m_pTabView->getSelectedTab() : -1;
    if (tab >= 0 && tab < kTabCount) {
        for (CCControlButton* button : m_tabButtons[tab]) {
            if (button->ccTouchBegan(touch, event)) {
                m_pTouchedButton = button;
                break;
            }
        }
    }
    // The touch is kept even when no button took it; m_pTouchedButton is then null and the later
    // touch methods pass it to nobody.
    return true;
}

void AddBrushPanel::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // The button goes first: its drag event calls one of the beginDrag methods, so the same move
    // that lifts a brush also places it under the finger below.
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->ccTouchMoved(touch, event);
    }
    moveingDragBrush(convertTouchToNodeSpace(touch));
}

void AddBrushPanel::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    // A plain tap ends no drag.
    if (isDragging()) {
        if (m_bInsert) {
            endDragInsertBrush();
        } else {
            endDragMoveBrush();
        }
    }
    m_bInsert = false;
    // This follows the drop, when a moved favourite is back in the row at its normal scale. In an
    // insert drag the touched button is the one on the category page, not the dragged copy.
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->ccTouchEnded(touch, event);
    }
    m_pTouchedButton = nullptr;
}

void AddBrushPanel::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    cancelDrag();
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->ccTouchCancelled(touch, event);
    }
    m_pTouchedButton = nullptr;
}

// ---- drags --------------------------------------------------------------------------------------------------

void AddBrushPanel::beginDragMoveBrush(CCObject* sender, unsigned int event) {
    // The drag event comes again with further moves of the finger; only the first one lifts the
    // favourite.
    if (event != extension::CCControlEventTouchDragInside || isDragging()) {
        return;
    }
    auto found = std::find_if(m_favourites.begin(), m_favourites.end(),
                              [sender](const BRUSH_BUTTON_ITEM& item) { return item.button == sender; });
    if (found == m_favourites.end()) {
        return;
    }
    m_bInsert = false;
    m_dragged = *found;  // the row's reference moves to the drag
    reorderChild(m_dragged.button, kDragZOrder);
    m_dragged.button->setScale(kDragScale);
    m_dragged.button->setOpacity(kDragOpacity);
    // Has to be read before the erase, which makes the iterator invalid. The row then already has
    // its gap: the favourites behind this index still stand one slot to the right of their new
    // positions, just as moveingDragBrush would lay them out.
    m_nInsertIndex = static_cast<int>(found - m_favourites.begin());
    m_favourites.erase(found);
}

void AddBrushPanel::beginDragInsertBrush(CCObject* sender, unsigned int event) {
    int tab = -1;
    int index = -1;
    if (event != extension::CCControlEventTouchDragInside || isDragging() ||
        !findCategoryButton(sender, &tab, &index)) {
        return;
    }
    auto* source = static_cast<CCControlButton*>(sender);
    m_dragged.name = m_lists[tab][index];
    // What is dragged is a copy, and the category button stays on its page. The copy gets a
    // favourite tag only when it is dropped into the row.
    m_dragged.button = makeFavouriteButton(m_dragged.name, kCCActionTagInvalid);
    m_dragged.button->setPreferredSize(CCSize(kCategorySide, kCategorySide));
    m_dragged.button->retain();
    CCNode* page = source->getParent();
    // The source's position is in its page's coordinates, so it goes through world space into the
    // panel's.
    const CCPoint where =
        page != nullptr ? convertToNodeSpace(page->convertToWorldSpace(source->getPosition())) : source->getPosition();
    m_dragged.button->setPosition(where);
    addChild(m_dragged.button, kDragZOrder);
    m_dragged.button->setScale(kDragScale);
    m_dragged.button->setOpacity(kDragOpacity);
    m_bInsert = true;
    m_nInsertIndex = -1;
}

// m_nInsertIndex is the slot now held open, or -1 when the row is closed up. Each call compares it
// with the slot the point asks for and moves buttons only when the two differ. The point is in the
// panel's coordinates.
void AddBrushPanel::moveingDragBrush(const CCPoint& point) {
    if (!isDragging() || m_slots.empty()) {
        return;
    }
    // A favourite lifted while still gliding to its slot would otherwise be pulled away from the
    // finger.
    m_dragged.button->stopAllActions();
    m_dragged.button->setPosition(point);
    const int k = m_nInsertIndex;
    const int last = static_cast<int>(m_slots.size()) - 1;
    if (std::fabs(point.y - m_slots[0].y) < kBandHalfHeight) {
        // the number of slot centres left of the point (a point on a centre goes before it)
        int i = 0;
        // With the centres at 30, 70, 110 and so on, x = 100 gives 2. The count stops at the last
        // slot, so a point beyond the row's right end gives 6.
        while (i < last && m_slots[i].x < point.x) {
            ++i;
        }
        if (i == k) {
            return;
        }
        for (int j = 0; j < static_cast<int>(m_favourites.size()); ++j) {
            CCControlButton* button = m_favourites[j].button;
            // Reached only in an insert drag over a full row, since a lifted favourite leaves at
            // most six behind. Position 6 would need an eighth slot.
            if (j == last) {
                // pushed out of the row: off the panel, kept in the row's list
                if (button->getParent() == this) {
                    // Removing it takes away the panel's reference, but the row's own keeps the
                    // button alive until it is added again or replaced.
                    removeChild(button, false);
                }
                continue;
            }
            // With the gap at 2, favourites 0 and 1 stay in their slots and 2 to 5 go to slots 3
            // to 6.
            SetPositionAnimatiaon(button, kMoveDuration, m_slots[j < i ? j : j + 1]);
        }
        m_nInsertIndex = i;
    } else if (k >= 0) {
        // The point has left the band: the favourites from the gap onwards close up, and one that
        // was pushed out comes back. Those before the gap are already in place.
        for (int j = k; j < static_cast<int>(m_favourites.size()); ++j) {
            CCControlButton* button = m_favourites[j].button;
            if (button->getParent() == nullptr) {
                addChild(button, 1);
            }
            if (j <= last) {
                SetPositionAnimatiaon(button, kMoveDuration, m_slots[j]);
            }
        }
        m_nInsertIndex = -1;
    }
}

void AddBrushPanel::settleRow() {
    for (int j = 0; j < static_cast<int>(m_favourites.size()) && j < static_cast<int>(m_slots.size()); ++j) {
        CCControlButton* button = m_favourites[j].button;
        if (button->getParent() == nullptr) {
            addChild(button, 1);
        }
        SetPositionAnimatiaon(button, kMoveDuration, m_slots[j]);
    }
}

// With tags 10000, 10001 and 10003 in the row this gives 10002. The loop ends, because n
// favourites cannot use up n + 1 tags.
int AddBrushPanel::freeFavouriteTag() const {
    for (int tag = kFavouriteTagBase;; ++tag) {
        bool used = false;
        for (const BRUSH_BUTTON_ITEM& item : m_favourites) {
            used = used || item.button->getTag() == tag;
        }
        if (!used) {
            return tag;
        }
    }
}

void AddBrushPanel::finishDrag() {
    // Only the pointer is forgotten here. The caller must already have handed the reference to the
    // row or released it.
    m_dragged = BRUSH_BUTTON_ITEM();
    m_nInsertIndex = -1;
    settleRow();
}

void AddBrushPanel::endDragMoveBrush() {
    if (!isDragging()) {
        return;
    }
    CCControlButton* button = m_dragged.button;
    reorderChild(button, 1);
    button->setScale(1);
    button->setOpacity(255);
    const int size = static_cast<int>(m_favourites.size());
    // An index of -1 means a drop outside the band and puts the favourite last. With five others
    // and the gap at 6 the result is 5, and settleRow then closes the empty slot.
    const int at = m_nInsertIndex < 0 ? size : std::min(m_nInsertIndex, size);
    m_favourites.insert(m_favourites.begin() + at, m_dragged);
    finishDrag();
}

void AddBrushPanel::endDragInsertBrush() {
    if (!isDragging()) {
        return;
    }
    CCControlButton* button = m_dragged.button;
    // Dropped outside the row, the copy is thrown away, and finishDrag brings the row back to its
    // slots.
    if (m_nInsertIndex < 0) {
        button->removeFromParentAndCleanup(true);
        button->release();
        finishDrag();
        return;
    }
    int tag = 0;
    if (static_cast<int>(m_favourites.size()) >= kFavouriteCount) {
        // the seventh favourite was pushed out of the row
        BRUSH_BUTTON_ITEM pushed = m_favourites[kFavouriteCount - 1];
        m_favourites.erase(m_favourites.begin() + (kFavouriteCount - 1));
        // The new favourite takes over the tag of the one it replaces, which is read before that
        // button is released.
        tag = pushed.button->getTag();
        pushed.button->removeFromParentAndCleanup(true);
        pushed.button->release();
    } else {
        tag = freeFavouriteTag();
    }
    button->setTag(tag);
    reorderChild(button, 1);
    button->setScale(1);
    button->setOpacity(255);
    button->setPreferredSize(CCSize(kFavouriteSide, kFavouriteSide));
    const int at = std::min(m_nInsertIndex, static_cast<int>(m_favourites.size()));
    m_favourites.insert(m_favourites.begin() + at, m_dragged);
    finishDrag();
}

void AddBrushPanel::cancelDrag() {
    if (!isDragging()) {
        return;
    }
    if (m_bInsert) {
        m_nInsertIndex = -1;
        endDragInsertBrush();
    } else {
        // Both end methods read -1 as a drop outside the row, so a cancelled drag needs no path of
        // its own.
        m_nInsertIndex = -1;
        // the lifted favourite goes back to the end of the row, as a drop outside it would
        endDragMoveBrush();
    }
    m_bInsert = false;
}

// ---- Done ---------------------------------------------------------------------------------------------------

void AddBrushPanel::onDone(CCObject*, unsigned int) {
    const std::string path = configFavouriteBrushFile();
    std::vector<std::string> refused;
    // The whole file is read again so that names past the row survive. With ten names, 0 to 6 are
    // overwritten by the row, 7 by the chosen brush, and 8 and 9 stay.
    std::vector<std::string> entries = NameList::read(path, NameList::checkBrushName, &refused);
    for (size_t j = 0; j < m_favourites.size(); ++j) {
        if (j < entries.size()) {
            entries[j] = m_favourites[j].name;
        } else {
            entries.push_back(m_favourites[j].name);
        }
    }
    if (const char* chosen = getSelectedBrush()) {
        if (static_cast<int>(entries.size()) > kReplaceEntry) {
            entries[kReplaceEntry] = chosen;
        } else {
            entries.push_back(chosen);
        }
    }
    // Names that failed the check are written back instead of being lost. They go last, so that
    // they do not shift the positions of the favourites and the replace entry.
    entries.insert(entries.end(), refused.begin(), refused.end());
    NameList::write(path, entries);
    donePanel();
    closePanel();
}
