// The panel title bar: look, buttons and dragging.
#include "CIPanelBar.h"

#include <algorithm>

#include "CCDirector.h"
#include "CIImages.h"
#include "CIPanel.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Builds a panel's title bar from child nodes, with the style choosing images and font size. The
// style must be set before setContentSize, and setContentSize before setTitle, since the later
// calls read what the earlier ones stored. The buttons act through m_pContainer while dragging and
// raising act on the parent node, so a working bar needs both to be its panel. m_nReady admits one
// drag at a time: ccTouchBegan takes it, and ccTouchEnded or ccTouchCancelled gives it back.
const char* const kCloseImage = "cipanel_close.png";
const char* const kDoneImage = "Icon.png";
const float kCloseButtonLeft = 5;
const float kPanelRaiseDelay = 0.05f;
// Tints multiply the image's colours: 192 of 255 shows it at about 75% brightness, 211 at about
// 83%.
const ccColor3B kActiveTint = {192, 192, 192};
const ccColor3B kInactiveTint = {211, 211, 211};

struct BarLook {
    const char* image;
    float titleFontSize;
};

// The bar's look for a style; null image for a style without one.
BarLook lookForStyle(tagPanelStyle style) {
    // The null image is a signal to the callers: setContentSize then adds no background and
    // setTitle makes no label.
    switch (style) {
    case kPanelStyleDefault:
        return {"cipanel_bar.png", 13};
    case kPanelStyleSmall:
        return {"cipanel_bar2.png", 12};
    default:
        return {nullptr, 0};
    }
}

}  // namespace

CIPanelBar::CIPanelBar()
    : m_nReady(1),
      m_pCloseButton(nullptr),
      m_pDoneButton(nullptr),
      m_pContainer(nullptr),
      m_pTitleLabel(nullptr),
      m_pBarBackground(nullptr),
      m_eStyle(kPanelStyleDefault) {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
}

CIPanelBar::~CIPanelBar() {
    removeAllChildren();
    // Balances the retain in setContentSize. Removing the children gives up only the parent's
    // reference, which a detached button no longer has.
    CC_SAFE_RELEASE(m_pDoneButton);
}

CCControlButton* CIPanelBar::makeButton(const char* image, SEL_CCControlHandler action) {
    CCControlButton* button = CCControlButton::create(ciWholeImageNineSlice(image));
    if (button == nullptr) {
        return nullptr;
    }
    addChild(button, 0);
    button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
    // Lower numbers are asked first, so a press on a button is taken before the bar could start a
    // drag with it.
    button->setTouchPriority(kButtonTouchPriority);
    return button;
}

void CIPanelBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width;
    const float h = size.height;

    BarLook look = lookForStyle(m_eStyle);
    if (look.image != nullptr) {
        CCSize image = ciImageSize(look.image);
        // The second rectangle is the part that stretches: 5 points at the left and right and 5
        // along one long edge keep their size. An image 40 points wide stretches its middle 30.
        CCScale9Sprite* background = CCScale9Sprite::create(look.image, CCRect(0, 0, image.width, image.height),
                                                            CCRect(5, 0, image.width - 10, image.height - 5));
        if (background != nullptr) {
            background->setAnchorPoint(ccp(0.5f, 0.5f));
            background->setPosition(ccp(w / 2, h / 2));
            background->setPreferredSize(CCSize(w, h));
            addChild(background, -2);
            m_pBarBackground = background;
        }
    }

    if (m_pCloseButton == nullptr) {
        m_pCloseButton = makeButton(kCloseImage, cccontrol_selector(CIPanelBar::onClosePanel));
    }
    // The pointer stays set after removeButtonDone, so a later layout neither makes a second
    // button nor attaches the detached one again.
    if (m_pDoneButton == nullptr) {
        m_pDoneButton = makeButton(kDoneImage, cccontrol_selector(CIPanelBar::onDonePanel));
        // the bar keeps the done button while it is detached (removeButtonDone)
        CC_SAFE_RETAIN(m_pDoneButton);
    }

    // In a bar 23 points high s is 11.5: close is centred at (10.75, 11.5) and done at (w - 5.75,
    // 5.75), flush with the right and bottom edges.
    const float s = h / 2;
    if (m_pCloseButton != nullptr) {
        m_pCloseButton->setPreferredSize(CCSize(s, s));
        m_pCloseButton->setPosition(ccp(kCloseButtonLeft + s / 2, h / 2));
    }
    if (m_pDoneButton != nullptr) {
        m_pDoneButton->setPreferredSize(CCSize(s, s));
        m_pDoneButton->setPosition(ccp(w - s / 2, s / 2));
    }
}

