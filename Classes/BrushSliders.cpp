// The brush sliders of the brushes and eraser bars.
#include "BrushSliders.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "BarControls.h"
#include "BrushConfig.h"

using namespace pel2d;
using pel2d::extension::CCControlSlider;

// One table row per setting drives the four label and slider pairs, and the position in the table
// is also the index into the label, slider and column width arrays. The pairs are created once,
// then placed by a layout pass that also fixes the column widths later used to fit changed texts.
// A slider change updates its label, the brush through the delegate and the remembered values.
// Selecting a brush runs the other way, from memory to the sliders.
const BrushSliders::SliderLayout BrushSliders::kSliderLayouts[kCount] = {
    {"Radius:xxxx", "Radius:", kBrushSettingRadius, -2.0f, 5.0f},
    {"Opaque:xxxx", "Opaque:", kBrushSettingOpacity, 0.0f, 2.0f},
    {"Pressure:xxxx", "Pressure:", kBrushSettingPressure, 0.0f, 1.0f},
    {"Hardness:xxxx", "Hardness:", kBrushSettingHardness, 0.0f, 1.0f},
};

std::string BrushSliders::labelText(const char* prefix, float value) {
    std::ostringstream text;
    // The classic locale keeps the decimal point a point on every system. The stream's default of
    // six significant digits turns 1.234567 into "1.23457" and hides the float's tail, so 0.1f
    // reads "0.1".
    text.imbue(std::locale::classic());
    text << prefix << static_cast<double>(value);
    return text.str();
}

int BrushSliders::indexOfTag(int tag) {
    for (int i = 0; i < kCount; ++i) {
        if (kSliderLayouts[i].tag == tag) {
            return i;
        }
    }
    return -1;
}

void BrushSliders::create(CCNode* bar, CCObject* target, extension::SEL_CCControlHandler action, int touchPriority) {
    // A second call would add a second set of nodes to the bar, so it returns at once.
    if (created()) {
        return;
    }
    for (int i = 0; i < kCount; ++i) {
        const SliderLayout& layout = kSliderLayouts[i];
        CCLabelTTF* label = BarControls::label(layout.initialText);
        label->setAnchorPoint(CCPoint(0, 0.5f));
        bar->addChild(label, 1);
        m_labels[i] = label;

        CCControlSlider* slider = BarControls::slider<CCControlSlider>();
        slider->setMinimumValue(layout.minimum);
        slider->setMaximumValue(layout.maximum);
        slider->setTag(layout.tag);
        slider->setTouchPriority(touchPriority);
        // Added after the limits are set, so that creating the sliders does not call the bar's
        // action.
        slider->addTargetWithActionForControlEvents(target, action, extension::CCControlEventValueChanged);
        bar->addChild(slider, 1);
        m_sliders[i] = slider;
    }
}

void BrushSliders::layout(float separatorX, float height) {
    if (!created()) {
        return;
    }
    float left = separatorX + kGap;
    for (int i = 0; i < kCount; ++i) {
        const SliderLayout& setting = kSliderLayouts[i];
        // Measured with the longest value instead of the present one, so columns stay put while a
        // slider moves. Only a setting with a negative minimum, the radius at -2, needs room for
        // the sign.
        const std::string longest =
            std::string(setting.prefix) + (setting.minimum < 0 ? kLongestSignedValue : kLongestValue);
        const float trackWidth = m_sliders[i]->getContentSize().width;
        m_columnWidths[i] = std::max(trackWidth, BarControls::textWidth(longest.c_str()));
        m_labels[i]->setPosition(CCPoint(left, BarControls::upperRowY(height)));
        BarControls::fitLabel(m_labels[i], m_columnWidths[i]);
        // The slider is placed by its centre: with a track of 100 and a text of 120, the column is
        // 120 wide, the slider sits at left + 50 and the next column starts at left + 120 +
        // kColumnGap.
        m_sliders[i]->setPosition(CCPoint(left + trackWidth / 2, BarControls::lowerRowY(height)));
        left += m_columnWidths[i] + kColumnGap;
    }
}

float BrushSliders::columnWidth(int tag) const {
    const int index = indexOfTag(tag);
    return index >= 0 ? m_columnWidths[index] : 0;
}

void BrushSliders::valueChanged(CCControlSlider* slider, BrushDelegate* delegate, const std::string& brushName) {
    if (slider == nullptr) {
        return;
    }
    const int tag = slider->getTag();
    const float value = slider->getValue();
    const int index = indexOfTag(tag);
    if (index >= 0) {
        m_labels[index]->setString(labelText(kSliderLayouts[index].prefix, value).c_str());
        BarControls::fitLabel(m_labels[index], m_columnWidths[index]);
    }
    // The delegate receives the tag as the setting index, even one without a row in the table.
    if (delegate != nullptr) {
        delegate->setBrushProperty(tag, value);
    }
    BrushConfig* memory = BrushConfig::sharedBrushConfig();
    // Changes are remembered only for a brush that already has a record; moving a slider never
    // makes one.
    if (!brushName.empty() && memory->doesHaveRecord(brushName.c_str())) {
        memory->modifyBrushParam(brushName.c_str(), tag, value);
    }
}

void BrushSliders::setFromRecord(const std::string& brushName) {
    BrushConfig* memory = BrushConfig::sharedBrushConfig();
    // Without sliders, a name or a record, the sliders keep the values they show.
    if (!created() || brushName.empty() || !memory->doesHaveRecord(brushName.c_str())) {
        return;
    }
    float radius = 0;
    float opacity = 0;
    float pressure = 0;
    float hardness = 0;
    memory->readBrushParam(brushName.c_str(), &radius, &opacity, &pressure, &hardness);
    // Each set reports ValueChanged, which writes the memory back: read all four first.
    slider(kBrushSettingRadius)->setValue(radius);
    slider(kBrushSettingOpacity)->setValue(opacity);
    slider(kBrushSettingPressure)->setValue(pressure);
    slider(kBrushSettingHardness)->setValue(hardness);
}

// Gives null for an unknown tag, and the setters above rely on their four tags all being in the
// table.
CCControlSlider* BrushSliders::slider(int tag) const {
    const int index = indexOfTag(tag);
    return index >= 0 ? m_sliders[index] : nullptr;
}

CCLabelTTF* BrushSliders::label(int tag) const {
    const int index = indexOfTag(tag);
    return index >= 0 ? m_labels[index] : nullptr;
}
