// Reading PVR containers (versions 2 and 3) and uploading their mipmap levels.
#include "CCTexturePVR.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/CCFileUtils.h"
#include "shaders/ccGLStateCache.h"
#include "support/zip_support/ZipUtils.h"

// Turns a PVR file into one GL texture in three steps: the file is read and inflated into a
// buffer, its header is parsed into members and a table of level addresses, and the levels are
// uploaded from that table. The table points into the buffer without copying it, so the buffer has
// to live until the upload is done. Both header versions translate their own format code into a
// row of one shared table and then use the same level walk.
NS_CC_BEGIN

namespace {

// The nine uncompressed formats a PVR file may hold.
const ccPVRTexturePixelFormatInfo kPVRTableFormats[] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
};

// Row numbers into kPVRTableFormats, so the order here must match the order there. Version-2 code
// 0x13, for example, maps to kRowRGB565, which is 4, and row 4 holds the 16-bit 5-6-5 entry.
enum {
    kRowBGRA8888,
    kRowRGBA8888,
    kRowRGBA4444,
    kRowRGBA5551,
    kRowRGB565,
    kRowRGB888,
    kRowA8,
    kRowL8,
    kRowLA88,
};

struct V2Code {
    uint32_t code;
    int row;
};

// Version-2 pixel-format codes (low byte of the flags), searched in this order.
const V2Code kV2PixelFormats[] = {
    {0x1A, kRowBGRA8888}, {0x12, kRowRGBA8888}, {0x10, kRowRGBA4444}, {0x11, kRowRGBA5551}, {0x13, kRowRGB565},
    {0x15, kRowRGB888},   {0x1B, kRowA8},       {0x16, kRowL8},       {0x17, kRowLA88},
};

struct V3Code {
    uint64_t code;
    int row;
};

// Version-3 pixel formats: channel letters in the low four bytes, bit counts in the high four.
const V3Code kV3PixelFormats[] = {
    {0x0808080861726762ULL, kRowBGRA8888}, {0x0808080861626772ULL, kRowRGBA8888}, {0x0404040461626772ULL, kRowRGBA4444},
    {0x0105050561626772ULL, kRowRGBA5551}, {0x0005060500626772ULL, kRowRGB565},   {0x0008080800626772ULL, kRowRGB888},
    {0x0000000800000061ULL, kRowA8},       {0x000000080000006CULL, kRowL8},       {0x000008080000616CULL, kRowLA88},
};

// Shorter files are refused before a parser runs, so the parsers read header fields without
// further length checks; the last field read, at byte 48, ends exactly at 52.
const size_t kHeaderLength = 52;            // both versions
const uint32_t kPVRv3Version = 0x03525650;  // "PVR" 3
const uint32_t kPVRv3FlagPremultiplied = 2;
const char kPVRv2Tag[4] = {'P', 'V', 'R', '!'};

