// The floating panel: showing and hiding, layout, tracking rectangle, tooltips and front order.
#include "CIPanel.h"

#include <algorithm>
#include <vector>

#include "BridgeFunctions.h"
#include "CCDirector.h"
#include "CIImages.h"
#include "cocoa/CCArray.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace pel2d;
using namespace pel2d::extension;

// Shows a panel as a child of its parent layer, lays out its frame, content area and title bar,
// and keeps its tooltips and the shell's tracking rectangle up to date. Whether it is shown is not
// stored but looked up among the parent's children, which enable changes. setStyle has to come
// before setContentSize, which picks images and bar height by style. A touch inside the panel
// schedules updateOrder, which rearranges the panels in the same layer. Close, minimize, resize
// and done requests go on to the delegate, if there is one.
const float CIPanel::kPropertyBarHeight = 50;

namespace {

const float kPanelRaiseDelay = 0.05f;
const int kFrontZOrder = 2;
const int kBackZOrder = 1;
// The same level as kBackZOrder, so a panel that has just been shown is not in front until
// updateOrder raises it.
const int kShownZOrder = 1;
// The shadow frame reaches this far beyond every edge of the panel.
const float kFrameReach = 77;
const float kContentCap = 5;
const ccColor3B kContentTint = {199, 199, 199};

// What layout needs to know about a style; a null frameImage makes setContentSize stop after
// storing the size.
struct PanelLook {
    float barHeight;
    const char* frameImage;
    const char* contentImage;
    bool tinted;
};

// The panel's look for a style; null images for a style without one.
PanelLook lookForStyle(tagPanelStyle style) {
    switch (style) {
    case kPanelStyleDefault:
        return {23, "cipanel_background.png", "cipanel_content.png", true};
    case kPanelStyleSmall:
        return {20, "cipanel_background2.png", "cipanel_content2.png", false};
    default:
        return {0, nullptr, nullptr, false};
    }
}

}  // namespace

CIPanel::CIPanel()
    : m_pPanelBar(new CIPanelBar()),
      m_pDelegate(nullptr),
      m_eStyle(kPanelStyleDefault),
      m_pContentSprite(nullptr),
      m_pToolTip(new CIToolTip(this)),
      m_bTrackingAreaSent(false) {
    // The bar now has two references, the one from new and the one addChild takes; the destructor
    // relies on the first.
    addChild(m_pPanelBar, 1);
    m_pPanelBar->setContainer(this);
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
}

CIPanel::~CIPanel() {
    m_pToolTip->release();
    // Skipped when no rectangle was sent or enable(false) has already taken it back.
    if (m_bTrackingAreaSent) {
        removeMouseTrackingArea();
    }
    removeAllChildren();
    // The panel's own reference has kept the bar alive through removeAllChildren. Its back pointer
    // is cleared before the release, in case something else still holds the bar.
    m_pPanelBar->setContainer(nullptr);
    m_pPanelBar->release();
}

// position and tracking rectangle -------------------------------------------------------------

void CIPanel::setPosition(const CCPoint& position) {
    // The base class stores the position first, because addMouseTrackingArea reads it back.
    CCLayer::setPosition(position);
    addMouseTrackingArea();
    m_pToolTip->Refresh(true);
}

// The qualified call bypasses the override above, so the tracking rectangle and tooltips are not
// refreshed here or in the two setters below.
void CIPanel::setPosition(float x, float y) { CCLayer::setPosition(CCPoint(x, y)); }

void CIPanel::setPositionX(float x) { CCLayer::setPosition(CCPoint(x, getPosition().y)); }

void CIPanel::setPositionY(float y) { CCLayer::setPosition(CCPoint(getPosition().x, y)); }

void CIPanel::addMouseTrackingArea() {
    if (m_strClassName.empty()) {
        return;
    }
    const CCPoint& position = getPosition();
    const CCSize& size = getContentSize();
    ::addMouseTrackingArea(m_strClassName.c_str(), position.x, position.y, size.width, size.height);
    m_bTrackingAreaSent = true;
}

