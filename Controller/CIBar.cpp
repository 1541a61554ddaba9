// The property-bar base: background, separator and the touch guard.
#include "CIBar.h"

#include "sprite_nodes/CCSprite.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

const char* const kBackgroundImage = "property_bg.png";
const char* const kSeparatorImage = "property_separator.png";
const float kFirstSeparatorX = 60;
// The background overhangs the bar by half of this at the top and at the bottom.
const float kBackgroundOverhang = 3;
// The separator is this much shorter than the bar and sits half of it above the middle.
const float kSeparatorShortening = 10;
const float kSeparatorLift = 3;

}  // namespace

CIBar::CIBar() {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
}

CIBar::~CIBar() { removeAllChildren(); }

void CIBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);

    CCSprite* background = CCSprite::create(kBackgroundImage);
    if (background != nullptr) {
        const CCSize& image = background->getContentSize();
        background->setScaleX(size.width / image.width);
        background->setScaleY((size.height + kBackgroundOverhang) / image.height);
        background->setPosition(CCPoint(size.width / 2, size.height / 2));
        addChild(background, 0);
    }

    CCSprite* separator = CCSprite::create(kSeparatorImage);
    if (separator != nullptr) {
        separator->setScaleY((size.height - kSeparatorShortening) / separator->getContentSize().height);
        separator->setPosition(CCPoint(kFirstSeparatorX, size.height / 2 + kSeparatorLift));
        addChild(separator, 0);
    }
}

CCRect CIBar::rect() {
    const CCSize& size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CIBar::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }

bool CIBar::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }

float CIBar::getFirstSeparatorPositionX() { return kFirstSeparatorX; }
