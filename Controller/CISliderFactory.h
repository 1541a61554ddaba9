// The two creation forms every slider of the kit offers: from three image files, and from three
// sprites (new, initWithSprites, autoreleased).
#ifndef PELORIN_CONTROLLER_CISLIDERFACTORY_H
#define PELORIN_CONTROLLER_CISLIDERFACTORY_H

#include "sprite_nodes/CCSprite.h"

/// An autoreleased slider over the three sprites; null when it cannot be set up.
template <class Slider>
Slider* ciSliderFromSprites(pel2d::CCSprite* background, pel2d::CCSprite* progress, pel2d::CCSprite* thumb) {
    Slider* slider = new Slider();
    if (!slider->initWithSprites(background, progress, thumb)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

/// The three sprites from image files; null when one cannot be loaded.
template <class Slider>
Slider* ciSliderFromFiles(const char* backgroundFile, const char* progressFile, const char* thumbFile) {
    pel2d::CCSprite* background = pel2d::CCSprite::create(backgroundFile);
    pel2d::CCSprite* progress = pel2d::CCSprite::create(progressFile);
    pel2d::CCSprite* thumb = pel2d::CCSprite::create(thumbFile);
    if (background == nullptr || progress == nullptr || thumb == nullptr) {
        return nullptr;
    }
    return ciSliderFromSprites<Slider>(background, progress, thumb);
}

#endif  // PELORIN_CONTROLLER_CISLIDERFACTORY_H
