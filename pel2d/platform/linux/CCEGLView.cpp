// The engine's GL view object over the Qt GL view.
#include "CCEGLView.h"

#include "CCDirectorCaller.h"
#include "EAGLView.h"

// Forwards the engine's view calls to the Qt view, which is looked up on every call because it may
// not exist yet or may already be gone. Each query therefore has an answer for a missing view: not
// ready, the base class's zoom factor, or a scale of 1.
NS_CC_BEGIN

namespace {
CCEGLView* s_pSharedGLView = nullptr;
}

CCEGLView* CCEGLView::sharedOpenGLView() {
    if (s_pSharedGLView == nullptr) {
        s_pSharedGLView = new CCEGLView();
    }
    return s_pSharedGLView;
}

CCEGLView* CCEGLView::existingOpenGLView() { return s_pSharedGLView; }

CCEGLView::CCEGLView() {}

CCEGLView::~CCEGLView() {
    if (s_pSharedGLView == this) {
        s_pSharedGLView = nullptr;
    }
}

void CCEGLView::end() {
    // Uses the existing driver only, since sharedDirectorCaller would create one just to end it.
    if (CCDirectorCaller* caller = CCDirectorCaller::existingDirectorCaller()) {
        caller->end();
    }
    if (EAGLView* view = EAGLView::sharedEGLView()) {
        view->hide();
    }
    // The destructor clears the shared pointer, so the object must not be used after this call.
    delete this;
}

bool CCEGLView::isOpenGLReady() {
    EAGLView* view = EAGLView::sharedEGLView();
    return view != nullptr && view->isOpenGLReady();
}

void CCEGLView::swapBuffers() {}

void CCEGLView::setIMEKeyboardState(bool bOpen) { CC_UNUSED_PARAM(bOpen); }

float CCEGLView::getFrameZoomFactor() const {
    EAGLView* view = EAGLView::sharedEGLView();
    return view != nullptr ? view->frameZoomFactor() : CCEGLViewProtocol::getFrameZoomFactor();
}

void CCEGLView::setFrameZoomFactor(float fZoomFactor) {
    // The base class is told as well, because getFrameZoomFactor asks it while there is no Qt
    // view.
    CCEGLViewProtocol::setFrameZoomFactor(fZoomFactor);
    if (EAGLView* view = EAGLView::sharedEGLView()) {
        view->setFrameZoomFactor(fZoomFactor);
    }
}

float CCEGLView::getFramebufferScale() const {
    EAGLView* view = EAGLView::sharedEGLView();
    return view != nullptr ? static_cast<float>(view->devicePixelRatioF()) : 1.0f;
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor) {
    CC_UNUSED_PARAM(contentScaleFactor);
    return false;
}

void CCEGLView::setMultiTouchMask(bool mask) { CC_UNUSED_PARAM(mask); }

NS_CC_END
