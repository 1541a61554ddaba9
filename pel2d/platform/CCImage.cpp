#include "CCImage.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "CCFileUtils.h"
#include "media/ImageDecoder.h"

// The image object and its decoding paths; the text path is in CCImageText.cpp.

NS_CC_BEGIN

namespace {

const media::ImageLimits kDecodeLimits = {CCImage::kMaxImageSide, CCImage::kMaxImagePixels, media::kMaxImageFileBytes};

// Any existing file or folder.
bool isFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) != 0;
}

// The name with "@2x" put before its last ".", or "" for a name that has "@2x" already or has
// no "." to put it before.
std::string retinaName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (name.find("@2x") != std::string::npos || dot == std::string::npos) {
        return std::string();
    }
    std::string retina(name);
    retina.insert(dot, "@2x");
    return retina;
}

}  // namespace

CCImage::CCImage() : m_nWidth(0), m_nHeight(0), m_nBitsPerComponent(0), m_bHasAlpha(false), m_bPreMulti(false) {}

CCImage::~CCImage() {}

bool CCImage::initWithImageFile(const char* strPath, EImageFormat imageType) {
    if (strPath == 0) {
        return false;
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    std::string fullPath = fileUtils->fullPathForFilename(strPath);
    if (!isFileExists(fullPath)) {
        // Nothing there: the "@2x" form is tried, looked up the way the name was (a relative
        // name that resolves to nothing is retried as given).
        const std::string retina = retinaName(fullPath.empty() ? std::string(strPath) : fullPath);
        if (!retina.empty()) {
            fullPath = fileUtils->fullPathForFilename(retina.c_str());
        }
    }
    return initWithImageFileThreadSafe(fullPath.c_str(), imageType);
}

bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType) {
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(fullpath, "rb", &size);
    bool ok = false;
    if (bytes != 0 && size != 0 && size <= 0x7FFFFFFFul) {
        ok = initWithImageData(bytes, static_cast<int>(size), imageType, 0, 0, 8);
    }
    delete[] bytes;
    return ok;
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent) {
    CC_UNUSED_PARAM(nWidth);
    CC_UNUSED_PARAM(nHeight);
    CC_UNUSED_PARAM(nBitsPerComponent);
    if (pData == 0 || nDataLen <= 0) {
        return false;
    }
    if (eFmt == kFmtWebp) {
        return _initWithWebpData(pData, nDataLen);
    }
    // Raw pixels carry no encoding: some would pass for headerless formats (TGA) and decode as
    // nonsense.
    if (eFmt == kFmtRawData) {
        return false;
    }

    media::DecodedImage decoded;
    if (!media::DecodeImageMemory(static_cast<const unsigned char*>(pData), static_cast<size_t>(nDataLen),
                                  kDecodeLimits, media::AlphaMode::Premultiplied, decoded)) {
        return false;
    }
    m_nWidth = static_cast<unsigned short>(decoded.width);
    m_nHeight = static_cast<unsigned short>(decoded.height);
    m_nBitsPerComponent = decoded.bitsPerComponent;
    m_pixels = std::move(decoded.pixels);
    m_bHasAlpha = true;
    m_bPreMulti = eFmt != kFmtJpg;
    return true;
}

bool CCImage::_initWithWebpData(void* pData, int nDataLen) {
    const unsigned char* bytes = static_cast<const unsigned char*>(pData);
    const size_t length = static_cast<size_t>(nDataLen);
    media::DecodedImage decoded;
    if (media::SniffImageFormat(bytes, length) != media::ImageFormat::WebP ||
        !media::DecodeImageMemory(bytes, length, kDecodeLimits, media::AlphaMode::Straight, decoded)) {
        return false;
    }
    m_nWidth = static_cast<unsigned short>(decoded.width);
    m_nHeight = static_cast<unsigned short>(decoded.height);
    m_nBitsPerComponent = 8;
    m_pixels = std::move(decoded.pixels);
    m_bHasAlpha = true;
    m_bPreMulti = false;
    return true;
}

bool CCImage::saveToFile(const char* pszFilePath, bool bIsToRGB) {
    CC_UNUSED_PARAM(pszFilePath);
    CC_UNUSED_PARAM(bIsToRGB);
    return false;
}

NS_CC_END
