// The records and ids of image filters that cross the library interface: algorithm ids,
// parameter kinds, one parameter value and one parameter description. Plain C, part of the
// public header set (kestrum.h); the table itself is in ImageFilter.h.
#ifndef KESTRUM_KESTRUM_GL_FILTERVALUES_H
#define KESTRUM_KESTRUM_GL_FILTERVALUES_H

// Algorithm ids, as stored in documents. Ids 2 and 16 do not exist.
enum ENUM_IMAGE_ALGORITHM {
    IMAGE_ALGORITHM_NEGATIVE = 1,
    IMAGE_ALGORITHM_GRAYSCALE = 3,
    IMAGE_ALGORITHM_BRIGHTNESS = 4,
    IMAGE_ALGORITHM_CONTRAST = 5,
    IMAGE_ALGORITHM_EXPOSURE = 6,
    IMAGE_ALGORITHM_GAMMA = 7,
    IMAGE_ALGORITHM_HIGHLIGHTSHADOW = 8,
    IMAGE_ALGORITHM_HUE = 9,
    IMAGE_ALGORITHM_HAZE = 10,
    IMAGE_ALGORITHM_LEVELS = 11,
    IMAGE_ALGORITHM_MONOCHROME = 12,
    IMAGE_ALGORITHM_OPACITY = 13,
    IMAGE_ALGORITHM_RGB = 14,
    IMAGE_ALGORITHM_PIXELLATEPOSITION = 15,
    IMAGE_ALGORITHM_SATURATION = 17,
    IMAGE_ALGORITHM_WHITEBALANCE = 18,
    IMAGE_ALGORITHM_CROSSHATCH = 19,
    IMAGE_ALGORITHM_HALFTONE = 20,
    IMAGE_ALGORITHM_BULGEDISTORTION = 21,
    IMAGE_ALGORITHM_RIDGE = 22
};

// Parameter kinds (UNI_VARIABLE::nType).
enum {
    VARIABLE_TYPE_INT = 0,
    VARIABLE_TYPE_FLOAT = 1,
    VARIABLE_TYPE_STRING = 2,
    VARIABLE_TYPE_RGBA = 3,  // red in the lowest byte, then green, blue, alpha
    VARIABLE_TYPE_RGB = 4,   // red in the lowest byte, then green, blue; highest byte 0
    VARIABLE_TYPE_TEXT = 8   // text, as kind 2
};

// One parameter value, read according to the parameter's kind. Its 512-byte size is part of
// the library interface: the record crosses it by value.
typedef union VARIABLE_VALUE {
    int nValue;
    float fValue;
    unsigned int uValue;
    char szValue[512];
} VARIABLE_VALUE;

// One parameter description. The name is also the name of the shader uniform that receives
// the value.
typedef struct UNI_VARIABLE {
    char szName[200];
    int nType;
    VARIABLE_VALUE value;  // current value (in the table: the default)
    int nFlags;            // 7 for ranged float parameters, 1 for colours; not interpreted
    VARIABLE_VALUE defaultValue;
    VARIABLE_VALUE maxValue;  // upper end of the range (float parameters)
    VARIABLE_VALUE minValue;  // lower end of the range (float parameters)
} UNI_VARIABLE;

#ifdef __cplusplus
static_assert(sizeof(VARIABLE_VALUE) == 512, "VARIABLE_VALUE crosses the interface by value");
#endif

#endif  // KESTRUM_KESTRUM_GL_FILTERVALUES_H