// Builds the value byte by byte, so the result does not depend on the host's byte order or on the
// alignment of p. The casts come before the shifts because a byte promoted to int could overflow
// when shifted by 24.
uint32_t readLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The first four bytes become the low half. The letters b, g, r, a followed by four bytes of 8
// thus read as 0x0808080861726762, the first entry of kV3PixelFormats.
uint64_t readLE64(const unsigned char* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// The whole (inflated) file, freed the way it was allocated.
class FileBytes {
public:
    // The inflated buffers are released with free and the one from getFileData with delete[];
    // mixing the pairs would be undefined behaviour. Both forms accept null, so a failed read
    // needs no special case.
    ~FileBytes() {
        if (m_bMalloced) {
            free(m_pData);
        } else {
            delete[] m_pData;
        }
    }

    bool read(const char* path) {
        std::string lower(path);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        int length = -1;
        if (lower.find(".ccz") != std::string::npos) {
            m_bMalloced = true;
            length = ZipUtils::ccInflateCCZFile(path, &m_pData);
        } else if (lower.find(".gz") != std::string::npos) {
            m_bMalloced = true;
            length = ZipUtils::ccInflateGZipFile(path, &m_pData);
        } else {
            unsigned long size = 0;
            m_pData = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
            length = m_pData != NULL ? static_cast<int>(size) : -1;
        }
        if (length < 0 || m_pData == NULL) {
            return false;
        }
        m_uLength = static_cast<size_t>(length);
        return true;
    }

    const unsigned char* data() const { return m_pData; }
    size_t length() const { return m_uLength; }

private:
    unsigned char* m_pData = NULL;
    size_t m_uLength = 0;
    bool m_bMalloced = false;
};

// Bytes a level counts in the file: every format uses 1 x 1 blocks, and the block counts across
// and down are raised to at least 2.
uint64_t levelSizeInFile(uint64_t width, uint64_t height, unsigned int bpp) {
    return std::max<uint64_t>(width, 2) * std::max<uint64_t>(height, 2) * bpp / 8;
}

// Bytes GL reads for a level with rows packed on 1-byte boundaries.
uint64_t levelSizeRead(uint64_t width, uint64_t height, unsigned int bpp) { return width * height * bpp / 8; }

// glGetError hands back one recorded error per call, so it is repeated until none is left. The cap
// of 32 keeps the loop finite if the call goes on reporting errors.
void drainGLErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

CCTexturePVR::CCTexturePVR()
    : m_uNumberOfMipmaps(0),
      m_uWidth(0),
      m_uHeight(0),
      m_uName(0),
      m_bHasAlpha(false),
      m_bHasPremultipliedAlpha(false),
      m_bForcePremultipliedAlpha(false),
      m_bRetainName(false),
      m_eFormat(kCCTexture2DPixelFormat_Default),
      m_pPixelFormatInfo(NULL) {
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
}

CCTexturePVR::~CCTexturePVR() {
    // Name 0 means there is no texture. This is also what frees the texture after a failed upload,
    // once initWithContentsOfFile has released the object.
    if (m_uName != 0 && !m_bRetainName) {
        ccGLDeleteTexture(m_uName);
    }
}

CCTexturePVR* CCTexturePVR::create(const char* path) {
    CCTexturePVR* pvr = new CCTexturePVR();
    // A failed init has already released the object and with it the only reference, so pvr must
    // not be touched or deleted here.
    if (!pvr->initWithContentsOfFile(path)) {
        return NULL;
    }
    pvr->autorelease();
    return pvr;
}

// Clears what the parsers fill in but leaves m_uName alone, because it names a GL object that must
// be deleted, not just forgotten. m_bRetainName is cleared as well, so setRetainName has to be
// called after loading, not before.
void CCTexturePVR::resetFields() {
    m_uNumberOfMipmaps = 0;
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    m_uWidth = m_uHeight = 0;
    m_pPixelFormatInfo = NULL;
    m_bHasAlpha = false;
    m_bHasPremultipliedAlpha = false;
    m_bForcePremultipliedAlpha = false;
    m_bRetainName = false;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    FileBytes bytes;
    if (path == NULL || !bytes.read(path)) {
        release();
        return false;
    }

    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    if (unpackPVRData(bytes.data(), bytes.length()) && createGLTexture()) {
        // the level table pointed into the file data, which goes now
        std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
        return true;
    }
    release();
    return false;
}

// Tries version 2, then version 3; each parser checks its own tag first. A parser can still fail
// after setting members, when the walk meets a level cut short, so the second reset makes sure
// that a false return leaves no size or level table behind.
bool CCTexturePVR::unpackPVRData(const unsigned char* data, size_t length) {
    resetFields();
    if (data == NULL || length < kHeaderLength) {
        return false;
    }
    if (unpackPVRv2Data(data, length) || unpackPVRv3Data(data, length)) {
        return true;
    }
    resetFields();
    return false;
}

// Walks from the largest level down, halving each side with a floor of 1. With 4 x 4 pixels at 32
// bits and 84 bytes available, the levels take 64, 16 and 4 bytes: the last one counts 16, but
// only 4 are left, and 4 are all that GL reads. With 96 bytes available it takes its full 16.
bool CCTexturePVR::layOutLevels(const unsigned char* levelData, size_t available, unsigned int levelCount) {
    // levelCount 0: as many levels as the data holds (version 2)
    uint64_t width = m_uWidth, height = m_uHeight;
    unsigned int bpp = m_pPixelFormatInfo->bpp;
    size_t offset = 0;
    m_uNumberOfMipmaps = 0;
    // Version 2 stops when the data is used up, version 3 at the count from the header. If
    // version-3 data ends early, remaining becomes 0 and the size test below fails the file.
    while (levelCount == 0 ? offset < available : m_uNumberOfMipmaps < levelCount) {
        if (m_uNumberOfMipmaps == CC_PVRMIPMAP_MAX) {
            return false;
        }
        size_t remaining = available - offset;
        // each side is at most the bytes left, so the products below cannot overflow
        if (width > remaining || height > remaining || width * height > remaining) {
            return false;
        }
        uint64_t needed = levelSizeRead(width, height, bpp);
        uint64_t counted = levelSizeInFile(width, height, bpp);
        size_t length = static_cast<size_t>(std::min<uint64_t>(remaining, counted));
        if (length < needed) {
            return false;  // a level cut short
        }
        m_asMipmaps[m_uNumberOfMipmaps].address = levelData + offset;
        m_asMipmaps[m_uNumberOfMipmaps].len = static_cast<unsigned int>(length);
        ++m_uNumberOfMipmaps;
        offset += length;
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return m_uNumberOfMipmaps > 0;
}

bool CCTexturePVR::unpackPVRv2Data(const unsigned char* data, size_t length) {
    if (std::memcmp(data + 44, kPVRv2Tag, sizeof(kPVRv2Tag)) != 0) {
        return false;
    }
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    uint32_t flags = readLE32(data + 16);
    uint32_t dataLength = readLE32(data + 20);
    uint32_t alphaMask = readLE32(data + 40);

    // the data length must not reach past the file
    if (width == 0 || height == 0 || dataLength == 0 || dataLength > length - kHeaderLength) {
        return false;
    }

    uint32_t code = flags & 0xFF;
    const ccPVRTexturePixelFormatInfo* info = NULL;
    for (const V2Code& entry : kV2PixelFormats) {
        if (entry.code == code) {
            info = &kPVRTableFormats[entry.row];
            break;
        }
    }
    if (info == NULL) {
        return false;
    }
    // Desktop OpenGL takes GL_BGRA uploads natively (core since 1.2), so BGRA8888 files are read
    // without asking for the embedded-GL extension.

    m_pPixelFormatInfo = info;
    m_uWidth = width;
    m_uHeight = height;
    // Version 2 takes alpha from the header's mask and not from the format row, so an RGBA file
    // with a zero mask reports no alpha.
    m_bHasAlpha = alphaMask != 0;
    m_eFormat = info->ccPixelFormat;
    return layOutLevels(data + kHeaderLength, dataLength, 0);
}

bool CCTexturePVR::unpackPVRv3Data(const unsigned char* data, size_t length) {
    if (readLE32(data) != kPVRv3Version) {
        return false;
    }
    uint32_t flags = readLE32(data + 4);
    uint64_t pixelFormat = readLE64(data + 8);
    uint32_t height = readLE32(data + 24);
    uint32_t width = readLE32(data + 28);
    uint32_t levelCount = readLE32(data + 44);
    uint32_t metadataLength = readLE32(data + 48);

    const ccPVRTexturePixelFormatInfo* info = NULL;
    for (const V3Code& entry : kV3PixelFormats) {
        if (entry.code == pixelFormat) {
            info = &kPVRTableFormats[entry.row];
            break;
        }
    }
    if (info == NULL) {
        return false;
    }
    // the metadata must end inside the file, and the level count must fit the table
    if (width == 0 || height == 0 || levelCount == 0 || levelCount > CC_PVRMIPMAP_MAX ||
        metadataLength > length - kHeaderLength) {
        return false;
    }

    m_pPixelFormatInfo = info;
    m_bHasAlpha = info->alpha;
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (flags & kPVRv3FlagPremultiplied) != 0;
    m_uWidth = width;
    m_uHeight = height;
    m_eFormat = info->ccPixelFormat;
    // Cannot pass length, because the metadata length was checked above. When the metadata fills
    // the rest of the file, start equals length and layOutLevels fails with no bytes left.
    size_t start = kHeaderLength + metadataLength;
    return layOutLevels(data + start, length - start, levelCount);
}

bool CCTexturePVR::createGLTexture() {
    if (m_uNumberOfMipmaps == 0 || m_pPixelFormatInfo == NULL) {
        return false;
    }
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // Rows are packed without padding. With GL's default alignment of 4, a 3-pixel RGB888 row of 9
    // bytes would be stepped over as 12, which skews the image and reads past the level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    glBindTexture(GL_TEXTURE_2D, m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // a full chain ends at 1 x 1; a shorter one says where it ends so the texture stays complete
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_uNumberOfMipmaps - 1));

    // Errors left over from earlier GL calls would otherwise be taken for a failure of the first
    // glTexImage2D below.
    drainGLErrors();
    unsigned int width = m_uWidth, height = m_uHeight;
    const ccPVRTexturePixelFormatInfo* info = m_pPixelFormatInfo;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
        if (info->compressed) {
            return false;  // no compressed row exists; PVRTC is not read on this platform
        }
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(info->internalFormat),
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, info->format, info->type,
                     m_asMipmaps[i].address);
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        // Halves with the same floor of 1 as layOutLevels, so the size passed for a level is the
        // one its bytes were checked against: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return true;
}

NS_CC_END
