// What a floating panel reports to its owner: close and done from the title bar's buttons, and
// minimize and resize, which no button sends.
#ifndef PELORIN_CONTROLLER_CIPANELDELEGATE_H
#define PELORIN_CONTROLLER_CIPANELDELEGATE_H

#include "base_nodes/CCNode.h"

class CIPanelDelegate {
public:
    virtual void closePanel(pel2d::CCNode* panel) = 0;
    virtual void minimizePanel(pel2d::CCNode* panel) = 0;
    virtual void resizePanel(pel2d::CCNode* panel) = 0;
    virtual void donePanel(pel2d::CCNode* panel) = 0;

protected:
    // Never deleted through this interface.
    ~CIPanelDelegate() = default;
};

/// The looks of a panel; any other value gives a panel without title-bar images, frame or title.
typedef int tagPanelStyle;
enum {
    kPanelStyleDefault = 0,  // 23-point title bar, tinted content
    kPanelStyleSmall = 1     // 20-point title bar
};

#endif  // PELORIN_CONTROLLER_CIPANELDELEGATE_H
