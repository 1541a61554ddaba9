// The canvas view's text layers.
// (Placed and edited on the canvas once the text bar exists; until then the operations the
// workspace calls.)
#include "DrawView.h"

using namespace pel2d;

void DrawView::setLayerText(CCString*) {}
void DrawView::setLayerTextFont(CCObject*) {}
void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT*, bool) {}
DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int) { return DRAWING_TEXT_FORMAT{}; }
void DrawView::setLayerTextShowBezier(bool) {}
void DrawView::editBoxLostFocus() {}
void DrawView::getAndSetTextUIInfo(int) {}
void DrawView::getAndSetTextBPathUI(int) {}
void DrawView::setTextBarInitialDrawingFormat() {}
void DrawView::textBegan(CCTouch*) {}
void DrawView::textMoved(CCTouch*) {}
void DrawView::textEnded(CCTouch*) {}
