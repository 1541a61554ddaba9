#ifndef PEL2D_LINUX_CCEGLVIEW_H
#define PEL2D_LINUX_CCEGLVIEW_H

// The engine's GL view object on the desktop: the platform half of CCEGLViewProtocol, a
// singleton that stands for the Qt GL view (EAGLView). The frame zoom factor is the Qt view's,
// and the framebuffer scale is the Qt view's device pixel ratio, so viewport and scissor boxes
// land in framebuffer pixels on high-density screens too. The director owns it once bound and
// ends it when it is purged.

#include "platform/CCEGLViewProtocol.h"

NS_CC_BEGIN

class CC_DLL CCEGLView : public CCEGLViewProtocol {
public:
    /// The view object, created on first use (again after end).
    static CCEGLView* sharedOpenGLView();
    /// The view object if it exists, else null (creates nothing).
    static CCEGLView* existingOpenGLView();

    /// Stops the frame driver, hides the Qt view and deletes this object. The Qt view itself
    /// stays with the widget that owns it.
    virtual void end();
    /// The Qt view exists and its GL context has been made.
    virtual bool isOpenGLReady();
    /// Nothing: the frame driver presents the frame after the director's main loop.
    virtual void swapBuffers();
    /// Nothing: text input goes through the edit box's own widget on this platform.
    virtual void setIMEKeyboardState(bool bOpen);

    virtual float getFrameZoomFactor() const;
    /// Sets the Qt view's zoom factor (which resizes its window).
    virtual void setFrameZoomFactor(float fZoomFactor);
    virtual float getFramebufferScale() const;

    /// The content scale stays 1: false.
    bool setContentScaleFactor(float contentScaleFactor);
    void setMultiTouchMask(bool mask);

private:
    CCEGLView();
    virtual ~CCEGLView();
};

NS_CC_END

#endif  // PEL2D_LINUX_CCEGLVIEW_H
