// The canvas view's layer transforms and image filters.
// (Built with the transform and filter bars; until then the operations the workspace calls.)
#include "DrawView.h"

#include "support/CCNotificationCenter.h"

using namespace pel2d;

void DrawView::Transform_EnableShowController(bool) {
    m_bShowTransformController = false;
    m_bTransformChanged = false;
    m_fPreviewAngle = 0;
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetTransformBar");
}
void DrawView::Transform_ShowController(bool) {}
void DrawView::Transform_PointsInit() {}
void DrawView::Transform_Rotate(float, bool) {}
void DrawView::Transform_Apply() {}
void DrawView::applyTransform(bool) {
    Transform_EnableShowController(false);
    runModeSetUp(m_eState);
}
int DrawView::Transform_WhichControlPointSelected(CCPoint) { return -1; }
void DrawView::refreshImageFiltersBar() {}
void DrawView::layerChangeFilter(std::string) {}
void DrawView::layerGetFilterParam(std::string, int) {}
void DrawView::layerSetFilterParam(int, VARIABLE_VALUE, bool) {}
void DrawView::transformBegan(CCTouch*) {}
void DrawView::transformMoved(CCTouch*, bool) {}
