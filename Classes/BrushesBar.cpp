// The brushes bar: favourites row, replace button, brush sliders and the drag that reorders the
// favourites.
#include "BrushesBar.h"

#include <cmath>
#include <cstring>

#include "BarControls.h"
#include "NameList.h"
#include "NodeFactory.h"
#include "PlatformHelpers.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using pel2d::extension::CCControlSlider;
using pel2d::extension::CCScale9Sprite;

namespace {

// Shows a row of favourite brushes that can be chosen, replaced or dragged into another order,
// next to the sliders of the chosen one. init reads the names; the children are made when
// setContentSize lays out the row, and each layout rebuilds the favourite buttons. A button's tag
// is its index in m_names and stays with it, while its x tells which slot it stands on. The bar
// forwards touches to the touched button, whose events come back through selectBrush. A drag
// changes positions only, and DelayProcess later reads the new order off them.
const char* const kToolImage = "tool_brush.png";
const char* const kReplaceImage = "property_brush_replace.png";
const char* const kSeparatorImage = "property_separator.png";
// Two slot positions are the same slot when their x differ by less than this.
constexpr float kSlotTolerance = 0.1f;
// Scale and opacity of the image that follows the pointer during a drag.
constexpr float kDragImageScale = 0.45f;
constexpr GLubyte kDragImageOpacity = 128;
// The tag of the action that writes the favourites after a drop.
constexpr int kRewriteActionTag = 0x0B5E;

}  // namespace

BrushesBar::BrushesBar() {}

BrushesBar::~BrushesBar() {
    removeAllChildren();
    m_pDelegate = nullptr;
}

BrushesBar* BrushesBar::create() { return createAutoreleased<BrushesBar>(); }

// The path has to be set before readNames uses it. No child is made here, because the layout takes
// its measures from the bar's height.
bool BrushesBar::init() {
    m_strFavouritesPath = configFavouriteBrushFile();
    readNames();
    setTouchPriority(kTouchPriority);
    return true;
}

// Changes what the tags of existing buttons refer to, so a row already laid out must be rebuilt
// afterwards, as refreshBrushes does.
void BrushesBar::readNames() {
    m_refused.clear();
    m_names = NameList::read(m_strFavouritesPath, NameList::checkBrushName, &m_refused);
}

// The index is checked because m_nSelected starts at 0 even without favourites and keeps its value
// when a shorter list is read.
std::string BrushesBar::selectedName() const {
    return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_names.size()) ? m_names[m_nSelected] : std::string();
}

// ---- layout ------------------------------------------------------------------------------------------

void BrushesBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    layoutRow();
}

// The tag set here links the button to its name for its whole life: selectBrush takes the preview
// from it and DelayProcess the name to write. Drag-inside is registered beside touch-up because it
// is what starts a drag.
CCControlButton* BrushesBar::makeFavouriteButton(int index) {
    const float h = getContentSize().height;
    CCControlButton* button =
        BarControls::imageButton(NameList::previewImage(m_names[index]).c_str(), CCSize(h - 20, h - 20));
    button->setTag(index);
    button->getBackgroundSprite()->setColor(ccWHITE);
    button->setTouchPriority(kButtonTouchPriority);
    button->addTargetWithActionForControlEvents(
        this, cccontrol_selector(BrushesBar::selectBrush),
        extension::CCControlEventTouchUpInside | extension::CCControlEventTouchDragInside);
    return button;
}

// Also ends a drag in progress, since a layout can come in the middle of one: the touched button
// is gone and the old slot numbers mean nothing in the new row.
void BrushesBar::removeButtons() {
    for (CCControlButton* button : m_buttons) {
        button->removeFromParentAndCleanup(true);
    }
    m_buttons.clear();
    m_pTouchedButton = nullptr;
    removeDragImage();
    m_nCurrentDragSlot = -1;
    m_nDragStartSlot = -1;
}

