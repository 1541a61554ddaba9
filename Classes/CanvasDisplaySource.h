// A canvas of the paint library shown by a node, as a display source of the director: a frame
// that would leave everything else as it is is still drawn when the canvas's picture would
// differ from the one the node's last draw showed (the library says so after any call into the
// canvas and while a refresh runs). It answers only while its node is running and shown.
#ifndef PELORIN_CLASSES_CANVASDISPLAYSOURCE_H
#define PELORIN_CLASSES_CANVASDISPLAYSOURCE_H

#include <functional>

#include "CCDisplayChanges.h"
#include "kestrum/kestrum.h"

namespace pel2d {
class CCNode;
}

class CanvasDisplaySource : public pel2d::CCDisplaySource {
public:
    /// node draws the canvas that canvas() gives (null while it has none).
    CanvasDisplaySource(pel2d::CCNode* node, std::function<CanvasHandle()> canvas);
    ~CanvasDisplaySource();
    CanvasDisplaySource(const CanvasDisplaySource&) = delete;
    CanvasDisplaySource& operator=(const CanvasDisplaySource&) = delete;

    /// Becomes a display source (the node's onEnter) and stops being one (its onExit).
    void attach();
    void detach();

    bool displayChanged() override;

private:
    pel2d::CCNode* m_pNode;
    std::function<CanvasHandle()> m_canvas;
    bool m_bAttached = false;
};

#endif  // PELORIN_CLASSES_CANVASDISPLAYSOURCE_H
