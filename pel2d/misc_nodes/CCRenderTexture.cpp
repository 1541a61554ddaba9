// The render texture: its framebuffer, drawing into it, reading it back and saving it.
#include "misc_nodes/CCRenderTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "effects/CCGrid.h"
#include "kmath.h"
#include "media/ImageEncoder.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

// Setup builds a texture and a framebuffer that renders into it, then wraps the texture in a
// sprite for showing it. Drawing into it, clearing its colour or depth and reading it back go
// through one begin and end pair, which swaps framebuffer, viewport and matrices and puts them
// back. The saved framebuffer sits in a single member, so pairs on one object must not nest.
// Saving chains onto reading back: the pixels move into an image, which the encoder reads and
// which is then released.
NS_CC_BEGIN

namespace {

const GLbitfield kClearColour = GL_COLOR_BUFFER_BIT;
const GLbitfield kClearColourDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
const GLbitfield kClearColourDepthStencil = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

// An image of pixels read back from a render texture: RGBA, premultiplied, rows from the top.
class CCRenderedImage : public CCImage {
public:
    // Takes over the buffer without copying it. Sizes are stored in 16 bits, so width and height
    // must be at most 65535. The premultiplied flag describes what blending left in the texture.
    void adopt(std::vector<unsigned char>&& pixels, int width, int height) {
        m_pixels = std::move(pixels);
        m_nWidth = static_cast<unsigned short>(width);
        m_nHeight = static_cast<unsigned short>(height);
        m_nBitsPerComponent = 8;
        m_bHasAlpha = true;
        m_bPreMulti = true;
    }
};

// Zeroed bytes, or an empty buffer when the memory cannot be had.
std::vector<unsigned char> zeroedBytes(size_t count) {
    try {
        return std::vector<unsigned char>(count, 0);
    } catch (const std::bad_alloc&) {
        return std::vector<unsigned char>();
    }
}

}  // namespace

CCRenderTexture::CCRenderTexture()
    : m_pSprite(NULL),
      m_uFBO(0),
      m_uDepthRenderBufffer(0),
      m_nOldFBO(0),
      m_pTexture(NULL),
      m_pTextureCopy(NULL),
      m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888),
      m_uClearFlags(0),
      m_fClearDepth(0.0f),
      m_nClearStencil(0),
      m_bAutoDraw(false) {
    m_sClearColor = ccc4f(0, 0, 0, 0);
}

// m_pTexture is not released here, because setup gave that reference up to the sprite. The copy
// has no other owner and is released directly. GL names of 0 mean setup never got as far as making
// them.
CCRenderTexture::~CCRenderTexture() {
    CC_SAFE_RELEASE(m_pSprite);
    CC_SAFE_RELEASE(m_pTextureCopy);
    if (m_uFBO != 0) {
        glDeleteFramebuffers(1, &m_uFBO);
    }
    if (m_uDepthRenderBufffer != 0) {
        glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
    }
}