// Slots are h - 10 apart and buttons h - 20 wide, which leaves 10 between neighbours. With h = 60
// and eight favourites, the buttons are 40 wide and stand at x0 + 50 to x0 + 400, the replace
// button at x0 + 450 and the separator at x0 + 500. Fixed children are made on the first call and
// only placed again later.
void BrushesBar::layoutRow() {
    const float h = getContentSize().height;
    const float y = h / 2 + 1;
    const float x0 = getFirstSeparatorPositionX();
    const float step = h - 10;

    if (m_pToolSprite == nullptr) {
        m_pToolSprite = BarControls::sprite(kToolImage);
        addChild(m_pToolSprite, 0);
    }
    m_pToolSprite->setPosition(CCPoint(x0 / 2, y));

    removeButtons();
    m_slots.clear();
    // Names past the eighth get no button but stay in m_names, so that DelayProcess can write them
    // back.
    const int count = std::min(static_cast<int>(m_names.size()), kMaxButtons);
    for (int i = 0; i < count; ++i) {
        CCControlButton* button = makeFavouriteButton(i);
        const CCPoint slot(x0 + (i + 1) * step, y);
        button->setPosition(slot);
        m_slots.push_back(slot);
        addChild(button, 0);
        m_buttons.push_back(button);
    }
    // The rebuilt buttons all start white, so the mark of the selected one has to be put back.
    if (m_nSelected >= 0 && m_nSelected < count) {
        m_buttons[m_nSelected]->getBackgroundSprite()->setColor(ccGRAY);
    }

    if (m_pReplaceButton == nullptr) {
        m_pReplaceButton = BarControls::imageButton(kReplaceImage, CCSize(h - 20, h - 20));
        m_pReplaceButton->setTouchPriority(kControlTouchPriority);
        m_pReplaceButton->addTargetWithActionForControlEvents(this, cccontrol_selector(BrushesBar::replaceBrush),
                                                              extension::CCControlEventTouchUpInside);
        addChild(m_pReplaceButton, 0);
    }
    m_pReplaceButton->setPreferredSize(CCSize(h - 20, h - 20));
    m_pReplaceButton->setPosition(CCPoint(x0 + (count + 1) * step, y));

    if (m_pSeparator == nullptr) {
        m_pSeparator = BarControls::sprite(kSeparatorImage, CCSize(2, 40));
        addChild(m_pSeparator, 0);
    }
    const float separatorX = x0 + (count + 2) * step;
    m_pSeparator->setScaleY((h - 5) / m_pSeparator->getContentSize().height);
    m_pSeparator->setPosition(CCPoint(separatorX, y));

    m_sliders.create(this, this, cccontrol_selector(BrushesBar::sliderValueChanged), kControlTouchPriority);
    m_sliders.layout(separatorX, h);
}

// ---- choosing ------------------------------------------------------------------------------------------

void BrushesBar::setCurrentBrush() {
    const std::string name = selectedName();
    if (name.empty()) {
        return;
    }
    // The brush is set before the sliders, because each slider restored from the record reports
    // its change and so writes a setting through the same delegate.
    if (m_pDelegate != nullptr) {
        m_pDelegate->setBrush(name.c_str());
    }
    setSliderValueFromRecord();
}

void BrushesBar::setSliderValueFromRecord() { m_sliders.setFromRecord(selectedName()); }

// The old button is whitened while m_nSelected still points to it. The new index must be in place
// before setCurrentBrush, since both the brush and the record are looked up through selectedName.
// A tag also works as an index into m_buttons, because a drag never reorders that vector.
void BrushesBar::select(CCControlButton* button) {
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_buttons.size())) {
        m_buttons[m_nSelected]->getBackgroundSprite()->setColor(ccWHITE);
    }
    m_nSelected = button->getTag();
    button->getBackgroundSprite()->setColor(ccGRAY);
    setCurrentBrush();
}

// A touch-up selects the button. A drag-inside starts a drag, but only with the button that is
// already selected, so another favourite has to be tapped first.
void BrushesBar::selectBrush(CCObject* sender, unsigned int event) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (button == nullptr) {
        return;
    }
    if (event == extension::CCControlEventTouchUpInside) {
        select(button);
        return;
    }
    // Drag-inside can come again with each move of the pointer; an existing drag image means that
    // the drag has already begun.
    if (event != extension::CCControlEventTouchDragInside || m_pDragImage != nullptr) {
        return;
    }
    // The slot comes from the position and not from the tag, as the two differ once the row has
    // been reordered. A button between two slots gives -1 and cannot be picked up.
    const int slot = getButtonIndex(button);
    if (slot < 0 || button->getTag() != m_nSelected) {
        return;
    }
    m_pDragImage = BarControls::nineSlice(NameList::previewImage(m_names[button->getTag()]).c_str());
    m_pDragImage->setScale(kDragImageScale);
    m_pDragImage->setOpacity(kDragImageOpacity);
    m_pDragImage->setPosition(button->getPosition());
    // Hiding the button takes it out of getButtonFromPos, so its slot counts as empty and the
    // neighbours can close up. The button itself stays where it is until the drop.
    button->setVisible(false);
    m_nCurrentDragSlot = slot;
    m_nDragStartSlot = slot;
    addChild(m_pDragImage, 2);
}

