// Stand-in of the tool palette: the tool entry points post what the buttons will post.
#include "ToolPanel.h"

#include "NodeFactory.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

void post(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

}  // namespace

ToolPanel* ToolPanel::create() {
    ToolPanel* panel = createAutoreleased<ToolPanel>();
    if (panel != nullptr) {
        panel->setClassName("ToolPanel");
    }
    return panel;
}

void ToolPanel::toolBrush() {
    post("notificationBarBrushAppear");
    post("notificationStateDraw");
}

void ToolPanel::toolEraser() {
    post("notificationBarEraserAppear");
    post("notificationStateEraser");
}

void ToolPanel::toolText() {
    post("notificationBarTextAppear");
    post("notificationStateText");
}

void ToolPanel::toolImage() {
    post("notificationBarImageAppear");
    post("notificationStateImage");
    post("notificationBarImageAppear");
}

void ToolPanel::toolPlay() {
    post("notificationPlay");
    post("notificationBarPlayAppear");
    post("notificationStateLayerPlay");
}

void ToolPanel::toolPickColor() { post("notificationStatePickColor"); }

void ToolPanel::toolCanvasZoom() {
    post("notificationBarZoomAppear");
    post("notificationStateCanvasZoom");
}