namespace {

// Owns the new object until init succeeds: a failure deletes it and gives null, a success hands it
// to the autorelease pool, so a caller who wants to keep it must retain it.
template <typename Init>
CCRenderTexture* createRenderTexture(Init init) {
    CCRenderTexture* texture = new CCRenderTexture();
    if (!init(texture)) {
        delete texture;
        return NULL;
    }
    texture->autorelease();
    return texture;
}

}  // namespace

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat) {
    return createRenderTexture(
        [&](CCRenderTexture* r) { return r->initWithWidthAndHeight(w, h, eFormat, uDepthStencilFormat); });
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat) {
    return create(w, h, eFormat, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h) { return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0); }

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat) {
    return initWithWidthAndHeight(w, h, eFormat, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat) {
    float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Points become whole pixels by dropping the fraction: 5 points at a scale of 1.5 give 7
    // pixels. The check for zero comes after this, since a small scale can bring a positive size
    // down to 0.
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    if (w <= 0 || h <= 0) {
        return false;
    }

    // Remembered before the new framebuffer is bound, and bound again at the end. The failure
    // returns below come before any binding changes, so they have nothing to restore.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    unsigned int powW = static_cast<unsigned int>(w);
    unsigned int powH = static_cast<unsigned int>(h);
    // Without support for other sizes the storage grows to the next powers of two, so 300 x 200 is
    // kept in 512 x 256. contentSize still holds the size asked for, and begin uses that for the
    // viewport.
    if (!configuration->supportsNPOT()) {
        powW = static_cast<unsigned int>(ccNextPOT(powW));
        powH = static_cast<unsigned int>(ccNextPOT(powH));
    }
    GLint maxSize = configuration->getMaxTextureSize();
    if (maxSize > 0 && (powW > static_cast<unsigned int>(maxSize) || powH > static_cast<unsigned int>(maxSize))) {
        return false;
    }
    // Zeros make the texture start out fully transparent in RGBA8888. The cast comes first so that
    // the product is computed in size_t, and 512 x 256 takes 524288 bytes.
    std::vector<unsigned char> data = zeroedBytes(static_cast<size_t>(powW) * powH * 4);
    if (data.empty()) {
        return false;
    }

    m_ePixelFormat = eFormat;
    const CCSize contentSize(static_cast<float>(w), static_cast<float>(h));
    m_pTexture = new CCTexture2D();
    m_pTexture->initWithData(data.data(), m_ePixelFormat, powW, powH, contentSize);

    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    // The second texture exists only where the driver reports this extension. Elsewhere the
    // pointer stays null and begin skips the step that uses it.
    if (configuration->checkForGLExtension("GL_QCOM")) {
        m_pTextureCopy = new CCTexture2D();
        m_pTextureCopy->initWithData(data.data(), m_ePixelFormat, powW, powH, contentSize);
    }

    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

    if (uDepthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // The renderbuffer takes the storage size, not the content size, because OpenGL ES 2.0
        // wants the attachments of a framebuffer to have equal dimensions.
        glRenderbufferStorage(GL_RENDERBUFFER, uDepthStencilFormat, static_cast<GLsizei>(powW),
                              static_cast<GLsizei>(powH));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        if (uDepthStencilFormat == GL_DEPTH24_STENCIL8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        }
    }

    m_pTexture->setAliasTexParameters();
    setSprite(CCSprite::createWithTexture(m_pTexture));
    // Releasing must wait until the sprite has been made and retained. From here on m_pTexture is
    // a borrowed pointer, valid as long as the sprite keeps the texture.
    m_pTexture->release();  // the sprite holds it
    // GL fills the texture from the bottom row up, while sprites take the first row as the top, so
    // the sprite is mirrored to show the picture upright.
    m_pSprite->setScaleY(-1);
    // Colours drawn with alpha blending end up in the texture already multiplied by alpha, so the
    // source factor is GL_ONE; multiplying again would darken soft edges.
    ccBlendFunc blend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_pSprite->setBlendFunc(blend);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    m_bAutoDraw = false;
    addChild(m_pSprite);
    return true;
}

// Only the reference is exchanged; the child list is left alone, and setup adds its sprite with a
// separate addChild. Retaining first keeps the new sprite alive while the old one goes.
void CCRenderTexture::setSprite(CCSprite* var) {
    if (m_pSprite != var) {
        CC_SAFE_RETAIN(var);
        CC_SAFE_RELEASE(m_pSprite);
        m_pSprite = var;
    }
}

// drawing into the texture --------------------------------------------------------------------

void CCRenderTexture::begin() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    CCDirector* director = CCDirector::sharedDirector();
    director->setProjection(director->getProjection());

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    CCSize winSize = director->getWinSizeInPixels();
    float widthRatio = winSize.width / texSize.width;
    float heightRatio = winSize.height / texSize.height;
    glViewport(0, 0, static_cast<GLsizei>(texSize.width), static_cast<GLsizei>(texSize.height));

    kmMat4 orthoMatrix;
    // Scales by the ratio of window to texture to cancel the smaller viewport. A 960-pixel window
    // and a 480-pixel texture give a ratio of 2, bounds of -0.5 to 0.5 and a scale of 2, so what
    // covers one pixel in the window covers one in the texture.
    kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                 1.0f / heightRatio, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    // Read afresh each time, since the framebuffer in use may differ from the one at setup. A
    // second begin before end would store this texture's own framebuffer here, and end would then
    // go on drawing into it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);

    // The copy is attached just for the clear, then the real texture returns. The real texture
    // keeps its pixels, as it is detached at that moment, but a depth renderbuffer stays attached
    // and is cleared too.
    if (m_pTextureCopy != NULL) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

// Works on the framebuffer bound at the time, so callers wanting the texture call begin first.
// Values whose flag is absent are ignored, which lets callers pass placeholders for them.
void CCRenderTexture::clearBuffers(const ccColor4F& colour, float depthValue, int stencilValue, GLbitfield flags) {
    GLfloat oldColour[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColour);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepth(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldColour[0], oldColour[1], oldColour[2], oldColour[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepth(oldDepth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
    }
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, kClearColour);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, kClearColourDepth);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue, kClearColourDepthStencil);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                     GLbitfield flags) {
    begin();
    clearBuffers(ccc4f(r, g, b, a), depthValue, stencilValue, flags);
}

// The order undoes begin: first the framebuffer, then the window's viewport, then one pop for each
// stack. Modelview is left as the current matrix mode.
void CCRenderTexture::end() {
    // what was drawn into the texture shows wherever its sprite is drawn
    CCDisplayChanges::setNeedsDisplay();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    CCDirector::sharedDirector()->setViewport();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue) {
    begin();
    clearBuffers(m_sClearColor, depthValue, 0, GL_DEPTH_BUFFER_BIT);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue) {
    clearBuffers(m_sClearColor, 0, stencilValue, GL_STENCIL_BUFFER_BIT);
}

