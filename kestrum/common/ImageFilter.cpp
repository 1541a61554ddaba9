/*
 * Builds one table of image algorithms with their parameters, answers lookups in it by name, id or
 * position, and compares filter records. Init fills the table through MakeItem, which puts a
 * shared "opacity" parameter in front of an algorithm's own. The class methods count that
 * parameter as index 0; the exported functions hide it, taking one off the count and adding one to
 * the parameter index. Lookups report a miss through -1, false, null or a zeroed record.
 */
#include "kestrum/common/ImageFilter.h"

#include "kestrum/kestrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The arguments after the name are default, lower end, upper end. The current value starts out
// equal to the default.
UNI_VARIABLE MakeFloatParam(const char* name, float def, float min, float max) {
    UNI_VARIABLE v;
    // Clears the bytes of each 512-byte value that a float does not cover, and gives szName its
    // closing NUL: strncpy below copies at most 199 characters and adds none to a longer name.
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.szName, name, sizeof(v.szName) - 1);
    v.nType = VARIABLE_TYPE_FLOAT;
    v.nFlags = 7;
    v.value.fValue = def;
    v.defaultValue.fValue = def;
    v.minValue.fValue = min;
    v.maxValue.fValue = max;
    return v;
}

UNI_VARIABLE MakeColourParam(const char* name, unsigned r, unsigned g, unsigned b) {
    UNI_VARIABLE v;
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.szName, name, sizeof(v.szName) - 1);
    v.nType = VARIABLE_TYPE_RGB;
    v.nFlags = 1;
    // Packs red into the lowest byte: (160, 128, 80) becomes 160 + 32768 + 5242880 = 0x5080A0.
    // Each part must be at most 255, or it would carry into the next colour.
    v.value.uValue = r + 256u * g + 65536u * b;
    v.defaultValue.uValue = v.value.uValue;
    return v;
}

// Every item gets "opacity" at index 0, even one with no parameters of its own. ZPD_GetParamCount
// and ZPD_GetParamInfo rely on this position, so nothing may be put before it.
_structAlgorithmItem MakeItem(int id, const char* name, std::vector<UNI_VARIABLE> params) {
    _structAlgorithmItem item;
    item.nAlgorithm = id;
    item.Name = name;
    item.nType = 0;
    item.vectorParam.reserve(params.size() + 1);
    item.vectorParam.push_back(MakeFloatParam("opacity", 1.0f, 0.0f, 1.0f));
    for (const UNI_VARIABLE& p : params) item.vectorParam.push_back(p);
    return item;
}

}  // namespace

CImageFilterInfo::CImageFilterInfo() { Init(); }

CImageFilterInfo* CImageFilterInfo::GetImageFilterInfoInstance() {
    // Built on first use so that code running during static initialisation finds it ready.
    static CImageFilterInfo s_ImageFilterInfo;
    // The static lives until the program ends, so callers may keep the pointer and must not delete
    // it.
    return &s_ImageFilterInfo;
}

// Make sure the table exists once the library is loaded, whoever asks first.
[[maybe_unused]] static CImageFilterInfo* const s_ImageFilterInfoAtLoad =
    CImageFilterInfo::GetImageFilterInfoInstance();

