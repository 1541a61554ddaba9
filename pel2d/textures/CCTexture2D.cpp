// The texture object: initialisation from pixels and PVR files, parameters, drawing.
#include "CCTexture2D.h"

#include <cstdlib>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "cocoa/CCString.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexturePVR.h"

// Creates GL textures, keeps the figures needed to draw them, and draws them as single quads.
// Decoded images pass through initWithDecodedPixels, which picks a format and repacks if needed,
// and then through initWithData, which does the upload; PVR files bypass both and take over a name
// made by their reader. Drawing multiplies or samples by the maximum S and T, so these must agree
// with the pixel and content sizes. Two file-level settings, the default alpha format and the PVR
// premultiplied flag, are read when a texture is made and do not alter existing ones.
NS_CC_BEGIN

namespace {

CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
bool g_PVRHaveAlphaPremultiplied = false;

// A power of two is its own next power of two: 64 stays 64, while 65 would go up to 128.
bool isPowerOfTwo(unsigned int x) { return ccNextPOT(x) == x; }

}  // namespace

CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default),
      m_uPixelsWide(0),
      m_uPixelsHigh(0),
      m_uName(0),
      m_fMaxS(0.0f),
      m_fMaxT(0.0f),
      m_tContentSize(0.0f, 0.0f),
      m_bHasPremultipliedAlpha(false),
      m_bHasMipmaps(false),
      m_pShaderProgram(NULL) {}

CCTexture2D::~CCTexture2D() {
    CC_SAFE_RELEASE(m_pShaderProgram);
    // Name 0 means that no init has supplied a texture yet, so there is nothing to delete.
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
    }
}

CCTexture2DPixelFormat CCTexture2D::getPixelFormat() { return m_ePixelFormat; }

unsigned int CCTexture2D::getPixelsWide() { return m_uPixelsWide; }

unsigned int CCTexture2D::getPixelsHigh() { return m_uPixelsHigh; }

GLuint CCTexture2D::getName() { return m_uName; }

GLfloat CCTexture2D::getMaxS() { return m_fMaxS; }

void CCTexture2D::setMaxS(GLfloat maxS) { m_fMaxS = maxS; }

GLfloat CCTexture2D::getMaxT() { return m_fMaxT; }

void CCTexture2D::setMaxT(GLfloat maxT) { m_fMaxT = maxT; }

CCSize CCTexture2D::getContentSize() {
    // The stored size is in pixels: a 200-pixel width at scale factor 2 is reported as 100 points.
    float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

CCGLProgram* CCTexture2D::getShaderProgram() { return m_pShaderProgram; }

void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    // Retaining first keeps the program alive when the one passed in is the one already held.
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

const char* CCTexture2D::description(void) {
    return CCString::createWithFormat("<CCTexture2D | Name = %u | Dimensions = %u x %u | Coordinates = (%.2f, %.2f)>",
                                      m_uName, m_uPixelsWide, m_uPixelsHigh, m_fMaxS, m_fMaxT)
        ->getCString();
}

void* CCTexture2D::keepData(void* data, unsigned int length) {
    CC_UNUSED_PARAM(length);
    // Hands back the caller's own pointer; nothing is copied, and ownership does not change.
    return data;
}

// The block must come from malloc or a relative of it, because it is returned with free.
void CCTexture2D::releaseData(void* data) { free(data); }

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    // Rows of RGBA8888 are 4-byte aligned, and so are those of power-of-two images whose rows
    // are a whole number of 4 bytes; packed rows of anything else (a 2-pixel-wide A8 or RGB888
    // image, say) are read on 1-byte boundaries.
    unsigned long rowBytes = static_cast<unsigned long>(pixelsWide) * ccPixelFormatStoredBytesPerPixel(pixelFormat);
    // A wrong alignment skews the image. A 3-pixel RGB565 row has 6 bytes, but with alignment 4 GL
    // would look for the next row at byte 8. A 4-pixel RGB888 row has 12 bytes and can use 4.
    if (pixelFormat == kCCTexture2DPixelFormat_RGBA8888 ||
        (isPowerOfTwo(pixelsWide) && isPowerOfTwo(pixelsHigh) && rowBytes % 4 == 0)) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLenum glFormat = 0, glType = 0;
    if (ccPixelFormatGLFormat(pixelFormat, &glFormat, &glType)) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, glFormat, glType, data);
    }

    // a texture made again in place shows its new pixels wherever it is drawn
    CCDisplayChanges::setNeedsDisplay();
    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The share of the texture that the content covers: 100 content pixels in a 128-pixel texture
    // give 0.78125. Both pixel sides must be non-zero for these divisions.
    m_fMaxS = contentSize.width / static_cast<float>(pixelsWide);
    m_fMaxT = contentSize.height / static_cast<float>(pixelsHigh);
    // Raw pixels carry no alpha information, so the flag starts false. A caller that knows better
    // has to set it after this method returns, as initWithDecodedPixels does.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;

    // Each upload through this method installs the default program, replacing one set earlier.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