// the node -------------------------------------------------------------------------------------

void CCRenderTexture::visit() {
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    bool gridActive = m_pGrid != NULL && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    // The sprite is drawn before draw refreshes the texture, so with auto draw the new content
    // shows the next time the sprite is drawn. The end call inside draw asks for that display.
    m_pSprite->visit();
    draw();
    if (gridActive) {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw() {
    if (!m_bAutoDraw) {
        return;
    }
    begin();
    // With no flags set, the children are painted over what the texture already holds.
    if (m_uClearFlags != 0) {
        clearBuffers(m_sClearColor, m_fClearDepth, m_nClearStencil, m_uClearFlags);
    }
    sortAllChildren();
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCNode* child = static_cast<CCNode*>(object);
        // The sprite samples the texture being rendered to, and reading and writing one texture in
        // the same draw gives undefined results in GL.
        if (child != m_pSprite) {
            child->visit();
        }
    }
    end();
}

// reading back -----------------------------------------------------------------------------------

CCImage* CCRenderTexture::newCCImage(bool flipImage) {
    if (m_pTexture == NULL) {
        return NULL;
    }
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    int width = static_cast<int>(size.width);
    int height = static_cast<int>(size.height);
    CCRenderedImage* image = new CCRenderedImage();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> read = zeroedBytes(rowBytes * height);
    if (read.empty()) {
        return image;
    }

    begin();
    // Rows are packed without padding, matching rowBytes: 300 pixels take 1200 bytes. The setting
    // stays in force after this call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    end();

    if (flipImage) {
        std::vector<unsigned char> flipped = zeroedBytes(read.size());
        if (flipped.empty()) {
            return image;
        }
        // GL delivers the bottom row first, so rows are copied in opposite order: with a height of
        // 3, row 0 comes from row 2.
        for (int row = 0; row < height; ++row) {
            std::memcpy(&flipped[row * rowBytes], &read[(height - 1 - row) * rowBytes], rowBytes);
        }
        read.swap(flipped);
    }
    image->adopt(std::move(read), width, height);
    return image;
}

namespace {

// Consumes the caller's reference to the image. The encoder reads through a pointer obtained from
// the image, so the release has to wait until encoding is over.
bool encodeImage(CCImage* image, const std::string& path, bool rgbOnly) {
    if (image == NULL) {
        return false;
    }
    media::PixelsToEncode pixels;
    pixels.rgba = image->getData();
    pixels.width = image->getWidth();
    pixels.height = image->getHeight();
    pixels.alpha = image->isPremultipliedAlpha() ? media::AlphaMode::Premultiplied : media::AlphaMode::Straight;
    bool saved = media::EncodeImageFile(path, pixels, rgbOnly);
    image->release();
    return saved;
}

}  // namespace

bool CCRenderTexture::saveToFile(const char* szFilePath) {
    // The null test comes first, so a missing path costs no read-back and no image is created that
    // would need releasing.
    return szFilePath != NULL && encodeImage(newCCImage(true), szFilePath, false);
}

bool CCRenderTexture::saveToFile(const char* name, tCCImageFormat format) {
    CC_UNUSED_PARAM(format);
    return name != NULL &&
           encodeImage(newCCImage(true), CCFileUtils::sharedFileUtils()->getWritablePath() + name, true);
}

void CCRenderTexture::listenToBackground(CCObject* obj) { CC_UNUSED_PARAM(obj); }

void CCRenderTexture::listenToForeground(CCObject* obj) { CC_UNUSED_PARAM(obj); }

// properties -------------------------------------------------------------------------------------

unsigned int CCRenderTexture::getClearFlags() const { return m_uClearFlags; }

// Takes GL clear bits such as GL_COLOR_BUFFER_BIT. They matter for auto draw alone; the explicit
// clear methods choose their own bits.
void CCRenderTexture::setClearFlags(unsigned int uClearFlags) { m_uClearFlags = uClearFlags; }

const ccColor4F& CCRenderTexture::getClearColor() const { return m_sClearColor; }

void CCRenderTexture::setClearColor(const ccColor4F& clearColor) { m_sClearColor = clearColor; }

float CCRenderTexture::getClearDepth() const { return m_fClearDepth; }

void CCRenderTexture::setClearDepth(float fClearDepth) { m_fClearDepth = fClearDepth; }

int CCRenderTexture::getClearStencil() const { return m_nClearStencil; }

// The fraction is cut off, so 2.9 is stored as 2.
void CCRenderTexture::setClearStencil(float fClearStencil) { m_nClearStencil = static_cast<int>(fClearStencil); }

bool CCRenderTexture::isAutoDraw() const { return m_bAutoDraw; }

// Off after setup. While on, each visit of a visible node redraws the children into the texture.
void CCRenderTexture::setAutoDraw(bool bAutoDraw) { m_bAutoDraw = bAutoDraw; }

NS_CC_END
