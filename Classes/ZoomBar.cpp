// Stand-in of the ZoomBar: what the workspace calls, until the real one is built.
#include "ZoomBar.h"

#include <algorithm>

#include "NodeFactory.h"
#include "support/CCNotificationCenter.h"
#include "cocoa/CCInteger.h"

using namespace pel2d;

ZoomBar* ZoomBar::create() { return createAutoreleased<ZoomBar>(); }

void ZoomBar::setUIValue(CCObject*) { m_fRatio = 1.0f; }
float ZoomBar::getZoomRatio() { return m_fRatio; }
void ZoomBar::setZoomRatio(float ratio) {
    m_fRatio = std::min(8.0f, std::max(0.2f, ratio));
    CCNotificationCenter::sharedNotificationCenter()->postNotification(
        "notificationZoomValue", CCInteger::create(static_cast<int>(m_fRatio * 100)));
}
