// The image-filter bar: the filter-name box, the parameter controls built from the filter bar
// dictionary, slider previews and commits, and colours from the colour dialog.
#include "ImageFiltersBar.h"

#include <algorithm>
#include <cstring>

#include "BarControls.h"
#include "CCControlButton.h"
#include "CCDirector.h"
#include "CCMyControlSlider.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "kestrum/kestrum.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Offsets from the first separator: the box, the name in it, its button, where the parameter
// area begins.
constexpr float kBoxOffset = 15;
constexpr float kNameOffset = 21;
constexpr float kButtonOffset = 166;
constexpr float kParametersOffset = 179;
// The box runs from 15 to 15 + 164 = 179, exactly where the parameter area begins; the button,
// centred at 166 and 25 wide, covers its right end.
constexpr float kBoxWidth = 164;
constexpr float kButtonWidth = 25;
// The parameter area is divided into this many columns, one per parameter; where that makes them
// narrow, the columns are as wide as kRoomyColumn while the filter's parameters leave room, so
// that a slider and a parameter's name fit in one. A control keeps kColumnGap from the next.
constexpr int kParameterColumns = 9;
constexpr float kRoomyColumn = 125;
constexpr float kColumnGap = 6;
constexpr float kNameFontSize = 14;
constexpr float kParameterFontSize = 12;
constexpr int kButtonTouchPriority = -10;
constexpr const char* kNoFilterName = "Null";

const char* const kToolImage = "tool_image.png";
const char* const kBoxImage = "image_combox_bg.png";
const char* const kBoxButtonImage = "image_combox_btn.png";
const char* const kColourButtonImage = "text_fontColor.png";

// The keys must match those DrawView writes: parameter 0 with "Green" is "paramIndex0Green".
std::string parameterKey(int i, const char* suffix) {
    char key[64];
    cc_snprintf(key, sizeof(key), "paramIndex%d%s", i, suffix);
    return key;
}

// A missing key and a value of another class both give the fallback, since the cast yields null
// for either.
int intValue(CCDictionary* dictionary, const std::string& key, int fallback) {
    auto* value = dynamic_cast<CCInteger*>(dictionary->objectForKey(key));
    return value != nullptr ? value->getValue() : fallback;
}

float floatValue(CCDictionary* dictionary, const std::string& key, float fallback) {
    auto* value = dynamic_cast<CCFloat*>(dictionary->objectForKey(key));
    return value != nullptr ? value->getValue() : fallback;
}

// Keeps the low 8 bits and does not clamp: 300 becomes 44.
GLubyte lowByte(int value) { return static_cast<GLubyte>(value & 0xff); }

void tint(CCControlButton* button, int red, int green, int blue) {
    if (CCScale9Sprite* background = button->getBackgroundSprite()) {
        background->setColor(ccc3(lowByte(red), lowByte(green), lowByte(blue)));
    }
}

// Zeroed first, so that bytes the number does not cover have a fixed content.
VARIABLE_VALUE numberValue(float number) {
    VARIABLE_VALUE value;
    std::memset(&value, 0, sizeof(value));
    value.fValue = number;
    return value;
}

// Packs in the order that layerGetFilterParam unpacks: red 16, green 32, blue 64 give 0x402010.
// The top byte stays zero.
VARIABLE_VALUE colourValue(int red, int green, int blue) {
    VARIABLE_VALUE value;
    std::memset(&value, 0, sizeof(value));
    value.uValue = static_cast<unsigned int>(lowByte(red)) | static_cast<unsigned int>(lowByte(green)) << 8 |
                   static_cast<unsigned int>(lowByte(blue)) << 16;
    return value;
}

CCLabelTTF* blackLabel(const char* text, const char* font, float size) {
    CCLabelTTF* label = CCLabelTTF::create(text, font, size);
    label->setColor(ccBLACK);
    return label;
}

}  // namespace

ImageFiltersBar* ImageFiltersBar::create() { return createAutoreleased<ImageFiltersBar>(); }

// The dialog picks colours for this bar's buttons, so it is closed together with the bar.
ImageFiltersBar::~ImageFiltersBar() { closeColorPanel(); }

void ImageFiltersBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

