// Sprite frames: a texture region in points and pixels.
#include "CCSpriteFrame.h"

#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/ccContentScale.h"

// Describes a region of a texture, with its geometry stored in both points and pixels. The short
// init overloads take points, convert them and pass pixels to the long ones, which fill both sets
// through setGeometryInPixels. A frame either holds its texture or keeps a file name, from which
// getTexture asks the texture cache when no texture is set.
NS_CC_BEGIN

CCSpriteFrame::CCSpriteFrame() : m_bRotated(false), m_pobTexture(NULL) {}

CCSpriteFrame::~CCSpriteFrame() { CC_SAFE_RELEASE(m_pobTexture); }

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    // Only the name is stored here, so an image that cannot be loaded goes unnoticed until
    // getTexture is called.
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                     const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(texture, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    // With a content scale factor of 2, a 32 x 32 region at (10, 10) becomes 64 x 64 at (20, 20).
    // The original size is taken from the converted rectangle because the long overload expects
    // pixels throughout.
    CCRect rectInPixels = ccRectPointsToPixels(rect);
    return initWithTexture(texture, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect) {
    CCRect rectInPixels = ccRectPointsToPixels(rect);
    return initWithTextureFilename(filename, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    setTexture(texture);
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

// Pixels are the source here and points are derived from them, so the two sets agree after every
// init.
void CCSpriteFrame::setGeometryInPixels(const CCRect& rect, bool rotated, const CCPoint& offset,
                                        const CCSize& originalSize) {
    m_obRectInPixels = rect;
    m_obRect = ccRectPixelsToPoints(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = ccPointPixelsToPoints(offset);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = ccSizePixelsToPoints(originalSize);
    m_bRotated = rotated;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize) {
    // A texture left from an earlier init would take precedence over the new file name in
    // getTexture, so it is dropped.
    CC_SAFE_RELEASE_NULL(m_pobTexture);
    // A std::string must not be built from a null pointer; a null name is stored as empty and
    // getTexture then loads nothing.
    m_strTextureFilename = filename != NULL ? filename : "";
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    CCSpriteFrame* copy = new CCSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // Must follow the init call, which clears the copy's texture. The file name is copied too, so
    // a frame that has not loaded anything yields a copy that can still load by name.
    copy->setTexture(m_pobTexture);
    return copy;
}

void CCSpriteFrame::setRect(const CCRect& rect) {
    // The value is stored exactly as given and only its counterpart is converted; setRectInPixels
    // does the same in the other direction.
    m_obRect = rect;
    m_obRectInPixels = ccRectPointsToPixels(rect);
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels) {
    m_obRectInPixels = rectInPixels;
    m_obRect = ccRectPixelsToPoints(rectInPixels);
}

void CCSpriteFrame::setOffset(const CCPoint& offsets) {
    m_obOffset = offsets;
    // Keeps the pixel offset in step, since copyWithZone copies from the pixel values.
    m_obOffsetInPixels = ccPointPointsToPixels(offsets);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels) {
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = ccPointPixelsToPoints(offsetInPixels);
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    if (m_pobTexture != texture) {
        // Retaining first keeps the new texture alive even if releasing the old one drops other
        // references.
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
    }
}

CCTexture2D* CCSpriteFrame::getTexture() {
    // A texture set directly wins over the file name. After setTexture(NULL), a frame with a name
    // falls back to loading by that name.
    if (m_pobTexture != NULL) {
        return m_pobTexture;
    }
    if (!m_strTextureFilename.empty()) {
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return NULL;
}

NS_CC_END
