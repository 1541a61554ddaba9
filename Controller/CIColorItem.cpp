// The colour swatch.
#include "CIColorItem.h"

#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

// Shows a colour as a tinted image over a slightly wider frame layer. A touch does not activate
// the swatch: it posts a notification carrying the swatch, and activation happens when
// setColorItemActive is called. Until then setColorItemRGB returns without effect, so activate
// first and set the colour after.
const char* const kNotificationColorItemActive = "notificationColorItemActive";

namespace {

const char* const kSwatchImage = "coloritem.png";
const ccColor3B kInactiveFrame = {192, 192, 192};
const ccColor3B kActiveFrame = {0, 0, 0};
// The swatch leaves this much of the frame showing across its width.
const float kFrameShowing = 2;

// Wraps rather than clamps: 256 becomes 0 and 300 becomes 44.
GLubyte lowByte(int value) { return static_cast<GLubyte>(value & 0xff); }

}  // namespace

CIColorItem::CIColorItem()
    : m_pFrame(nullptr), m_pSwatch(nullptr), m_bActive(false), m_nRed(255), m_nGreen(255), m_nBlue(255) {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
}

CIColorItem::~CIColorItem() { removeAllChildren(); }

CIColorItem* CIColorItem::create() {
    CIColorItem* item = new CIColorItem();
    item->autorelease();
    return item;
}

void CIColorItem::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    if (m_pFrame == nullptr) {
        m_pFrame = CCLayerColor::create(ccc4(kInactiveFrame.r, kInactiveFrame.g, kInactiveFrame.b, 255), size.width,
                                        size.height);
        m_pFrame->setPosition(CCPointZero);
        addChild(m_pFrame, 0);
    }
    if (m_pSwatch == nullptr) {
        m_pSwatch = CCSprite::create(kSwatchImage);
        if (m_pSwatch != nullptr) {
            m_pSwatch->setPosition(CCPoint(size.width / 2, size.height / 2));
            // One factor from the width serves both directions: at width 20 an image 36 wide is
            // scaled by 18 / 36 = 0.5, which leaves one point of frame at the left and right.
            m_pSwatch->setScale((size.width - kFrameShowing) / m_pSwatch->getContentSize().width);
            addChild(m_pSwatch, 1);
        }
    }
}

void CIColorItem::setColorItemActive(bool active) {
    m_bActive = active;
    // The frame exists only after setContentSize; the flag is kept either way.
    if (m_pFrame != nullptr) {
        m_pFrame->setColor(active ? kActiveFrame : kInactiveFrame);
    }
}

void CIColorItem::setColorItemRGB(int r, int g, int b) {
    if (!m_bActive) {
        return;
    }
    if (m_pSwatch != nullptr) {
        m_pSwatch->setColor(ccc3(lowByte(r), lowByte(g), lowByte(b)));
    }
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
}

void CIColorItem::getColorItemRGB(int* r, int* g, int* b) {
    *r = m_nRed;
    *g = m_nGreen;
    *b = m_nBlue;
}

bool CIColorItem::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    if (!CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch))) {
        // Declining leaves the touch to handlers further down.
        return false;
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationColorItemActive, this);
    return true;
}
