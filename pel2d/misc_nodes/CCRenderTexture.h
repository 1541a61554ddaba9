#ifndef PEL2D_CCRENDERTEXTURE_H
#define PEL2D_CCRENDERTEXTURE_H

// An off-screen render target: a framebuffer object with a texture as its colour attachment and,
// optionally, a depth (or depth-and-stencil) renderbuffer. Between begin and end everything drawn
// lands in the texture; a sprite child shows the texture. The framebuffer bound before begin (the
// window's own may be a framebuffer object) is bound again by end. Read back as an image and
// saved as a PNG or JPEG file. Main thread only, with the GL context current.

#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "textures/CCTexture2D.h"

NS_CC_BEGIN

class CCImage;
class CCSprite;

typedef enum eImageFormat {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
} tCCImageFormat;

class CC_DLL CCRenderTexture : public CCNode {
public:
    CCRenderTexture();
    /// Releases the sprite and deletes the framebuffer and the renderbuffer.
    virtual ~CCRenderTexture();

    virtual void visit();
    /// With auto draw: redraws the other children into the texture.
    virtual void draw();

    /// w x h points; null when the texture memory cannot be had.
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat);
    static CCRenderTexture* create(int w, int h);

    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat);
    /// A depth-stencil format of 0 makes no renderbuffer; GL_DEPTH24_STENCIL8 attaches it to
    /// depth and stencil, any other to depth only.
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);

    /// Draws into the texture until end.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    /// Binds the framebuffer found at begin again and restores the viewport and matrices.
    void end();

    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    /// Clears the stencil of whatever framebuffer is bound now.
    void clearStencil(int stencilValue);

    /// The texture's pixels as an image owned by the caller (first row at the top when
    /// flipped); null without a texture.
    CCImage* newCCImage(bool flipImage = true);
    /// A PNG or JPEG file by the path's extension; false when it cannot be written.
    bool saveToFile(const char* szFilePath);
    /// The same under the writable folder; the format is told by the name's extension.
    bool saveToFile(const char* name, tCCImageFormat format);

    void listenToBackground(CCObject* obj);
    void listenToForeground(CCObject* obj);

    unsigned int getClearFlags() const;
    void setClearFlags(unsigned int uClearFlags);
    const ccColor4F& getClearColor() const;
    void setClearColor(const ccColor4F& clearColor);
    float getClearDepth() const;
    void setClearDepth(float fClearDepth);
    int getClearStencil() const;
    void setClearStencil(float fClearStencil);
    bool isAutoDraw() const;
    void setAutoDraw(bool bAutoDraw);

    virtual CCSprite* getSprite() { return m_pSprite; }
    virtual void setSprite(CCSprite* var);

protected:
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue, GLbitfield flags);
    /// Clears the buffers the flags name with the values given, restoring the GL clear values.
    void clearBuffers(const ccColor4F& colour, float depthValue, int stencilValue, GLbitfield flags);

    CCSprite* m_pSprite;  // retained
    GLuint m_uFBO;
    GLuint m_uDepthRenderBufffer;
    GLint m_nOldFBO;
    CCTexture2D* m_pTexture;      // held by the sprite
    CCTexture2D* m_pTextureCopy;  // owned
    CCTexture2DPixelFormat m_ePixelFormat;
    GLbitfield m_uClearFlags;
    ccColor4F m_sClearColor;
    GLclampf m_fClearDepth;
    GLint m_nClearStencil;
    bool m_bAutoDraw;
};

NS_CC_END

#endif  // PEL2D_CCRENDERTEXTURE_H
