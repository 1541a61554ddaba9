// The GL context made current around entries from Qt into the engine side.
#include "GLContextScope.h"

#include <QOpenGLContext>

#include "EAGLView.h"

GLContextScope::GLContextScope() : m_bLocked(false) {
    pel2d::EAGLView* view = pel2d::EAGLView::sharedEGLView();
    if (view == nullptr || view->isContextLocked() || !view->isOpenGLReady()) {
        return;
    }
    if (QOpenGLContext::currentContext() == view->context()) {
        return;  // Qt is painting or resizing the view
    }
    m_bLocked = view->lockOpenGLContext();
}

GLContextScope::~GLContextScope() {
    if (!m_bLocked) {
        return;
    }
    // the view may have gone while the scope was open
    if (pel2d::EAGLView* view = pel2d::EAGLView::sharedEGLView(); view != nullptr && view->isContextLocked()) {
        view->unlockOpenGLContext();
    }
}