// Builds the fixed parts and an empty node for the parameters; setImageFiltersBar fills that node
// later. Until this has run m_pParameters is null and the methods taking a dictionary return
// early. A picture that cannot be loaded leaves out only its own part.
void ImageFiltersBar::initUI(float width, float height) {
    const float b = getFirstSeparatorPositionX();
    const float y = height / 2 + 1;

    if (CCSprite* tool = CCSprite::create(kToolImage)) {
        tool->setPosition(CCPoint(b / 2, y));
        addChild(tool);
    }

    if (CCScale9Sprite* box = ciWholeImageNineSlice(kBoxImage)) {
        box->setPreferredSize(CCSize(kBoxWidth, ciImageSize(kBoxImage).height));
        box->setAnchorPoint(CCPoint(0, 0.5f));
        box->setPosition(CCPoint(b + kBoxOffset, y));
        box->setTag(kTagFilterNameBox);
        addChild(box);
    }

    CCLabelTTF* name = blackLabel(kNoFilterName, "Arial-BoldMT", kNameFontSize);
    name->setAnchorPoint(CCPoint(0, 0.5f));
    name->setPosition(CCPoint(b + kNameOffset, y));
    name->setTag(kTagFilterName);
    addChild(name);

    if (CCScale9Sprite* background = ciWholeImageNineSlice(kBoxButtonImage)) {
        CCControlButton* button = CCControlButton::create(background);
        button->setPreferredSize(CCSize(kButtonWidth, ciImageSize(kBoxButtonImage).height));
        button->setAdjustBackgroundImage(false);
        button->setPosition(CCPoint(b + kButtonOffset, y + 1));
        button->setTouchPriority(kButtonTouchPriority);
        button->setTag(kTagFilterNameButton);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(ImageFiltersBar::openImageFilters),
                                                    CCControlEventTouchUpInside);
        addChild(button);
    }

    CCSprite* parameters = CCSprite::create();
    parameters->setContentSize(CCSize(width - (b + kParametersOffset), height));
    // The node is placed by its centre, halfway between b + 179 and the bar's width. With b 50 and
    // width 1000 it is 771 wide, centred at 614.5, and spans 229 to 1000.
    parameters->setPosition(CCPoint((b + kParametersOffset) / 2 + width / 2, y));
    parameters->setTag(kTagParameters);
    addChild(parameters);
    m_pParameters = parameters;
}

void ImageFiltersBar::openImageFilters(CCObject*, CCControlEvent) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationOpenImageFiltersPanel");
}

// May be called with no dialog open; the pointer is emptied, so a second call does nothing.
void ImageFiltersBar::closeColorPanel() {
    if (m_pColorPanel != nullptr) {
        m_pColorPanel->closeColorPanelMac();
        m_pColorPanel.reset();
    }
}

// Rebuilds the parameter controls from the dictionary DrawView posts. Names, kinds and limits come
// from the library's registry by "index"; the dictionary supplies the current values.
void ImageFiltersBar::setImageFiltersBar(CCObject* object) {
    auto* dictionary = dynamic_cast<CCDictionary*>(object);
    if (dictionary == nullptr || m_pParameters == nullptr) {
        return;
    }
    // The controls the dialog was opened for are about to go.
    closeColorPanel();
    auto* name = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagFilterName));
    const int index = intValue(dictionary, "index", -1);
    // Old controls go before the index is checked, so an index of -1 leaves an empty area and the
    // name "Null".
    m_pParameters->removeAllChildren();
    // The index comes in with a notification, so it is held to the registry's range before the
    // library is asked about it.
    if (index < 0 || index >= ZPD_GetSupportedCount()) {
        if (name != nullptr) name->setString(kNoFilterName);
        return;
    }
    char filterName[ZPD_FILTER_NAME_MAX] = {0};
    ZPD_GetAlgorithmName(index, filterName);
    if (name != nullptr) name->setString(filterName);

    const float b = getFirstSeparatorPositionX();
    const float W = CCDirector::sharedDirector()->getVisibleSize().width;
    const int count = ZPD_GetParamCount(index);
    const float area = W - kParametersOffset - b;
    // With an area of 900, a ninth is 100. Three parameters could have 300 each and get 125; eight
    // get 112.5 and fill the area exactly. With no parameters the division by the count is skipped
    // and the loop below makes nothing.
    const float c =
        count > 0 ? std::max(area / kParameterColumns, std::min(kRoomyColumn, area / count)) : area / kParameterColumns;
    const float h = getContentSize().height;
    // a number's name and slider from c / 8 to the column's end; a colour's name centred at c / 4,
    // before its button at c / 2
    const float numberWidth = c - c / 8 - kColumnGap;
    // For c = 125 this is 50.5, centred at 31.25: the name spans 6 to 56.5 and stays 6 clear of
    // the button at 62.5.
    const float colourNameWidth = c / 2 - 2 * kColumnGap;
    const float trackImageWidth = ciImageSize(BarControls::kSliderTrackImage).width;
    // The track is only ever narrowed: a picture twice as wide as the room gives 0.5, a smaller
    // one stays at 1. A width of zero also gives 1, which avoids the division.
    const float stretch = trackImageWidth > 0 ? std::min(1.0f, numberWidth / trackImageWidth) : 1.0f;
    for (int i = 0; i < count; ++i) {
        UNI_VARIABLE info = ZPD_GetParamInfo(index, i);
        info.szName[sizeof(info.szName) - 1] = '\0';
        const float x = i * c;
        if (info.nType == VARIABLE_TYPE_FLOAT) {
            CCLabelTTF* label = blackLabel(info.szName, "Arial", kParameterFontSize);
            label->setAnchorPoint(CCPoint(0, 0.5f));
            label->setPosition(CCPoint(x + c / 8, 2 * h / 3));
            // The tag is a base plus the parameter index, so an event handler gets the index back
            // by subtracting the base.
            label->setTag(kTagParameterName + i);
            BarControls::fitLabel(label, numberWidth);
            m_pParameters->addChild(label);

            CCMyControlSlider* slider = BarControls::slider<CCMyControlSlider>(stretch);
            if (slider == nullptr) {
                continue;
            }
            slider->setAnchorPoint(CCPoint(0, 0.5f));
            slider->setPosition(CCPoint(x + c / 8, h / 3));
            slider->setTag(kTagParameterSlider + i);
            slider->setTouchPriority(kButtonTouchPriority);
            // The limits are set before the value, so that the value is judged against this
            // parameter's range and not the slider's initial one. A value missing from the
            // dictionary starts at the minimum.
            slider->setMinimumValue(info.minValue.fValue);
            slider->setMaximumValue(info.maxValue.fValue);
            slider->setValue(floatValue(dictionary, parameterKey(i, ""), info.minValue.fValue));
            // only now the bar listens: building reports nothing back
            m_pParameters->addChild(slider);
            slider->addTargetWithActionForControlEvents(
                this, cccontrol_selector(ImageFiltersBar::sliderChanged),
                CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        } else if (info.nType == VARIABLE_TYPE_RGBA || info.nType == VARIABLE_TYPE_RGB) {
            CCLabelTTF* label = blackLabel(info.szName, "Arial", kParameterFontSize);
            label->setPosition(CCPoint(x + c / 4, h / 2 + 1));
            label->setTag(kTagParameterName + i);
            BarControls::fitLabel(label, colourNameWidth);
            m_pParameters->addChild(label);

            CCScale9Sprite* background = ciWholeImageNineSlice(kColourButtonImage);
            if (background == nullptr) {
                continue;
            }
            CCControlButton* button = CCControlButton::create(background);
            button->setAnchorPoint(CCPoint(0, 0.5f));
            button->setPosition(CCPoint(x + c / 2, h / 2 + 1));
            button->setAdjustBackgroundImage(false);
            button->setTag(kTagParameterColour + i);
            button->setTouchPriority(kButtonTouchPriority);
            // A missing component counts as 255, so a colour with no entries shows as white.
            tint(button, intValue(dictionary, parameterKey(i, "Red"), 255),
                 intValue(dictionary, parameterKey(i, "Green"), 255),
                 intValue(dictionary, parameterKey(i, "Blue"), 255));
            m_pParameters->addChild(button, 1);
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(ImageFiltersBar::openColorPanel),
                                                        CCControlEventTouchUpInside);
        } else {
            // the registry has numbers and colours only; another kind gets no control
            CCLog("ImageFiltersBar: parameter %d of filter %d has kind %d and no control", i, index, info.nType);
        }
    }
}

