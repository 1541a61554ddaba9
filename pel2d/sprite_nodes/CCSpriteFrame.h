#ifndef PEL2D_CCSPRITEFRAME_H
#define PEL2D_CCSPRITEFRAME_H

// A named region of a texture with the trimming and rotation a sprite-sheet packer records: the
// rectangle, whether it is stored rotated by 90 degrees, its offset from the untrimmed image's
// centre and the untrimmed size; each both in points and in pixels (points x the director's
// content scale factor). The texture is held directly or by file name, loaded on demand.

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTexture2D;

class CC_DLL CCSpriteFrame : public CCObject {
public:
    CCSpriteFrame();
    virtual ~CCSpriteFrame();

    /// Region in points; not rotated, no offset, original size = region size.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    /// Region, offset and original size in pixels.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    /// A copy owned by the caller, sharing the texture.
    virtual CCObject* copyWithZone(CCZone* pZone);

    const CCRect& getRectInPixels() { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    bool isRotated() { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }
    const CCRect& getRect() { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCPoint& getOffsetInPixels() { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    const CCSize& getOriginalSizeInPixels() { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& sizeInPixels) { m_obOriginalSizeInPixels = sizeInPixels; }
    const CCSize& getOriginalSize() { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& sizeInPoints) { m_obOriginalSize = sizeInPoints; }
    const CCPoint& getOffset() { return m_obOffset; }
    void setOffset(const CCPoint& offsets);
    const std::string& getTextureFilename() const { return m_strTextureFilename; }

    /// The texture; a frame made from a file name loads it through the texture cache (not kept
    /// in the frame). Null when there is none.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);

private:
    /// Every pixel value with its points counterpart.
    void setGeometryInPixels(const CCRect& rect, bool rotated, const CCPoint& offset, const CCSize& originalSize);

    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
};

NS_CC_END

#endif  // PEL2D_CCSPRITEFRAME_H
