// Small helpers for the widget kit's interface images: an image's size, a sprite stretched to a
// size, and a nine-slice sprite that scales its whole image.
#ifndef PELORIN_CONTROLLER_CIIMAGES_H
#define PELORIN_CONTROLLER_CIIMAGES_H

#include "CCScale9Sprite.h"
#include "cocoa/CCGeometry.h"
#include "sprite_nodes/CCSprite.h"

/// The size in points of the named image (loaded through the texture cache); zero when the image
/// cannot be loaded.
pel2d::CCSize ciImageSize(const char* file);

/// A sprite of the image scaled to the size, anchored at its centre (the caller places it); null
/// when the image cannot be loaded.
pel2d::CCSprite* ciSpriteStretchedTo(const char* file, const pel2d::CCSize& size);

/// A nine-slice sprite whose sprite rectangle and centre rectangle are both the whole image, so
/// that the whole picture scales to its preferred size.
pel2d::extension::CCScale9Sprite* ciWholeImageNineSlice(const char* file);

#endif  // PELORIN_CONTROLLER_CIIMAGES_H
