// A library canvas as a display source of the director.
#include "CanvasDisplaySource.h"

#include "base_nodes/CCNode.h"

using namespace pel2d;

CanvasDisplaySource::CanvasDisplaySource(CCNode* node, std::function<CanvasHandle()> canvas)
    : m_pNode(node), m_canvas(std::move(canvas)) {}

CanvasDisplaySource::~CanvasDisplaySource() { detach(); }

void CanvasDisplaySource::attach() {
    if (!m_bAttached) {
        CCDisplayChanges::addSource(this);
        m_bAttached = true;
    }
}

void CanvasDisplaySource::detach() {
    if (m_bAttached) {
        CCDisplayChanges::removeSource(this);
        m_bAttached = false;
    }
}

bool CanvasDisplaySource::displayChanged() {
    // a node that is not drawn shows nothing of its canvas
    for (CCNode* node = m_pNode; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    CanvasHandle canvas = m_canvas();
    return canvas != nullptr && ZPD_CanvasDisplayChanged(canvas) != 0;
}