bool CCTexture2D::initWithDecodedPixels(const unsigned char* pixels, CCPixelLayout layout, unsigned int width,
                                        unsigned int height, int bitsPerComponent, bool premultipliedAlpha,
                                        bool hasAlpha) {
    if (pixels == NULL || width == 0 || height == 0) {
        return false;
    }
    // Checked before any GL call or repacking, so an oversized image leaves the texture object as
    // it was.
    GLint maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (width > static_cast<unsigned int>(maxSize) || height > static_cast<unsigned int>(maxSize)) {
        return false;
    }

    CCTexture2DPixelFormat format;
    switch (layout) {
    case kCCPixelLayoutRGBA8888:
        if (hasAlpha) {
            format = g_defaultAlphaPixelFormat;
            break;
        }
        // Fewer than 8 bits per component fit in two bytes a pixel, so 5-bit sources become RGB565
        // and 8-bit ones RGB888. The unused alpha byte is dropped.
        format = bitsPerComponent >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
        break;
    case kCCPixelLayoutRGB888:
        format = bitsPerComponent >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
        break;
    case kCCPixelLayoutRGB565:
        format = kCCTexture2DPixelFormat_RGB565;
        break;
    case kCCPixelLayoutA8:
        format = kCCTexture2DPixelFormat_A8;
        break;
    default:
        return false;
    }

    // Declared outside the branch because upload may point into it and must stay valid until
    // glTexImage2D has copied the pixels.
    std::vector<unsigned char> repacked;
    const unsigned char* upload = pixels;
    // When the repacker returns false, the source pixels are uploaded unchanged. Casting one
    // factor to size_t makes the pixel count a size_t product instead of an unsigned int one.
    if (ccRepackPixels(pixels, static_cast<size_t>(width) * height, layout, format, repacked)) {
        upload = repacked.data();
    }
    initWithData(upload, format, width, height, CCSize(static_cast<float>(width), static_cast<float>(height)));
    m_bHasPremultipliedAlpha = premultipliedAlpha;
    return true;
}

bool CCTexture2D::initWithPVRFile(const char* file) {
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(file)) {
        // the reader has released itself
        return false;
    }
    // The GL name is handed over to this texture, so the reader is told to keep it before the
    // release below; otherwise the name could be deleted while still in use here.
    pvr->setRetainName(true);
    m_uName = pvr->getName();
    // The content fills the whole PVR image, so both coordinates reach 1.
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = g_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    // One level is just the base image; only further levels make the mipmap filters usable.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    return true;
}

void CCTexture2D::drawQuad(const GLfloat* vertices) {
    // Corners run bottom-left, bottom-right, top-left, top-right, matching the vertex arrays of
    // both callers. T is largest at the bottom because the first image row lies at T 0.
    GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    // The program may be null, for example after initWithPVRFile, which sets none. The quad is
    // then drawn with whichever program is current.
    if (m_pShaderProgram != NULL) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    ccGLBindTexture2D(m_uName);

    // With a buffer bound, GL would read the two pointers below as offsets into it. Unbinding
    // makes them plain memory addresses, which only have to stay valid until glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::drawAtPoint(const CCPoint& point) {
    // Gives back the content size in pixels: 128 times 0.78125 is 100. The content scale factor is
    // not applied.
    GLfloat width = static_cast<GLfloat>(m_uPixelsWide) * m_fMaxS;
    GLfloat height = static_cast<GLfloat>(m_uPixelsHigh) * m_fMaxT;
    GLfloat vertices[] = {point.x, point.y,          width + point.x, point.y,
                          point.x, height + point.y, width + point.x, height + point.y};
    drawQuad(vertices);
}

void CCTexture2D::drawInRect(const CCRect& rect) {
    GLfloat vertices[] = {rect.origin.x,
                          rect.origin.y,
                          rect.origin.x + rect.size.width,
                          rect.origin.y,
                          rect.origin.x,
                          rect.origin.y + rect.size.height,
                          rect.origin.x + rect.size.width,
                          rect.origin.y + rect.size.height};
    drawQuad(vertices);
}

void CCTexture2D::generateMipmap() {
    ccGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Changes which minifying filters the two alias setters choose. The filter in force stays the
    // same until one of them or setTexParameters is called.
    m_bHasMipmaps = true;
}

void CCTexture2D::setTexParameters(ccTexParams* texParams) {
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void CCTexture2D::setAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    // A mipmap filter on a texture without its smaller levels makes it incomplete in GL, so the
    // plain filter is used unless levels exist.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::setAntiAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* CCTexture2D::stringForFormat() { return ccPixelFormatName(m_ePixelFormat); }

unsigned int CCTexture2D::bitsPerPixelForFormat() { return ccPixelFormatBitsPerPixel(m_ePixelFormat); }

unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    return ccPixelFormatBitsPerPixel(format);
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { g_defaultAlphaPixelFormat = format; }

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    g_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

NS_CC_END
