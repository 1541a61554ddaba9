// Setting and input numbers of the brush engine. The numbers are part of the brush settings
// text and of the document's brush events, so they never change.
#pragma once

enum BrushSetting {
    BRUSH_OPAQUE = 0,
    BRUSH_OPAQUE_MULTIPLY,
    BRUSH_OPAQUE_LINEARIZE,
    BRUSH_RADIUS_LOGARITHMIC,
    BRUSH_HARDNESS,
    BRUSH_DABS_PER_BASIC_RADIUS,
    BRUSH_DABS_PER_ACTUAL_RADIUS,
    BRUSH_DABS_PER_SECOND,
    BRUSH_RADIUS_BY_RANDOM,
    BRUSH_SPEED1_SLOWNESS,
    BRUSH_SPEED2_SLOWNESS,
    BRUSH_SPEED1_GAMMA,
    BRUSH_SPEED2_GAMMA,
    BRUSH_OFFSET_BY_RANDOM,
    BRUSH_OFFSET_BY_SPEED,
    BRUSH_OFFSET_BY_SPEED_SLOWNESS,
    BRUSH_SLOW_TRACKING,
    BRUSH_SLOW_TRACKING_PER_DAB,
    BRUSH_TRACKING_NOISE,
    BRUSH_COLOR_H,
    BRUSH_COLOR_S,
    BRUSH_COLOR_V,
    BRUSH_CHANGE_COLOR_H,
    BRUSH_CHANGE_COLOR_L,
    BRUSH_CHANGE_COLOR_HSL_S,
    BRUSH_CHANGE_COLOR_V,
    BRUSH_CHANGE_COLOR_HSV_S,
    BRUSH_SMUDGE,
    BRUSH_SMUDGE_LENGTH,
    BRUSH_ERASER,
    BRUSH_STROKE_THRESHOLD,
    BRUSH_STROKE_DURATION_LOGARITHMIC,
    BRUSH_STROKE_HOLDTIME,
    BRUSH_CUSTOM_INPUT,
    BRUSH_CUSTOM_INPUT_SLOWNESS,
    BRUSH_ELLIPTICAL_DAB_RATIO,
    BRUSH_ELLIPTICAL_DAB_ANGLE,
    BRUSH_DIRECTION_FILTER,
    BRUSH_SETTINGS_COUNT
};

enum BrushInput {
    INPUT_PRESSURE = 0,
    INPUT_SPEED1,
    INPUT_SPEED2,
    INPUT_RANDOM,
    INPUT_STROKE,
    INPUT_DIRECTION,
    INPUT_CUSTOM,
    INPUT_COUNT
};

// Most control points one input curve can have.
constexpr int MAPPING_MAX_POINTS = 8;

// One row of the setting table. Only the key is read by the engine; the other columns describe
// the setting for people writing brush texts.
struct BrushSettingInfo {
    const char* cname;
    const char* name;
    bool constant;
    float min;
    float default_value;
    float max;
    const char* helptext;
};

// One row of the input table.
struct BrushInputInfo {
    const char* cname;
    float hard_min;
    float soft_min;
    float normal;
    float soft_max;
    float hard_max;
    const char* name;
    const char* helptext;
};

extern const BrushSettingInfo BrushSettingsParam[BRUSH_SETTINGS_COUNT];
extern const BrushInputInfo InputParam[INPUT_COUNT];
