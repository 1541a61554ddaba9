// What the brushes and eraser bars need of the canvas view: choosing the brush and changing one
// of its settings. Setting indices: 0 opacity, 3 radius, 4 hardness (the brush engine's own
// settings) and kBrushSettingPressure, the stroke pressure the canvas view keeps itself.
#ifndef PELORIN_CLASSES_BRUSHDELEGATE_H
#define PELORIN_CLASSES_BRUSHDELEGATE_H

enum { kBrushSettingOpacity = 0, kBrushSettingRadius = 3, kBrushSettingHardness = 4, kBrushSettingPressure = 5 };

class BrushDelegate {
public:
    /// Makes the brush of the package entry "<name>.bru" current.
    virtual void setBrush(const char* name) = 0;
    virtual void setBrushProperty(int index, float value) = 0;

protected:
    ~BrushDelegate() = default;
};

#endif  // PELORIN_CLASSES_BRUSHDELEGATE_H
