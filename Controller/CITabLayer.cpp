// A tab view's page.
#include "CITabLayer.h"

#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

// Clears its children on destruction and tests touches in the page's own space, so the test holds
// wherever the page stands.
CITabLayer::~CITabLayer() { removeAllChildren(); }

void CITabLayer::setContentSize(const CCSize& size) { CCLayer::setContentSize(size); }

bool CITabLayer::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    return CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch));
}
