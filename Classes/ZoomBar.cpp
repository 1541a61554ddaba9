// The zoom bar: zoom levels, slider and percentage label.
#include "ZoomBar.h"

#include <string>

#include "BarControls.h"
#include "CIImages.h"
#include "NodeFactory.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using pel2d::extension::CCControlSlider;

namespace {

const char* const kToolImage = "tool_canvaszoom.png";
const char* const kZoomOutImage = "property_zoomout.png";
const char* const kZoomInImage = "property_zoomin.png";
const char* const kSeparatorImage = "property_separator.png";
constexpr float kGap = 10;
// Size given to a zoom button whose image is missing.
const CCSize kFallbackButtonSize(30, 30);

}  // namespace

// Zoom levels in percent. They must stay in ascending order: levelBelow keeps the last match,
// levelAbove returns the first, and the first and last entries serve as the limits of the buttons.
const int ZoomBar::s_ratioStandard[9] = {20, 50, 80, 100, 150, 200, 300, 400, 800};

ZoomBar::ZoomBar() {}

ZoomBar::~ZoomBar() { removeAllChildren(); }

ZoomBar* ZoomBar::create() { return createAutoreleased<ZoomBar>(); }

// The fraction is cut off, not rounded: a ratio of 1.255 gives 125.
int ZoomBar::zoomOfRatio(float ratio) {
    const float percent = ratio * 100.0f;
    return static_cast<int>(percent);
}

// The whole table is scanned and the last smaller level wins: 125 gives 100, and 100 gives 80.
// With nothing smaller the lowest level, 20, is returned.
int ZoomBar::levelBelow(int zoom) {
    int level = s_ratioStandard[0];
    for (int candidate : s_ratioStandard) {
        if (candidate < zoom) {
            level = candidate;
        }
    }
    return level;
}

// The first larger level wins: 100 and 125 both give 150. From 800 upwards the result stays 800.
int ZoomBar::levelAbove(int zoom) {
    for (int candidate : s_ratioStandard) {
        if (candidate > zoom) {
            return candidate;
        }
    }
    return s_ratioStandard[8];
}

void ZoomBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

// May run at every resize: each node is created and added once, when its pointer is still null,
// and later calls just move it. The width is not used.
void ZoomBar::initUI(float, float h) {
    const float y = h / 2 + 1;
    const float x0 = getFirstSeparatorPositionX();

    if (m_pToolSprite == nullptr) {
        m_pToolSprite = BarControls::sprite(kToolImage);
        addChild(m_pToolSprite, 0);
    }
    m_pToolSprite->setPosition(CCPoint(x0 / 2, y));

    CCSize outSize = ciImageSize(kZoomOutImage);
    if (outSize.width <= 0 || outSize.height <= 0) {
        outSize = kFallbackButtonSize;
    }
    const CCSize inImage = ciImageSize(kZoomInImage);
    // The zoom-in button gets the zoom-out button's height and keeps its own image's proportions:
    // at height 30 a 40 x 60 image becomes 20 wide. An image without a size takes the zoom-out
    // width.
    const float inWidth =
        inImage.width > 0 && inImage.height > 0 ? outSize.height / inImage.height * inImage.width : outSize.width;
    if (m_pZoomOut == nullptr) {
        m_pZoomOut = BarControls::imageButton(kZoomOutImage, outSize);
        m_pZoomOut->setTouchPriority(kTouchPriority);
        m_pZoomOut->addTargetWithActionForControlEvents(this, cccontrol_selector(ZoomBar::onZoomOut),
                                                        extension::CCControlEventTouchUpInside);
        addChild(m_pZoomOut, 1);
    }
    m_pZoomOut->setPosition(CCPoint(x0 + kGap + outSize.width, y));
    if (m_pZoomIn == nullptr) {
        m_pZoomIn = BarControls::imageButton(kZoomInImage, CCSize(inWidth, outSize.height));
        m_pZoomIn->setTouchPriority(kTouchPriority);
        m_pZoomIn->addTargetWithActionForControlEvents(this, cccontrol_selector(ZoomBar::onZoomIn),
                                                       extension::CCControlEventTouchUpInside);
        addChild(m_pZoomIn, 1);
    }
    m_pZoomIn->setPosition(CCPoint(x0 + kGap + outSize.width + inWidth, y));

    if (m_pSeparator == nullptr) {
        m_pSeparator = BarControls::sprite(kSeparatorImage, CCSize(2, 40));
        addChild(m_pSeparator, 0);
    }
    // With x0 at 60 and both buttons 30 wide, the buttons sit at 100 and 130 and the separator at
    // 170.
    const float separatorX = x0 + 2 * kGap + outSize.width + 2 * inWidth;
    // The content size does not include the scale, so repeated layouts do not build on each other.
    // The line ends up 5 units shorter than the bar.
    m_pSeparator->setScaleY((h - 5) / m_pSeparator->getContentSize().height);
    m_pSeparator->setPosition(CCPoint(separatorX, y));

    if (m_pSlider == nullptr) {
        m_pSlider = BarControls::slider<CCControlSlider>();
        m_pSlider->setMinimumValue(kMinimumRatio);
        m_pSlider->setMaximumValue(kMaximumRatio);
        m_pSlider->setValue(1.0f);
        m_pSlider->setTouchPriority(kTouchPriority);
        // Connected after the range and the starting value are set, so that building the slider
        // posts no zoom notification.
        m_pSlider->addTargetWithActionForControlEvents(this, cccontrol_selector(ZoomBar::sliderValueChanged),
                                                       extension::CCControlEventValueChanged);
        addChild(m_pSlider, 1);
    }
    const float trackWidth = m_pSlider->getContentSize().width;
    m_pSlider->setPosition(CCPoint(separatorX + kGap + trackWidth / 2, y));

    if (m_pLabel == nullptr) {
        m_pLabel = BarControls::label("100%", kLabelFontSize);
        // Anchored at its left edge, the text grows to the right when "80%" becomes "800%" and
        // stays clear of the slider.
        m_pLabel->setAnchorPoint(CCPoint(0, 0.5f));
        addChild(m_pLabel, 1);
    }
    m_pLabel->setPosition(CCPoint(separatorX + kGap + trackWidth + kGap, y));
}