void CImageFilterInfo::Init() {
    const float kPi = 3.14159265358979f;
    // Clearing first keeps a repeated call from doubling the items. It also invalidates pointers
    // that GetItemAt gave out.
    m_Items.clear();
    // The order of these calls sets the index by which items are addressed, and it is not the
    // order of the ids: BulgeDistortion has id 21 but index 16, ahead of CrossHatch with id 19 at
    // index 17. Inserting or moving a call shifts the index of the items after it.
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_NEGATIVE, "Negative", {}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_GRAYSCALE, "Grayscale", {}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_BRIGHTNESS, "Brightness", {MakeFloatParam("brightness", 0.0f, -1.0f, 1.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_CONTRAST, "Contrast", {MakeFloatParam("contrast", 1.0f, 0.0f, 2.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_EXPOSURE, "Exposure", {MakeFloatParam("exposure", 0.0f, -1.0f, 1.5f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_GAMMA, "Gamma", {MakeFloatParam("gamma", 1.0f, 0.5f, 1.5f)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_HIGHLIGHTSHADOW, "HighlightShadow",
                 {MakeFloatParam("shadows", 0.0f, -1.0f, 1.0f), MakeFloatParam("highlights", 1.0f, 0.0f, 2.0f)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_HUE, "Hue", {MakeFloatParam("hueAdjust", kPi / 2.0f, 0.0f, 2.0f * kPi)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_HAZE, "Haze",
                 {MakeFloatParam("distance", 0.2f, 0.0f, 1.0f), MakeFloatParam("slope", 0.0f, -1.0f, 1.0f)}));
    // The third colour ("maxInput") is the upper end of the input range. It gets a name of its
    // own so that it reaches its own uniform instead of overwriting "mid".
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_LEVELS, "Levels",
                               {MakeColourParam("min", 0, 0, 0), MakeColourParam("mid", 128, 128, 128),
                                MakeColourParam("maxInput", 255, 255, 255), MakeColourParam("minOutput", 0, 0, 0),
                                MakeColourParam("maxOutput", 255, 255, 255)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_MONOCHROME, "MonoChrome",
                 {MakeFloatParam("intensity", 1.0f, 0.0f, 2.0f), MakeColourParam("filterColor", 160, 128, 80)}));
    // The parameter is "opacity1" because the item already holds the shared "opacity", and two
    // parameters of one name would reach the same uniform. Item names are lookup keys too:
    // GetAlgorithmFromName finds this item only under this exact spelling.
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_OPACITY, "Opactiy", {MakeFloatParam("opacity1", 1.0f, 0.0f, 1.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_RGB, "RGBFilter",
                               {MakeFloatParam("red", 1.0f, 0.0f, 2.0f), MakeFloatParam("green", 1.0f, 0.0f, 2.0f),
                                MakeFloatParam("blue", 1.0f, 0.0f, 2.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_PIXELLATEPOSITION, "PixellatePosition", {}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_SATURATION, "Saturation", {MakeFloatParam("saturation", 0.5f, 0.0f, 1.0f)}));
    m_Items.push_back(MakeItem(
        IMAGE_ALGORITHM_WHITEBALANCE, "WhiteBallance",
        {MakeFloatParam("temperature", 5000.0f, 1000.0f, 8000.0f), MakeFloatParam("tint", 0.0f, -1.0f, 1.0f)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_BULGEDISTORTION, "BulgeDistortion",
                 {MakeFloatParam("aspectRatio", 1.0f, 0.0f, 2.0f), MakeFloatParam("radius", 0.5f, 0.0f, 1.0f),
                  MakeFloatParam("scale", 1.0f, 0.0f, 2.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_CROSSHATCH, "CrossHatch",
                               {MakeFloatParam("crossHatchSpacing", 0.03f, 0.005f, 0.1f),
                                MakeFloatParam("lineWidth", 0.003f, 0.00005f, 0.01f)}));
    m_Items.push_back(
        MakeItem(IMAGE_ALGORITHM_HALFTONE, "HalfTone",
                 {MakeFloatParam("fractionalWidthOfPixel", 1.0f, 0.0f, 2.0f),
                  MakeFloatParam("aspectRatio", 1.0f, 0.0f, 2.0f), MakeFloatParam("dotScaling", 1.0f, 0.0f, 2.0f)}));
    m_Items.push_back(MakeItem(IMAGE_ALGORITHM_RIDGE, "Ridge",
                               {MakeFloatParam("cordstepx", 1.0f / 2048.0f, 0.0f, 1.0f),
                                MakeFloatParam("coordstepy", 1.0f / 2048.0f, 0.0f, 2.0f),
                                MakeFloatParam("fAlpha", 128.0f / 255.0f, 0.0f, 1.0f)}));
}

// Returns the id and puts the position into index: "Hue" gives 9 and index 7. The match is exact,
// including case. On a miss index keeps its old value.
int CImageFilterInfo::GetAlgorithmFromName(const std::string& name, int& index) const {
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i].Name == name) {
            index = static_cast<int>(i);
            return m_Items[i].nAlgorithm;
        }
    }
    return -1;
}

// Hands out a copy, parameters included, so the caller can change values without touching the
// table. On a miss out is left as it was.
int CImageFilterInfo::GetAlogorithmItem(ENUM_IMAGE_ALGORITHM id, _structAlgorithmItem& out) const {
    for (const _structAlgorithmItem& item : m_Items) {
        if (item.nAlgorithm == static_cast<int>(id)) {
            out = item;
            return 0;
        }
    }
    return -1;
}

// The pointer leads into the table itself, so the item is shared and read-only.
const _structAlgorithmItem* CImageFilterInfo::GetItemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Items.size())) return nullptr;
    return &m_Items[static_cast<size_t>(index)];
}

// Counts the shared "opacity" too: Haze gives 3, Negative gives 1.
int CImageFilterInfo::GetParamCount(int index) const {
    const _structAlgorithmItem* item = GetItemAt(index);
    return item ? static_cast<int>(item->vectorParam.size()) : -1;
}

// Here paramIndex 0 is "opacity" and the algorithm's own parameters start at 1. out is written
// only when the result is true.
bool CImageFilterInfo::GetParamInfo(int index, int paramIndex, UNI_VARIABLE& out) const {
    const _structAlgorithmItem* item = GetItemAt(index);
    if (!item || paramIndex < 0 || paramIndex >= static_cast<int>(item->vectorParam.size())) return false;
    out = item->vectorParam[static_cast<size_t>(paramIndex)];
    return true;
}

// Compares kind, name and current value only; defaults, ranges and flags do not count. The kind
// comes first because it decides which member of the union is read.
bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b) {
    if (a.nType != b.nType) return false;
    if (std::strncmp(a.szName, b.szName, sizeof(a.szName)) != 0) return false;
    switch (a.nType) {
    case VARIABLE_TYPE_INT:
    case VARIABLE_TYPE_RGBA:
    case VARIABLE_TYPE_RGB:
        return a.value.uValue == b.value.uValue;
    case VARIABLE_TYPE_FLOAT: {
        const float diff = a.value.fValue - b.value.fValue;
        // The tolerance is absolute. Neighbouring floats from 1 upward lie at least 1.19e-7 apart,
        // so there only identical values pass; smaller values may differ slightly. NaN equals
        // nothing, itself included.
        return std::fabs(static_cast<double>(diff)) <= 1e-7;
    }
    case VARIABLE_TYPE_STRING:
    case VARIABLE_TYPE_TEXT:
        // Stops at the first NUL, so leftover bytes behind a shorter text make no difference, and
        // reads at most 512 bytes when there is none.
        return std::strncmp(a.value.szValue, b.value.szValue, sizeof(a.value.szValue)) == 0;
    default:
        // The table has no parameter of another kind; should one appear, its whole value is
        // compared.
        return std::memcmp(&a.value, &b.value, sizeof(a.value)) == 0;
    }
}

bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b) {
    if (a.nAlgorithm != b.nAlgorithm) return false;
    // Records read from a document may be incomplete: a different length is a difference.
    if (a.vectorParam.size() != b.vectorParam.size()) return false;
    // Parameters are paired by position, so the same ones in another order count as different.
    for (size_t i = 0; i < a.vectorParam.size(); ++i) {
        if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
    }
    return true;
}

// ---- exports ------------------------------------------------------------------------------

extern "C" {

KESTRUM_API int ZPD_GetSupportedCount(void) {
    return CImageFilterInfo::GetImageFilterInfoInstance()->GetSupportedCount();
}

KESTRUM_API int ZPD_GetAlgorithmSupportedCount(void) { return ZPD_GetSupportedCount(); }

// dst needs room for 32 bytes. An index outside the table leaves an empty string there and returns
// -1.
KESTRUM_API int ZPD_GetAlgorithmName(int index, char* dst) {
    const _structAlgorithmItem* item = CImageFilterInfo::GetImageFilterInfoInstance()->GetItemAt(index);
    if (!item) {
        if (dst) dst[0] = '\0';
        return -1;
    }
    if (!dst) return -1;
    // The table's names are short; the interface promises at most 31 bytes plus the NUL.
    const size_t n = std::min<size_t>(item->Name.size(), 31);
    std::memcpy(dst, item->Name.data(), n);
    // memcpy brings no terminator: "PixellatePosition" fills 17 bytes and its NUL goes to dst[17].
    dst[n] = '\0';
    return 0;
}

KESTRUM_API int ZPD_GetParamCount(int index) {
    const int count = CImageFilterInfo::GetImageFilterInfoInstance()->GetParamCount(index);
    // Takes off the shared "opacity": Haze has 3 entries and reports 2. The failure value is
    // passed on by itself, as subtracting would turn it into -2.
    return count < 0 ? -1 : count - 1;
}

KESTRUM_API int ZPD_GetAlgorithmParamCount(int index) { return ZPD_GetParamCount(index); }

// Index 0 is the algorithm's first own parameter: item 8 (Haze) with 0 reads entry 1, "distance".
// A failed lookup returns a zeroed record, to be told by its empty name, since nType 0 is also a
// valid kind.
KESTRUM_API UNI_VARIABLE ZPD_GetParamInfo(int index, int paramIndex) {
    UNI_VARIABLE out;
    std::memset(&out, 0, sizeof(out));
    // The test for negative values must come before the shift: -1 + 1 would otherwise reach the
    // hidden "opacity".
    if (paramIndex < 0 || !CImageFilterInfo::GetImageFilterInfoInstance()->GetParamInfo(index, paramIndex + 1, out)) {
        std::memset(&out, 0, sizeof(out));
    }
    return out;
}

KESTRUM_API UNI_VARIABLE ZPD_GetAlgorithmParamInfo(int index, int paramIndex) {
    return ZPD_GetParamInfo(index, paramIndex);
}

KESTRUM_API int ZPD_GetAlgorithmFromName(const char* name, int* index) {
    // A std::string must not be built from a null pointer, so this is caught before the lookup.
    if (!name) return -1;
    int found = -1;
    const int id = CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, found);
    // index is optional and is written only on a match. The return value is the algorithm's id,
    // whereas the other exports take the position stored here.
    if (id >= 0 && index) *index = found;
    return id;
}

}  // extern "C"
