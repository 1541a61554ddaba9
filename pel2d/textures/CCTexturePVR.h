#ifndef PEL2D_CCTEXTUREPVR_H
#define PEL2D_CCTEXTUREPVR_H

// The PVR texture container, versions 2 and 3, plain or wrapped whole in CCZ or gzip: the header
// is checked against the data it came with, every mipmap level must lie whole inside the file
// (at most 16 levels), and the levels are uploaded into one GL texture. Only the nine
// uncompressed pixel formats are read; PVRTC files are refused.

#include <GL/gl.h>

#include <cstddef>

#include "cocoa/CCObject.h"
#include "textures/CCTexturePixels.h"

NS_CC_BEGIN

/// Most mipmap levels a PVR file may hold.
enum {
    CC_PVRMIPMAP_MAX = 16,
};

/// One pixel format a PVR file may hold.
struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

/// One mipmap level: where it lies in the file data and how long it is.
struct ccPVRMipmap {
    const unsigned char* address;
    unsigned int len;
};

class CC_DLL CCTexturePVR : public CCObject {
public:
    CCTexturePVR();
    /// Deletes the GL texture unless told to keep it.
    virtual ~CCTexturePVR();

    /// Reads the file and creates the GL texture. On failure the reader releases itself.
    bool initWithContentsOfFile(const char* path);
    /// An autoreleased reader of the file, or null.
    static CCTexturePVR* create(const char* path);

    /// Checks and lays out a file already in memory (no GL work): the level table then points
    /// into data, which must outlive any later createGLTexture. False for anything but a whole,
    /// valid version-2 or version-3 file.
    bool unpackPVRData(const unsigned char* data, size_t length);

    /// Leave the GL texture alone when destroyed (a texture has adopted it).
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }

private:
    bool unpackPVRv2Data(const unsigned char* data, size_t length);
    bool unpackPVRv3Data(const unsigned char* data, size_t length);
    /// Enters the levels from offset to end (or levelCount levels when it is not 0) into the
    /// level table; false when a level is cut short or there are too many.
    bool layOutLevels(const unsigned char* levelData, size_t available, unsigned int levelCount);
    bool createGLTexture();
    void resetFields();

    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bHasAlpha;
    bool m_bHasPremultipliedAlpha;
    bool m_bForcePremultipliedAlpha;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

NS_CC_END

#endif  // PEL2D_CCTEXTUREPVR_H