void CIPanel::removeMouseTrackingArea() {
    if (m_strClassName.empty()) {
        return;
    }
    ::removeMouseTrackingArea(m_strClassName.c_str());
    m_bTrackingAreaSent = false;
}

CCRect CIPanel::allowedOrigins(const CCSize& visibleSize) {
    const CCSize& size = getContentSize();
    const float top = visibleSize.height - kPropertyBarHeight;
    // A panel that fits lies wholly inside; one too wide covers the width (its title bar spans
    // it); one too tall hangs from just below the property bars.
    float minX = std::min(0.0f, visibleSize.width - size.width);
    // In an 800x600 area, top is 550. A 200x300 panel gets x 0..600 and y 0..250. A 1000x700 panel
    // gets x -200..0 and y fixed at -150, which keeps its upper edge at 550.
    float maxX = std::max(0.0f, visibleSize.width - size.width);
    float maxY = top - size.height;
    float minY = std::min(0.0f, maxY);
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

bool CIPanel::fitsIn(const CCSize& visibleSize) {
    const CCSize& size = getContentSize();
    // True exactly when allowedOrigins yields no negative origin; a panel that fills the space to
    // the last point still fits.
    return size.width <= visibleSize.width && size.height + kPropertyBarHeight <= visibleSize.height;
}

// showing and hiding ---------------------------------------------------------------------------

bool CIPanel::isShown(CCLayer* parent) { return parent != nullptr && parent->getChildByTag(getTag()) != nullptr; }

void CIPanel::setParentLayer(CCLayer* layer) {
    CCLayer* previous = m_parentLayer.get();
    if (previous != nullptr && previous != layer && isShown(previous)) {
        // Removal drops the old layer's reference while this method goes on using the panel, so
        // someone else must hold one.
        previous->removeChild(this, false);
    }
    // Stored before enable, which reads it to find the layer to join.
    m_parentLayer = layer;
    enable(true);
}

void CIPanel::enable(bool on) {
    CCLayer* parent = m_parentLayer.get();
    if (on) {
        if (parent == nullptr) {
            return;
        }
        // The lookup goes by tag, so each panel needs a tag of its own within the layer; a sibling
        // with the same tag would keep this one from being added.
        if (!isShown(parent)) {
            parent->addChild(this, kShownZOrder);
        }
        m_pToolTip->Refresh(true);
        addMouseTrackingArea();
        return;
    }
    m_pToolTip->Refresh(false);
    removeMouseTrackingArea();
    // isShown answers false for a null parent, so hiding also works once the layer is gone. The
    // removal comes last because it may drop the panel's last reference.
    if (isShown(parent)) {
        parent->removeChild(this, false);
    }
}

void CIPanel::addToolTip(CCLayer* control, const std::string& text) {
    m_pToolTip->AddToolTip(control, text);
    m_pToolTip->Refresh(true);
}

// layout ---------------------------------------------------------------------------------------

float CIPanel::getPanelBarHeight() { return lookForStyle(m_eStyle).barHeight; }

void CIPanel::setStyle(tagPanelStyle style) {
    m_eStyle = style;
    m_pPanelBar->setStyle(style);
}

void CIPanel::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    PanelLook look = lookForStyle(m_eStyle);
    if (look.frameImage == nullptr) {
        return;
    }
    const float w = size.width;
    const float h = size.height;

    // The origin is at the bottom left, so a bar of 23 on a panel 300 high sits at y = 277.
    m_pPanelBar->setPosition(ccp(0, h - look.barHeight));
    m_pPanelBar->setContentSize(CCSize(w, look.barHeight));

    CCSize frameImage = ciImageSize(look.frameImage);
    // The outer 77 points of the image are the unstretched border. A panel 300 wide gets a frame
    // of 454, centred, so that this border falls just outside the panel's edges.
    CCScale9Sprite* frame = CCScale9Sprite::create(
        look.frameImage, CCRect(0, 0, frameImage.width, frameImage.height),
        CCRect(kFrameReach, kFrameReach, frameImage.width - 2 * kFrameReach, frameImage.height - 2 * kFrameReach));
    if (frame != nullptr) {
        frame->setAnchorPoint(ccp(0.5f, 0.5f));
        frame->setPosition(ccp(w / 2, h / 2));
        frame->setPreferredSize(CCSize(w + 2 * kFrameReach, h + 2 * kFrameReach));
        // Negative z orders draw beneath the panel's other children, with the frame below the
        // content area.
        addChild(frame, -10);
    }

    CCSize contentImage = ciImageSize(look.contentImage);
    CCScale9Sprite* content = CCScale9Sprite::create(
        look.contentImage, CCRect(0, 0, contentImage.width, contentImage.height),
        CCRect(kContentCap, kContentCap, contentImage.width - 2 * kContentCap, contentImage.height - 2 * kContentCap));
    if (content != nullptr) {
        content->setAnchorPoint(ccp(0.5f, 0.5f));
        content->setPosition(ccp(w / 2, h / 2));
        content->setPreferredSize(CCSize(w, h));
        if (look.tinted) {
            content->setColor(kContentTint);
        }
        addChild(content, -1);
        // Borrowed from the child list, which owns the sprite; setBackground tints through it.
        m_pContentSprite = content;
    }
}

