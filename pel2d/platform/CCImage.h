#ifndef PEL2D_CCIMAGE_H
#define PEL2D_CCIMAGE_H

#include <vector>

#include "CCObject.h"

// A decoded bitmap in memory, on its way to a texture: pixels of 8-bit R, G, B, A bytes, rows
// from the top of the picture down, width * 4 bytes a row. Filled once, from encoded image bytes
// (the shared decoder: PNG, JPEG, WebP, TIFF and what stb_image reads, recognised by their
// leading bytes), from WebP bytes (straight colours), or from a text rendered with FreeType in
// the font the shared font lookup gives for a family name.
//
// Sides are kept in 16 bits: images and texts whose bitmap would be wider or higher than 65535
// pixels, or hold more than kMaxImagePixels pixels, are refused before any buffer is sized.
// An image is used by one thread at a time. Decoding and text rendering may run on any thread:
// they share nothing but the font lookup, which locks its own state.

NS_CC_BEGIN

class CC_DLL CCImage : public CCObject {
public:
    /// The kind a caller announces. Only WebP (its own decoder) and JPEG (reported without
    /// premultiplied alpha) change anything; the encoding itself is told by the bytes.
    typedef enum { kFmtJpg = 0, kFmtPng, kFmtTiff, kFmtWebp, kFmtRawData, kFmtUnKnown } EImageFormat;

    /// Text alignment: the low nibble is horizontal (1 left, 2 right, 3 centre), the high
    /// nibble vertical (1 top, 2 bottom, 3 centre).
    typedef enum {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    } ETextAlign;

    /// Largest side and pixel count of an image or a text bitmap.
    static constexpr int kMaxImageSide = 65535;
    static constexpr long long kMaxImagePixels = 1LL << 28;

    CCImage();
    virtual ~CCImage();

    /// Resolves the name through the file utilities; when nothing exists there and the path has
    /// no "@2x", tries the path with "@2x" before its last "."; then decodes the whole file.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    /// Decodes the file at a full path, without the "@2x" retry. Safe on a loader thread.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);
    /// Decodes encoded bytes. WebP bytes announced as WebP give straight colours, everything
    /// else premultiplied ones. Raw pixel data is not an encoding and is refused. The last three
    /// arguments are not used. A failure leaves the image as it was.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0, int nHeight = 0,
                           int nBitsPerComponent = 8);
    /// Renders the text in white (premultiplied) into a bitmap; see CCImageText.cpp for the
    /// layout. nWidth and nHeight are the box (0 lets the text decide), pFontName a family name
    /// (a family the system lacks is set in Arial's face), nSize the size in pixels. False, with
    /// the image as it was, for an empty or invalid UTF-8 text, a size of 0 or less, or a bitmap
    /// beyond the limits.
    bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0, ETextAlign eAlignMask = kAlignCenter,
                        const char* pFontName = 0, int nSize = 0);

    /// Not available on this platform: always false, nothing written.
    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    CC_SYNTHESIZE_READONLY(unsigned short, m_nWidth, Width);
    CC_SYNTHESIZE_READONLY(unsigned short, m_nHeight, Height);
    CC_SYNTHESIZE_READONLY(int, m_nBitsPerComponent, BitsPerComponent);

public:
    /// The pixels (width * height * 4 bytes), or null before a successful initialisation.
    unsigned char* getData() { return m_pixels.empty() ? 0 : m_pixels.data(); }
    bool hasAlpha() { return m_bHasAlpha; }
    bool isPremultipliedAlpha() { return m_bPreMulti; }

protected:
    bool _initWithWebpData(void* pData, int nDataLen);

    std::vector<unsigned char> m_pixels;
    bool m_bHasAlpha;
    bool m_bPreMulti;

private:
    CCImage(const CCImage&);
    CCImage& operator=(const CCImage&);
};

NS_CC_END

#endif  // PEL2D_CCIMAGE_H