// Works on whichever button stands at slot 7 now, whatever its tag. With fewer than eight
// favourites that slot does not exist and nothing happens.
void BrushesBar::replaceBrush(CCObject*, unsigned int) {
    CCControlButton* button = getButtonFromPos(kReplaceSlot, 0);
    if (button == nullptr) {
        return;
    }
    button->setHighlighted(true);
    // Selecting comes before the notification, so that an observer asking the bar for its
    // selection gets the favourite to be replaced.
    select(button);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationActiveAddBrushPanel");
}

void BrushesBar::sliderValueChanged(CCObject* sender, unsigned int) {
    m_sliders.valueChanged(dynamic_cast<CCControlSlider*>(sender), m_pDelegate, selectedName());
}

void BrushesBar::refreshBrushes() {
    // A pending rewrite would read its order from positions that the rebuild below discards.
    stopActionByTag(kRewriteActionTag);
    readNames();
    layoutRow();
    // The first button is selected, or the replace slot when there is one. The selected index is
    // kept until then, so that selecting whitens the button the row showed as selected.
    if (m_buttons.empty()) {
        // No buttons means no names, so selectedName gives "" whatever index is left in
        // m_nSelected.
        return;
    }
    const int index = static_cast<int>(m_buttons.size()) < kMaxButtons ? 0 : kReplaceSlot;
    select(m_buttons[index]);
}

// ---- lookups ----------------------------------------------------------------------------------------------

int BrushesBar::getButtonIndex(CCControlButton* button) {
    if (button == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (std::fabs(m_slots[i].x - button->getPositionX()) < kSlotTolerance) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Counts in the order of m_buttons, not of arrival at the slot. A hidden button is passed over,
// which keeps the dragged one out of the search; n = 1 finds the second of two buttons sharing a
// slot.
CCControlButton* BrushesBar::getButtonFromPos(int slot, int n) {
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || m_buttons.empty()) {
        return nullptr;
    }
    int found = 0;
    for (CCControlButton* button : m_buttons) {
        if (button->isVisible() && std::fabs(button->getPositionX() - m_slots[slot].x) < kSlotTolerance) {
            if (found == n) {
                return button;
            }
            ++found;
        }
    }
    return nullptr;
}

// Searches all names, so the index found can be 8 or more and then has no button.
int BrushesBar::isBrushInVector(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- touches and the drag -----------------------------------------------------------------------------

bool BrushesBar::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!containsTouchLocation(touch)) {
        return false;
    }
    // Only the favourite buttons are offered the touch: the sliders carry tags 0, 3, 4 and 5 too.
    for (CCControlButton* button : m_buttons) {
        if (button->ccTouchBegan(touch, event)) {
            m_pTouchedButton = button;
            break;
        }
    }
    // A touch on the bar is claimed even when no button took it; the later handlers then find
    // m_pTouchedButton null.
    return true;
}

// The button goes first, because its drag-inside event can create the drag image through
// selectBrush; the image then jumps to the pointer in the same call.
void BrushesBar::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->ccTouchMoved(touch, event);
    }
    if (m_pDragImage != nullptr) {
        const CCPoint point = convertTouchToNodeSpace(touch);
        m_pDragImage->setPosition(point);
        MoveBrushButtonsWhileDrag(point);
    }
}

void BrushesBar::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->setVisible(true);
        // After a plain tap both slots are -1, and after a drag back to the start they are equal;
        // neither moves the button or schedules a write.
        if (m_nCurrentDragSlot >= 0 && m_nCurrentDragSlot != m_nDragStartSlot &&
            m_nCurrentDragSlot < static_cast<int>(m_slots.size())) {
            m_pTouchedButton->setPosition(m_slots[m_nCurrentDragSlot]);
            // Restarts the wait, so that several quick drops lead to one write after the last. The
            // delay of 0.9 s must stay longer than the 0.2 s a neighbour takes to move, since
            // DelayProcess reads the order from where the buttons stand.
            stopActionByTag(kRewriteActionTag);
            CCAction* rewrite =
                CCSequence::createWithTwoActions(CCDelayTime::create(kRewriteDelay),
                                                 CCCallFunc::create(this, callfunc_selector(BrushesBar::DelayProcess)));
            rewrite->setTag(kRewriteActionTag);
            runAction(rewrite);
        }
        // Forwarded once the button is visible and on its new slot, so that it handles the end of
        // the touch there.
        m_pTouchedButton->ccTouchEnded(touch, event);
    }
    m_pTouchedButton = nullptr;
    m_nCurrentDragSlot = -1;
    m_nDragStartSlot = -1;
    removeDragImage();
}

