// The four brush sliders the brushes bar and the eraser bar share: radius, opacity, pressure and
// hardness, each with its label. A slider's tag is the brush setting it edits. A change writes
// the label (prefix and value), sets the brush setting through the BrushDelegate and updates the
// brush parameter memory of the selected brush, at once, while dragging as on release. Each group
// is a column: the label in the bar's upper row over its slider in the lower row, the column as
// wide as the track or as the label's longest usual text, whichever is wider; a longer text is
// shown smaller, so that a label never reaches another control.
#ifndef PELORIN_CLASSES_BRUSHSLIDERS_H
#define PELORIN_CLASSES_BRUSHSLIDERS_H

#include <string>

#include "BrushDelegate.h"
#include "CCControlSlider.h"
#include "label_nodes/CCLabelTTF.h"

class BrushSliders {
public:
    struct SliderLayout {
        const char* initialText;
        const char* prefix;
        int tag;
        float minimum;
        float maximum;
    };
    static constexpr int kCount = 4;
    /// In layout order: radius, opacity, pressure, hardness.
    static const SliderLayout kSliderLayouts[kCount];
    /// Space between the separator and the first column, and between columns.
    static constexpr float kGap = 10;
    static constexpr float kColumnGap = 15;
    /// The longest usual value texts of a slider whose range has negative values and of one whose
    /// range has none (six significant digits below one).
    static constexpr const char* kLongestSignedValue = "-0.000000";
    static constexpr const char* kLongestValue = "0.000000";

    /// The label text of a value: the prefix and the value as a standard stream prints a double
    /// (six significant digits, no trailing zeros), whatever the locale.
    static std::string labelText(const char* prefix, float value);

    /// Makes the labels and sliders (once) as children of the bar: sliders at z 1 with the touch
    /// priority, reporting ValueChanged to the action; value 0 clamped to each range.
    void create(pel2d::CCNode* bar, pel2d::CCObject* target, pel2d::extension::SEL_CCControlHandler action,
                int touchPriority);
    /// Places the columns one after the other from the separator's x in a bar `height` high.
    void layout(float separatorX, float height);
    /// The width of the column of the slider with the tag (0 for another tag).
    float columnWidth(int tag) const;
    /// What a change of the slider does: label, brush setting, memory of `brushName`.
    void valueChanged(pel2d::extension::CCControlSlider* slider, BrushDelegate* delegate, const std::string& brushName);
    /// Sets the four sliders from the memory's record of the name (radius first, hardness last),
    /// each reporting its change; nothing without a record.
    void setFromRecord(const std::string& brushName);

    pel2d::extension::CCControlSlider* slider(int tag) const;
    pel2d::CCLabelTTF* label(int tag) const;
    bool created() const { return m_sliders[0] != nullptr; }

private:
    static int indexOfTag(int tag);

    pel2d::extension::CCControlSlider* m_sliders[kCount] = {};
    pel2d::CCLabelTTF* m_labels[kCount] = {};
    float m_columnWidths[kCount] = {};
};

#endif  // PELORIN_CLASSES_BRUSHSLIDERS_H
