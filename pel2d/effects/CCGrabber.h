#ifndef PEL2D_CCGRABBER_H
#define PEL2D_CCGRABBER_H

// The grabber of a grid: a framebuffer object with the grid's texture as its colour attachment.
// Between beforeRender and afterRender everything drawn lands in the texture; afterwards the
// framebuffer binding and clear colour that were in force before are back.

#include <GL/gl.h>

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTexture2D;

class CC_DLL CCGrabber : public CCObject {
public:
    /// Generates the framebuffer object.
    CCGrabber(void);
    /// Deletes the framebuffer object.
    ~CCGrabber(void);

    /// Attaches the texture as the colour buffer; the binding found is bound again after. A
    /// framebuffer the driver will not draw into is said on standard error.
    void grab(CCTexture2D* pTexture);
    /// Redirects drawing into the texture and clears it to transparent black.
    void beforeRender(CCTexture2D* pTexture);
    /// Binds the framebuffer found by beforeRender and restores the clear colour.
    void afterRender(CCTexture2D* pTexture);

    GLuint getFramebuffer(void) const { return m_FBO; }

protected:
    GLuint m_FBO;
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];
};

NS_CC_END

#endif  // PEL2D_CCGRABBER_H