void CIPanelBar::setTitle(const std::string& text) {
    if (m_pTitleLabel == nullptr) {
        BarLook look = lookForStyle(m_eStyle);
        if (look.image == nullptr) {
            return;
        }
        m_pTitleLabel = CCLabelTTF::create(text.c_str(), "Arial", look.titleFontSize);
        if (m_pTitleLabel == nullptr) {
            return;
        }
        // Font size and position are taken once, when the label is made; later calls change only
        // the text.
        const CCSize& size = getContentSize();
        m_pTitleLabel->setPosition(ccp(size.width / 2, size.height / 2));
        m_pTitleLabel->setColor(ccBLACK);
        addChild(m_pTitleLabel, 1);
    }
    m_pTitleLabel->setString(text.c_str());
}

void CIPanelBar::setActive(bool active) {
    if (m_pBarBackground != nullptr) {
        m_pBarBackground->setColor(active ? kActiveTint : kInactiveTint);
    }
}

void CIPanelBar::removeButtonDone() {
    if (m_pDoneButton != nullptr) {
        removeChild(m_pDoneButton, true);
    }
}

// buttons ------------------------------------------------------------------------------------

CIPanelDelegate* CIPanelBar::containerDelegate() {
    return m_pContainer != nullptr ? m_pContainer->getPanelDelegate() : nullptr;
}

void CIPanelBar::onClosePanel(CCObject*, unsigned int) {
    if (m_pContainer != nullptr) {
        // Close goes to the panel itself, whereas the other actions go straight to the panel's
        // delegate.
        m_pContainer->closePanel();
    }
}

void CIPanelBar::onDonePanel(CCObject*, unsigned int) {
    if (CIPanelDelegate* delegate = containerDelegate()) {
        delegate->donePanel(m_pContainer);
    }
}

void CIPanelBar::onMinimizePanel(CCObject*, unsigned int) {
    if (CIPanelDelegate* delegate = containerDelegate()) {
        delegate->minimizePanel(m_pContainer);
    }
}

void CIPanelBar::onResizePanel(CCObject*, unsigned int) {
    if (CIPanelDelegate* delegate = containerDelegate()) {
        delegate->resizePanel(m_pContainer);
    }
}

// dragging -----------------------------------------------------------------------------------

bool CIPanelBar::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    if (m_nReady != 1 || !CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch))) {
        return false;
    }
    m_nReady = 0;
    m_currentLocation = touch->getLocation();
    m_previousLocation = m_currentLocation;
    return true;
}

void CIPanelBar::ccTouchMoved(CCTouch* touch, CCEvent*) {
    m_previousLocation = m_currentLocation;
    // World coordinates are needed here: the bar travels with its panel, so a distance measured in
    // the bar's own space would be distorted by the movement itself.
    m_currentLocation = touch->getLocation();
    CIPanel* panel = dynamic_cast<CIPanel*>(getParent());
    if (panel == nullptr) {
        return;
    }
    const CCPoint& position = panel->getPosition();
    // A pointer going from (100, 100) to (110, 95) takes a panel at (50, 200) to (60, 195).
    CCPoint moved = ccpAdd(position, ccpSub(m_currentLocation, m_previousLocation));
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    CCRect allowed = panel->allowedOrigins(visible);
    if (!allowed.containsPoint(moved)) {
        if (panel->fitsIn(visible) && allowed.containsPoint(position)) {
            // a step that would carry the panel out is dropped, and its distance with it
            return;
        }
        // a panel too large for the visible area, or left outside it (the window shrank, or
        // code placed it there), is held where its title bar stays within reach
        moved.x = std::max(allowed.getMinX(), std::min(moved.x, allowed.getMaxX()));
        // If the range is inverted, the outer max makes the minimum win.
        moved.y = std::max(allowed.getMinY(), std::min(moved.y, allowed.getMaxY()));
    }
    panel->setPosition(moved);
    panel->addMouseTrackingArea();
}

void CIPanelBar::ccTouchEnded(CCTouch*, CCEvent*) {
    m_nReady = 1;
    // Clearing a pending call first makes the full delay run again from this release.
    unschedule(schedule_selector(CIPanelBar::updateOrder));
    scheduleOnce(schedule_selector(CIPanelBar::updateOrder), kPanelRaiseDelay);
}

void CIPanelBar::ccTouchCancelled(CCTouch*, CCEvent*) {
    // the drag is over; nothing moves or comes to the front
    m_nReady = 1;
}

void CIPanelBar::updateOrder(float) {
    // The parent is looked up when the delay ends, so a bar detached meanwhile does nothing.
    if (CIPanel* panel = dynamic_cast<CIPanel*>(getParent())) {
        panel->updateOrder();
    }
}