// Passes slider events to the view. A moving slider sends previews, and its release sends the same
// value once more as a commit; other events are dropped.
void ImageFiltersBar::sliderChanged(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr || m_pView == nullptr) {
        return;
    }
    bool commit = false;
    // A release outside the slider commits too, or a drag ending beside it would stay a mere
    // preview. The release is tested first, so it wins if both bits are set.
    if ((event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0) {
        commit = true;
    } else if ((event & CCControlEventValueChanged) == 0) {
        return;
    }
    // The slider's tag minus the base is the parameter index: base + 2 writes parameter 2.
    m_pView->layerSetFilterParam(slider->getTag() - kTagParameterSlider, numberValue(slider->getValue()), commit);
}

void ImageFiltersBar::openColorPanel(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCNode*>(sender);
    if (button == nullptr) {
        return;
    }
    // Emptied first so that the old dialog is destroyed before the new one is constructed; the
    // assignment alone would have both alive for a moment.
    m_pColorPanel.reset();
    // The dialog receives the button's whole tag, base included, whereas
    // setImageFiltersBarColorBtn expects the plain parameter index under "paramIndex".
    m_pColorPanel = std::make_unique<MyColorPanelMac>(button->getTag());
}

// Takes a colour picked in the dialog, tints the parameter's button and hands the colour to the
// view. The button is looked up by tag each time, because setImageFiltersBar may have replaced the
// controls meanwhile.
void ImageFiltersBar::setImageFiltersBarColorBtn(CCObject* object) {
    auto* dictionary = dynamic_cast<CCDictionary*>(object);
    if (dictionary == nullptr || m_pParameters == nullptr) {
        return;
    }
    // A dictionary without the index gives -1 and is ignored.
    const int i = intValue(dictionary, "paramIndex", -1);
    if (i < 0) {
        return;
    }
    auto* button = dynamic_cast<CCControlButton*>(m_pParameters->getChildByTag(kTagParameterColour + i));
    if (button == nullptr) {
        // no colour button of that parameter (the filter changed since the dialog opened)
        return;
    }
    // A missing component counts as 0 here, unlike the 255 used when the button is built.
    const int red = intValue(dictionary, "red", 0);
    const int green = intValue(dictionary, "green", 0);
    const int blue = intValue(dictionary, "blue", 0);
    tint(button, red, green, blue);
    if (m_pView != nullptr) {
        // A picked colour is committed at once; unlike a slider, it has no preview step.
        m_pView->layerSetFilterParam(i, colourValue(red, green, blue), true);
    }
}