void BrushesBar::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // A cancelled drag drops nothing: the button comes back where it started.
    if (m_pTouchedButton != nullptr) {
        m_pTouchedButton->setVisible(true);
        m_pTouchedButton->ccTouchCancelled(touch, event);
    }
    m_pTouchedButton = nullptr;
    m_nCurrentDragSlot = -1;
    m_nDragStartSlot = -1;
    removeDragImage();
}

// The null pointer is also the sign that no drag is running, which selectBrush and ccTouchMoved
// test.
void BrushesBar::removeDragImage() {
    if (m_pDragImage != nullptr) {
        m_pDragImage->removeFromParentAndCleanup(true);
        m_pDragImage = nullptr;
    }
}

// Keeps the slot under the pointer empty by shifting the buttons between it and the previous empty
// slot. With slots at 50, 100, 150 and 200 and a drag from slot 0, x = 170 gives k = 2, and the
// buttons of slots 1 and 2 move to 0 and 1. Going back to x = 120 gives k = 1, and the button now
// on slot 1 moves to 2. Left of the first slot k stays 0. Call it only during a drag, when
// m_nCurrentDragSlot is a real slot.
void BrushesBar::MoveBrushButtonsWhileDrag(const CCPoint& point) {
    const int m = static_cast<int>(m_slots.size()) - 1;
    if (m < 0) {
        return;
    }
    const float x = point.x;
    // A point on a slot's centre belongs to that slot.
    int k = 0;
    if (x >= m_slots[m].x) {
        k = m;
    } else {
        for (int i = 0; i < m; ++i) {
            if (m_slots[i].x <= x && x < m_slots[i + 1].x) {
                k = i;
                break;
            }
        }
    }
    const int c = m_nCurrentDragSlot;
    if (k == c) {
        return;
    }
    // A button still on its way between slots is not found and misses this shift. That can leave
    // two on one slot, the case DelayProcess repairs first.
    auto moveButton = [this](int from, int to) {
        if (CCControlButton* button = getButtonFromPos(from, 0)) {
            button->runAction(CCMoveTo::create(kMoveDuration, m_slots[to]));
        }
    };
    if (c < k) {
        for (int s = c + 1; s <= k; ++s) {
            moveButton(s, s - 1);
        }
    } else {
        for (int s = k; s <= c - 1; ++s) {
            moveButton(s, s + 1);
        }
    }
    m_nCurrentDragSlot = k;
}

// The name for slot i is found through the tag of the button standing there. With names A, B, C
// and A dropped on slot 2, the slots hold tags 1, 2, 0 and the file gets B, C, A. m_names keeps
// its old order, so the tags stay valid for the next drag.
void BrushesBar::DelayProcess() {
    const int buttons = static_cast<int>(m_buttons.size());
    // Repair: a second visible button on a slot goes to the first slot without one.
    for (int a = 0; a < buttons && a < static_cast<int>(m_slots.size()); ++a) {
        CCControlButton* second = getButtonFromPos(a, 1);
        if (second == nullptr) {
            continue;
        }
        for (int free = 0; free < static_cast<int>(m_slots.size()); ++free) {
            if (getButtonFromPos(free, 0) == nullptr) {
                // A move still running would carry the button away from the slot it is given here.
                second->stopAllActions();
                second->setPosition(m_slots[free]);
                break;
            }
        }
    }
    std::vector<std::string> order;
    for (size_t i = 0; i < m_names.size(); ++i) {
        CCControlButton* button =
            static_cast<int>(i) < kMaxButtons ? getButtonFromPos(static_cast<int>(i), 0) : nullptr;
        // Names past the eighth, and a slot where no button stands, keep the name of their own
        // index.
        const int index = button != nullptr ? button->getTag() : static_cast<int>(i);
        order.push_back(m_names[index]);
    }
    order.insert(order.end(), m_refused.begin(), m_refused.end());
    NameList::write(m_strFavouritesPath, order);
}
