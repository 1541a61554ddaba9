// The pieces the tool bars and panels are built from: sprites, whole-image nine-slice buttons,
// the bars' sliders and labels, and the two rows of a bar that shows a label over its slider. A
// label whose text may grow keeps to the width it was given. An interface image that is missing
// is reported once on standard error and replaced by an empty picture of a small fixed size, so
// that a bar or panel is always built whole (its controls work, they only show nothing) instead
// of losing the control.
#ifndef PELORIN_CLASSES_BARCONTROLS_H
#define PELORIN_CLASSES_BARCONTROLS_H

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCScale9Sprite.h"
#include "CISliderFactory.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

namespace BarControls {

/// Font of the bars' and panels' labels.
extern const char* const kLabelFont;
constexpr float kLabelFontSize = 12;
/// The sliders' images.
extern const char* const kSliderTrackImage;
extern const char* const kSliderThumbImage;

/// The image as a sprite; an empty sprite of `fallback` size when the image is missing.
pel2d::CCSprite* sprite(const char* file, const pel2d::CCSize& fallback = pel2d::CCSize(20, 20));
/// A nine-slice of the whole image (cap insets the whole image); an empty one when it is missing.
pel2d::extension::CCScale9Sprite* nineSlice(const char* file);
/// A button over a whole-image nine-slice of the file with the preferred size (the image's own
/// size when `preferred` is zero).
pel2d::extension::CCControlButton* imageButton(const char* file, const pel2d::CCSize& preferred);
/// A black label in the bars' font.
pel2d::CCLabelTTF* label(const char* text, float fontSize = kLabelFontSize);
/// The width the text takes as a label in the font.
float textWidth(const char* text, const char* font = kLabelFont, float fontSize = kLabelFontSize);
/// Shrinks the label evenly so that it is no wider than `width`; a label that fits is shown at
/// its own size. Called again after each change of its text.
void fitLabel(pel2d::CCLabelTTF* label, float width);

/// The middle of the upper row (a label) and of the lower row (its slider) of a bar `h` high.
inline float upperRowY(float h) { return 2 * h / 3 + 1; }
inline float lowerRowY(float h) { return h / 3 + 1; }

/// The bars' slider over the track (background and progress) and thumb images; `stretch` draws
/// the track that many times as long as its image (the track sprites are scaled, and the slider
/// measures its track as drawn).
template <class Slider>
Slider* slider(float stretch = 1) {
    pel2d::CCSprite* background = sprite(kSliderTrackImage, pel2d::CCSize(100, 10));
    pel2d::CCSprite* progress = sprite(kSliderTrackImage, pel2d::CCSize(100, 10));
    pel2d::CCSprite* thumb = sprite(kSliderThumbImage, pel2d::CCSize(10, 10));
    background->setScaleX(stretch);
    progress->setScaleX(stretch);
    return ciSliderFromSprites<Slider>(background, progress, thumb);
}

}  // namespace BarControls

#endif  // PELORIN_CLASSES_BARCONTROLS_H
