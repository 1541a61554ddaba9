#ifndef PEL2D_CCTEXTURE2D_H
#define PEL2D_CCTEXTURE2D_H

// One two-dimensional GL texture with what the engine needs to draw from it: pixel format, size
// in pixels, the size of the meaningful content and how far it reaches in texture coordinates,
// premultiplied alpha, mipmaps and a default program. Made from raw pixels, from a decoded image
// (repacked on the CPU into the chosen format), from a text or from a PVR file. Textures are
// sized exactly as their source: nothing is rounded up to a power of two.

#include <GL/gl.h>

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "textures/CCTexturePixels.h"

NS_CC_BEGIN

class CCImage;
class CCGLProgram;

class CC_DLL CCTexture2D : public CCObject {
public:
    CCTexture2D();
    /// Releases the program and deletes the GL texture.
    virtual ~CCTexture2D();

    virtual CCTexture2DPixelFormat getPixelFormat();
    virtual unsigned int getPixelsWide();
    virtual unsigned int getPixelsHigh();
    virtual GLuint getName();
    /// Largest S and T coordinates of the content (content size / pixel size).
    virtual GLfloat getMaxS();
    virtual void setMaxS(GLfloat maxS);
    virtual GLfloat getMaxT();
    virtual void setMaxT(GLfloat maxT);
    /// Content size in points (pixels / the director's content scale factor).
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* program);

    /// Content size in pixels.
    const CCSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() { return m_bHasMipmaps; }

    /// "<CCTexture2D | Name = n | Dimensions = w x h | Coordinates = (s, t)>".
    const char* description(void);

    /// Uploads pixels already in the format (null pixels leave the image undefined). Formats
    /// without an uncompressed form upload nothing but still give the texture a name.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);

    /// Decoded pixels of the layout: the format is the default alpha format for RGBA pixels with
    /// alpha, RGB888 for RGB pixels (packed, or RGBA pixels without alpha) with 8 or more bits
    /// per component and RGB565 below, RGB565 for 5-6-5 pixels and A8 for alpha-only ones. False
    /// when a side is 0 or exceeds the GL's maximum texture size.
    bool initWithDecodedPixels(const unsigned char* pixels, CCPixelLayout layout, unsigned int width,
                               unsigned int height, int bitsPerComponent, bool premultipliedAlpha,
                               bool hasAlpha = true);

    /// A decoded image; false for null or an image larger than the GL allows.
    bool initWithImage(CCImage* image);

    /// Text rendered in the font at the size, dimensions 0 x 0 (the text decides), centred,
    /// top.
    bool initWithString(const char* text, const char* fontName, float fontSize);
    /// Text rendered into a box (0 x 0: the text decides) with the alignments; false for a
    /// vertical alignment outside the enumeration or text that cannot be rendered.
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    /// A PVR file with all its mipmap levels; false when the reader refuses it.
    bool initWithPVRFile(const char* file);

    /// One quad of the whole content with its bottom-left corner at the point, or filling the
    /// rectangle; the first image row is drawn at the top.
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    void generateMipmap();
    void setTexParameters(ccTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    /// The format used for decoded images with alpha (RGBA8888 at start).
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    /// Whether textures made from PVR files are flagged premultiplied (false at start).
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    void* keepData(void* data, unsigned int length);
    void releaseData(void* data);

private:
    void drawQuad(const GLfloat* vertices);

    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    CCGLProgram* m_pShaderProgram;
};

NS_CC_END

#endif  // PEL2D_CCTEXTURE2D_H