// Label and notification both take m_nZoom, so it must be up to date before the call.
void ZoomBar::showAndPost() {
    if (m_pLabel != nullptr) {
        m_pLabel->setString((std::to_string(m_nZoom) + "%").c_str());
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationZoomValue",
                                                                       CCInteger::create(m_nZoom));
}

void ZoomBar::sliderValueChanged(CCObject* sender, unsigned int) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    m_nZoom = zoomOfRatio(slider->getValue());
    showAndPost();
}

void ZoomBar::setUIValue(CCObject*) {
    m_nZoom = 100;
    if (m_pSlider != nullptr) {
        // The slider's event runs sliderValueChanged, so a reset also posts the notification; the
        // label is set below for the case without a slider.
        m_pSlider->setValue(1.0f);
    }
    if (m_pLabel != nullptr) {
        m_pLabel->setString("100%");
    }
}

// The slider's value keeps the fraction that m_nZoom drops, 1.255 against 125, so it is preferred.
float ZoomBar::getZoomRatio() { return m_pSlider != nullptr ? m_pSlider->getValue() : m_nZoom / 100.0f; }

// m_nZoom, the label and the notification follow through the slider's event, with the ratio held
// to the slider's range. Without a slider nothing changes.
void ZoomBar::setZoomRatio(float ratio) {
    if (m_pSlider != nullptr) {
        m_pSlider->setValue(ratio);
    }
}

void ZoomBar::stepTo(int zoom) {
    m_nZoom = zoom;
    if (m_pSlider != nullptr) {
        m_pSlider->setValue(zoom / 100.0f);
    }
    // Set a second time because the slider's event has just overwritten it with the slider's value
    // cut to a whole percent, which float rounding could leave one below the level. The label and
    // the last notification then carry the exact level.
    m_nZoom = zoom;
    showAndPost();
}

void ZoomBar::onZoomOut(CCObject*, unsigned int) {
    // Below the lowest level levelBelow would answer 20, so without this test zooming out from 10
    // would enlarge the view.
    if (m_nZoom <= s_ratioStandard[0]) {
        return;
    }
    stepTo(levelBelow(m_nZoom));
}

void ZoomBar::onZoomIn(CCObject*, unsigned int) {
    // The mirror case: above 800 levelAbove would answer 800 and zooming in would shrink the view.
    if (m_nZoom >= s_ratioStandard[8]) {
        return;
    }
    stepTo(levelAbove(m_nZoom));
}
