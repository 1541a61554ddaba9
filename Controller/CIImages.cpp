// Interface-image helpers of the widget kit.
#include "CIImages.h"

#include "textures/CCTextureCache.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using pel2d::extension::CCScale9Sprite;

// Loads interface images through the texture cache and fits them to a size, either by scaling a
// plain sprite or by stretching a nine-slice.
CCSize ciImageSize(const char* file) {
    CCTexture2D* texture = file != nullptr ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    return texture != nullptr ? texture->getContentSize() : CCSizeZero;
}

CCSprite* ciSpriteStretchedTo(const char* file, const CCSize& size) {
    CCSprite* sprite = CCSprite::create(file);
    if (sprite == nullptr) {
        return nullptr;
    }
    const CCSize& image = sprite->getContentSize();
    // An empty image keeps its scale, since dividing by its size would fail; otherwise 100 points
    // stretched to 50 give 0.5.
    if (image.width > 0 && image.height > 0) {
        sprite->setScaleX(size.width / image.width);
        sprite->setScaleY(size.height / image.height);
    }
    sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return sprite;
}

CCScale9Sprite* ciWholeImageNineSlice(const char* file) {
    CCSize size = ciImageSize(file);
    // The centre covers everything, so no border keeps a fixed size.
    CCRect whole(0, 0, size.width, size.height);
    return CCScale9Sprite::create(file, whole, whole);
}
