// The layer position bar: layout, the auto-selection toggle and the opacity slider.
#include "LayerPosBar.h"

#include "BarControls.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Columns after the first separator: the label, the toggle, the second label, the slider.
constexpr float kAutoLabelColumn = 11;
constexpr float kToggleColumn = 100;
// The "Layer Alpha" label keeps its centred anchor, so this column marks its middle, whereas the
// first label and the toggle are placed by their left edges.
constexpr float kAlphaLabelColumn = 250;
constexpr float kSliderColumn = 420;
constexpr float kLabelFontSize = 12;
// The slider is half as long again as the other bars' sliders.
constexpr float kSliderStretch = 1.5f;
// Lower numbers are asked first, so the slider sees a touch before the toggle button does.
constexpr int kSliderTouchPriority = -12;
constexpr int kButtonTouchPriority = -10;
constexpr float kOpaque = 255;

const char* const kToolImage = "tool_move.png";
const char* const kToggleOffImage = "text_relief1.png";
const char* const kToggleOnImage = "text_relief2.png";

}  // namespace

LayerPosBar* LayerPosBar::create() { return createAutoreleased<LayerPosBar>(); }

void LayerPosBar::setContentSize(const CCSize& size) {
    // The base class takes the size first; the controls are then placed from its separator
    // position.
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

void LayerPosBar::initUI(float, float height) {
    // The columns count from this separator, and the casts below cut each sum to a whole number:
    // 60.5 + 100 puts the toggle at 160.
    const float x0 = getFirstSeparatorPositionX();
    const float y = height / 2 + 1;

    if (CCSprite* tool = CCSprite::create(kToolImage)) {
        tool->setPosition(CCPoint(x0 / 2, y));
        addChild(tool);
    }

    CCLabelTTF* autoLabel = CCLabelTTF::create("Auto Selection", "Arial-BoldMT", kLabelFontSize);
    autoLabel->setColor(ccBLACK);
    autoLabel->setAnchorPoint(CCPoint(0, 0.5f));
    autoLabel->setPosition(CCPoint(static_cast<int>(x0 + kAutoLabelColumn), y));
    addChild(autoLabel);

    CCScale9Sprite* off = ciWholeImageNineSlice(kToggleOffImage);
    CCScale9Sprite* on = ciWholeImageNineSlice(kToggleOnImage);
    // Without the "off" image there is no toggle at all, and m_pToggleButton stays null. Without
    // the "on" image the toggle still works but has no picture of its own for the switched-on
    // state.
    if (off != nullptr) {
        m_pToggleButton = CCControlButton::create(off);
        m_pToggleButton->setBackgroundSpriteForState(off, CCControlStateNormal);
        if (on != nullptr) {
            // The highlighted state stands for "on"; checkAutoSelectLayer sets it from the flag.
            m_pToggleButton->setBackgroundSpriteForState(on, CCControlStateHighlighted);
        }
        m_pToggleButton->setAnchorPoint(CCPoint(0, 0.5f));
        m_pToggleButton->setPosition(CCPoint(static_cast<int>(x0 + kToggleColumn), y));
        m_pToggleButton->setAdjustBackgroundImage(false);
        m_pToggleButton->setTouchPriority(kButtonTouchPriority);
        m_pToggleButton->addTargetWithActionForControlEvents(
            this, cccontrol_selector(LayerPosBar::checkAutoSelectLayer), CCControlEventTouchUpInside);
        addChild(m_pToggleButton, 1);
    }

    CCLabelTTF* alphaLabel = CCLabelTTF::create("Layer Alpha", "Arial", kLabelFontSize);
    alphaLabel->setColor(ccBLACK);
    alphaLabel->setPosition(CCPoint(static_cast<int>(x0 + kAlphaLabelColumn), y));
    addChild(alphaLabel);

    m_pAlphaSlider = BarControls::slider<CCMyControlSlider>(kSliderStretch);
    if (m_pAlphaSlider != nullptr) {
        m_pAlphaSlider->setMinimumValue(0);
        m_pAlphaSlider->setMaximumValue(1);
        // Value changes arrive as previews and releases as commits. Both kinds of release are
        // needed, since a drag often ends with the pointer off the slider.
        m_pAlphaSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(LayerPosBar::sliderValueChanged),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        m_pAlphaSlider->setPosition(CCPoint(static_cast<int>(x0 + kSliderColumn), y));
        m_pAlphaSlider->setTouchPriority(kSliderTouchPriority);
        addChild(m_pAlphaSlider, 1);
    }
}

void LayerPosBar::checkAutoSelectLayer(CCObject*, CCControlEvent) {
    m_bAutoSelectLayer = !m_bAutoSelectLayer;
    if (m_pToggleButton != nullptr) {
        // The button drops its highlight when a touch ends, before it sends this action. Setting
        // it again here is what keeps the toggle lit while the flag is on.
        m_pToggleButton->setHighlighted(m_bAutoSelectLayer);
    }
    if (m_pView != nullptr) {
        m_pView->LayerPos_EnableAutoSlectLayer(m_bAutoSelectLayer);
    }
}

// The product is cut, not rounded: 0.5 gives 127 (from 127.5), and only a full 1 gives 255.
int LayerPosBar::alphaForSliderValue(float value) { return static_cast<int>(static_cast<double>(value) * kOpaque); }

float LayerPosBar::sliderValueForAlpha(int alpha) { return static_cast<float>(alpha) / kOpaque; }

void LayerPosBar::sliderValueChanged(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr || m_pView == nullptr) {
        return;
    }
    // The event is a bit mask. A release of either kind makes this a commit, and an event that is
    // neither a release nor a value change is dropped below.
    const bool commit = (event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0;
    if (!commit && (event & CCControlEventValueChanged) == 0) {
        return;
    }
    const int alpha = alphaForSliderValue(slider->getValue());
    // A preview of the opacity the layer has already changes nothing; sent, it would still be an
    // edit of the document, which ends the redo of an undone change (the slider is set so after
    // every undo and redo).
    if (!commit && alpha == m_pView->LayerPos_GetAlpha()) {
        return;
    }
    // A release goes through even when the opacity equals the layer's, because the previews have
    // already set that value and the change still has to be recorded.
    m_pView->LayerPos_SetAlpha(alpha, commit);
}

void LayerPosBar::refreshLayerAlpha(CCObject*) {
    if (m_pView == nullptr || m_pAlphaSlider == nullptr) {
        return;
    }
    const int alpha = m_pView->LayerPos_GetAlpha();
    // A negative opacity leaves the slider where it is. Otherwise an alpha of 51 sets it to 0.2,
    // and the value change this causes comes back through sliderValueChanged as a preview.
    if (alpha >= 0) {
        m_pAlphaSlider->setValue(sliderValueForAlpha(alpha));
    }
}
