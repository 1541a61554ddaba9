// Textures made from decoded images and from text.
#include "CCTexture2D.h"

#include "platform/CCImage.h"

NS_CC_BEGIN

namespace {

// The image's alignment code: vertical in the high nibble (1 top, 2 bottom, 3 centre),
// horizontal in the low one (1 left, 2 right, 3 centre); 0 for a vertical value out of range.
int textAlignCode(CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    int vertical;
    switch (vAlignment) {
    case kCCVerticalTextAlignmentTop:
        vertical = 0x10;
        break;
    case kCCVerticalTextAlignmentCenter:
        vertical = 0x30;
        break;
    case kCCVerticalTextAlignmentBottom:
        vertical = 0x20;
        break;
    default:
        return 0;
    }
    int horizontal;
    switch (hAlignment) {
    case kCCTextAlignmentLeft:
        horizontal = 0x01;
        break;
    case kCCTextAlignmentCenter:
        horizontal = 0x03;
        break;
    default:
        horizontal = 0x02;
        break;
    }
    return vertical | horizontal;
}

}  // namespace

bool CCTexture2D::initWithImage(CCImage* image) {
    if (image == NULL) {
        return false;
    }
    // An image always holds four bytes R, G, B, A a pixel; one without alpha has them opaque and
    // becomes a texture without alpha.
    return initWithDecodedPixels(image->getData(), kCCPixelLayoutRGBA8888, image->getWidth(), image->getHeight(),
                                 image->getBitsPerComponent(), image->isPremultipliedAlpha(), image->hasAlpha());
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize) {
    return initWithString(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                 CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    int code = textAlignCode(hAlignment, vAlignment);
    if (code == 0) {
        return false;
    }
    CCImage* image = new CCImage();
    bool ok = image->initWithString(text, static_cast<int>(dimensions.width), static_cast<int>(dimensions.height),
                                    static_cast<CCImage::ETextAlign>(code), fontName, static_cast<int>(fontSize)) &&
              initWithImage(image);
    image->release();
    return ok;
}

NS_CC_END