void CIPanel::setTitle(const std::string& text) { m_pPanelBar->setTitle(text); }

void CIPanel::setActive(bool active) { m_pPanelBar->setActive(active); }

void CIPanel::removeButtonDone() { m_pPanelBar->removeButtonDone(); }

void CIPanel::setBackground(int r, int g, int b) {
    // There is nothing to tint until setContentSize has run with a style that has images.
    if (m_pContentSprite != nullptr) {
        m_pContentSprite->setColor(
            ccc3(static_cast<GLubyte>(r & 0xff), static_cast<GLubyte>(g & 0xff), static_cast<GLubyte>(b & 0xff)));
    }
}

// delegate -------------------------------------------------------------------------------------

void CIPanel::closePanel() {
    // Tooltips go first, since the delegate may hide or release the panel during its call.
    m_pToolTip->Refresh(false);
    if (m_pDelegate != nullptr) {
        m_pDelegate->closePanel(this);
    }
}

void CIPanel::minimizePanel() {
    if (m_pDelegate != nullptr) {
        m_pDelegate->minimizePanel(this);
    }
}

void CIPanel::resizePanel() {
    if (m_pDelegate != nullptr) {
        m_pDelegate->resizePanel(this);
    }
}

void CIPanel::donePanel() {
    if (m_pDelegate != nullptr) {
        m_pDelegate->donePanel(this);
    }
}

// touches and order ----------------------------------------------------------------------------

void CIPanel::registerWithTouchDispatcher() {
    // The last argument swallows claimed touches, so delegates of lower priority do not receive
    // them.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool CIPanel::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    if (!CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch))) {
        return false;
    }
    // Cancelling the pending call restarts the delay, so touches in quick succession lead to a
    // single reordering.
    unschedule(schedule_selector(CIPanel::updateOrder));
    scheduleOnce(schedule_selector(CIPanel::updateOrder), kPanelRaiseDelay);
    return true;
}

void CIPanel::updateOrder(float) {
    CCLayer* parent = m_parentLayer.get();
    if (parent == nullptr) {
        return;
    }
    // collected first: a change of z order may re-sort the parent's children
    std::vector<CIPanel*> inFront;
    if (CCArray* children = parent->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            CIPanel* panel = dynamic_cast<CIPanel*>(children->objectAtIndex(i));
            // Children that are not panels fail the cast and keep their z order.
            if (panel != nullptr && panel->getZOrder() == kFrontZOrder) {
                inFront.push_back(panel);
            }
        }
    }
    for (CIPanel* panel : inFront) {
        // This panel may be among them; it drops too and is raised again below.
        panel->setZOrder(kBackZOrder);
    }
    // The panel may have been hidden during the delay. The others have then still dropped to the
    // back level, and none is in front.
    if (isShown(parent)) {
        setZOrder(kFrontZOrder);
    }
}
