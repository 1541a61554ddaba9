// Sprites, buttons, sliders and labels of the tool bars and panels, with a stand-in for a
// missing interface image.
#include "BarControls.h"

#include <cstdio>
#include <set>
#include <string>

#include "CIImages.h"
#include "SaidLine.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using pel2d::extension::CCScale9Sprite;

namespace BarControls {

// Interface files become nodes here, and a file that cannot be loaded still yields a node, so
// callers can lay out and wire their controls without checking each image. The sprite and
// nine-slice makers share one record of missing files; buttons are built on the nine-slice maker.
// Labels can be measured before they are shown and shrunk to a given width afterwards.
const char* const kLabelFont = "Arial";
const char* const kSliderTrackImage = "property_sliderTrack.png";
const char* const kSliderThumbImage = "property_sliderThumb.png";

namespace {

// Says once per image that it is missing.
void reportMissing(const char* file) {
    static std::set<std::string> reported;
    const std::string name = file != nullptr ? file : "";
    // The insert succeeds only for a name not yet in the set, which lasts as long as the program;
    // a null file counts as the empty name.
    if (reported.insert(name).second) {
        said_line::sayLine("Pelorin: the interface image \"%s\" is missing; it shows nothing\n", name.c_str());
    }
}

}  // namespace

CCSprite* sprite(const char* file, const CCSize& fallback) {
    if (CCSprite* image = CCSprite::create(file)) {
        return image;
    }
    reportMissing(file);
    CCSprite* empty = CCSprite::create();
    empty->setTextureRect(CCRect(0, 0, fallback.width, fallback.height));
    empty->setOpacity(0);
    return empty;
}

CCScale9Sprite* nineSlice(const char* file) {
    if (ciImageSize(file).width > 0) {
        if (CCScale9Sprite* image = ciWholeImageNineSlice(file)) {
            return image;
        }
    }
    reportMissing(file);
    return CCScale9Sprite::create();
}

CCControlButton* imageButton(const char* file, const CCSize& preferred) {
    CCScale9Sprite* background = nineSlice(file);
    CCControlButton* button = CCControlButton::create(background);
    if (button == nullptr) {
        return nullptr;
    }
    // One positive side is enough for the preferred size to be taken whole: (100, 0) keeps its
    // height of 0 and does not borrow the image's.
    const CCSize size = preferred.width > 0 || preferred.height > 0 ? preferred : ciImageSize(file);
    button->setPreferredSize(size);
    return button;
}

CCLabelTTF* label(const char* text, float fontSize) {
    CCLabelTTF* label = CCLabelTTF::create(text, kLabelFont, fontSize);
    label->setColor(ccBLACK);
    return label;
}

float textWidth(const char* text, const char* font, float fontSize) {
    CCLabelTTF* measure = CCLabelTTF::create(text, font, fontSize);
    return measure != nullptr ? measure->getContentSize().width : 0;
}

// The content size does not include the scale, so repeated calls do not shrink the label further:
// 80 wide in a width of 60 gives 0.75 each time. A width of 0 or less leaves the label at full
// size.
void fitLabel(CCLabelTTF* label, float width) {
    if (label == nullptr) {
        return;
    }
    const float natural = label->getContentSize().width;
    label->setScale(natural > width && width > 0 ? width / natural : 1.0f);
}

}  // namespace BarControls
