// The image-filter table as the host and stored filter lists see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kestrum/kestrum.h"
#include "kestrum/common/ImageFilter.h"

namespace {

// One expected parameter. A double holds either a float limit or a packed 24-bit colour exactly
// enough, and kind says which reading applies.
struct ParamRow {
    const char* name;
    int kind;    // 1 float, 4 colour
    double def;  // float default, or the packed colour
    double min, max;
};

struct AlgorithmRow {
    // The algorithm's number, not its position in the table; the two differ from the second row
    // on.
    int id;
    const char* name;
    std::vector<ParamRow> params;  // after "opacity"
};

// Float parameter: kind 1, with default, minimum and maximum in that order.
ParamRow F(const char* n, double d, double lo, double hi) { return {n, 1, d, lo, hi}; }
// Packs red lowest, so 128, 128, 128 gives 128 + 32768 + 8388608 = 8421504. Colours have no range,
// hence the two zeros.
ParamRow C(const char* n, unsigned r, unsigned g, unsigned b) {
    return {n, 4, double(r + 256u * g + 65536u * b), 0, 0};
}

// Built on first use and then shared. Row order is part of what is tested: the host addresses
// algorithms by index, so row i must describe index i, even where numbers are out of sequence, as
// 21 before 19. Names are compared letter for letter, so keep their spelling.
const std::vector<AlgorithmRow>& Expected() {
    static const std::vector<AlgorithmRow> rows = {
        {1, "Negative", {}},
        {3, "Grayscale", {}},
        {4, "Brightness", {F("brightness", 0, -1, 1)}},
        {5, "Contrast", {F("contrast", 1, 0, 2)}},
        {6, "Exposure", {F("exposure", 0, -1, 1.5)}},
        {7, "Gamma", {F("gamma", 1, 0.5, 1.5)}},
        {8, "HighlightShadow", {F("shadows", 0, -1, 1), F("highlights", 1, 0, 2)}},
        {9, "Hue", {F("hueAdjust", 1.5707963, 0, 6.2831855)}},
        {10, "Haze", {F("distance", 0.2, 0, 1), F("slope", 0, -1, 1)}},
        {11,
         "Levels",
         {C("min", 0, 0, 0), C("mid", 128, 128, 128), C("maxInput", 255, 255, 255), C("minOutput", 0, 0, 0),
          C("maxOutput", 255, 255, 255)}},
        {12, "MonoChrome", {F("intensity", 1, 0, 2), C("filterColor", 160, 128, 80)}},
        {13, "Opactiy", {F("opacity1", 1, 0, 1)}},
        {14, "RGBFilter", {F("red", 1, 0, 2), F("green", 1, 0, 2), F("blue", 1, 0, 2)}},
        {15, "PixellatePosition", {}},
        {17, "Saturation", {F("saturation", 0.5, 0, 1)}},
        {18, "WhiteBallance", {F("temperature", 5000, 1000, 8000), F("tint", 0, -1, 1)}},
        {21, "BulgeDistortion", {F("aspectRatio", 1, 0, 2), F("radius", 0.5, 0, 1), F("scale", 1, 0, 2)}},
        {19, "CrossHatch", {F("crossHatchSpacing", 0.03, 0.005, 0.1), F("lineWidth", 0.003, 0.00005, 0.01)}},
        {20, "HalfTone", {F("fractionalWidthOfPixel", 1, 0, 2), F("aspectRatio", 1, 0, 2), F("dotScaling", 1, 0, 2)}},
        {22,
         "Ridge",
         {F("cordstepx", 1.0 / 2048, 0, 1), F("coordstepy", 1.0 / 2048, 0, 2), F("fAlpha", 128.0 / 255, 0, 1)}},
    };
    return rows;
}

}  // namespace

TEST(FilterTable, HostSeesEveryAlgorithmAndParameterAsTabled) {
    const auto& rows = Expected();
    // The host interface offers two names for several queries; both must give the same answers,
    // here and for the parameters below.
    ASSERT_EQ(ZPD_GetSupportedCount(), int(rows.size()));
    ASSERT_EQ(ZPD_GetAlgorithmSupportedCount(), int(rows.size()));
    int total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AlgorithmRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const int index = int(i);
        char name[64];
        // Filled with a visible character so that the comparison succeeds just when the call
        // writes its own terminating zero.
        std::memset(name, 'x', sizeof(name));
        ASSERT_EQ(ZPD_GetAlgorithmName(index, name), 0);
        EXPECT_STREQ(name, row.name);
        // A value no index can have, which shows that the call wrote its output. The return value
        // is the algorithm's number, while the index comes back through the pointer.
        int found = -7;
        EXPECT_EQ(ZPD_GetAlgorithmFromName(row.name, &found), row.id);
        EXPECT_EQ(found, index);
        // The host's count leaves out the leading opacity parameter, so it equals the length of
        // the expected list.
        ASSERT_EQ(ZPD_GetParamCount(index), int(row.params.size()));
        EXPECT_EQ(ZPD_GetAlgorithmParamCount(index), int(row.params.size()));
        for (size_t p = 0; p < row.params.size(); ++p) {
            const ParamRow& want = row.params[p];
            SCOPED_TRACE(want.name);
            const UNI_VARIABLE got = ZPD_GetParamInfo(index, int(p));
            EXPECT_STREQ(got.szName, want.name);
            EXPECT_EQ(got.nType, want.kind);
            if (want.kind == 1) {
                EXPECT_EQ(got.nFlags, 7);
                EXPECT_FLOAT_EQ(got.value.fValue, float(want.def));
                EXPECT_FLOAT_EQ(got.defaultValue.fValue, float(want.def));
                EXPECT_FLOAT_EQ(got.minValue.fValue, float(want.min));
                EXPECT_FLOAT_EQ(got.maxValue.fValue, float(want.max));
            } else {
                EXPECT_EQ(got.nFlags, 1);
                EXPECT_EQ(got.value.uValue, unsigned(want.def));
                EXPECT_EQ(got.defaultValue.uValue, unsigned(want.def));
                EXPECT_EQ(got.minValue.uValue, 0u);
                EXPECT_EQ(got.maxValue.uValue, 0u);
            }
            const UNI_VARIABLE same = ZPD_GetAlgorithmParamInfo(index, int(p));
            // Compares bytes, so the rest of the name buffer and unused value bytes must match as
            // well, not just the fields checked above.
            EXPECT_EQ(std::memcmp(&same, &got, sizeof(got)), 0);
        }
        // The internal record: "opacity" first, then the parameters the host sees.
        _structAlgorithmItem item;
        ASSERT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(ENUM_IMAGE_ALGORITHM(row.id), item),
                  0);
        EXPECT_EQ(item.Name, row.name);
        EXPECT_EQ(item.nType, 0);
        // One more than the host sees. Host parameter p is therefore vectorParam[p + 1].
        ASSERT_EQ(item.vectorParam.size(), row.params.size() + 1);
        const UNI_VARIABLE& opacity = item.vectorParam[0];
        EXPECT_STREQ(opacity.szName, "opacity");
        EXPECT_EQ(opacity.nType, 1);
        EXPECT_EQ(opacity.nFlags, 7);
        EXPECT_FLOAT_EQ(opacity.value.fValue, 1.0f);
        EXPECT_FLOAT_EQ(opacity.minValue.fValue, 0.0f);
        EXPECT_FLOAT_EQ(opacity.maxValue.fValue, 1.0f);
        total += int(item.vectorParam.size());
    }
    // 20 algorithms with one opacity each, plus 34 parameters of their own.
    EXPECT_EQ(total, 54);
}

TEST(FilterTable, LookupsMissAndBadIndicesFailCleanly) {
    // Must still be 42 after the failed lookups: a miss leaves the caller's index alone.
    int index = 42;
    EXPECT_EQ(ZPD_GetAlgorithmFromName("Opacity", &index), -1);   // only "Opactiy" exists
    EXPECT_EQ(ZPD_GetAlgorithmFromName("negative", &index), -1);  // case matters
    EXPECT_EQ(ZPD_GetAlgorithmFromName("", &index), -1);
    EXPECT_EQ(ZPD_GetAlgorithmFromName(nullptr, &index), -1);
    EXPECT_EQ(index, 42);

    _structAlgorithmItem item;
    for (int id : {0, 2, 16, 23, -1}) {
        EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(ENUM_IMAGE_ALGORITHM(id), item), -1)
            << id;
    }
    // The same item went through the failed lookups and must still look like a fresh one, with no
    // part of a row copied in.
    EXPECT_EQ(item.nAlgorithm, -1);
    EXPECT_TRUE(item.Name.empty());

    const int count = ZPD_GetSupportedCount();
    // count is the first index past the end, the likeliest slip in a loop bound.
    for (int bad : {-1, count, 1000}) {
        char name[64] = "unchanged";
        EXPECT_EQ(ZPD_GetAlgorithmName(bad, name), -1);
        // The name buffer is emptied on failure, so a caller that ignores the return value does
        // not read stale text.
        EXPECT_STREQ(name, "");
        EXPECT_EQ(ZPD_GetParamCount(bad), -1);
        const UNI_VARIABLE v = ZPD_GetParamInfo(bad, 0);
        EXPECT_STREQ(v.szName, "");
    }
    // "Brightness" has one parameter after "opacity": index 1 is past its end, -1 would be
    // "opacity" itself, which the host never addresses.
    for (int badParam : {1, -1, -100}) {
        // Index 2 is "Brightness", after "Negative" and "Grayscale".
        const UNI_VARIABLE v = ZPD_GetParamInfo(2, badParam);
        EXPECT_STREQ(v.szName, "") << badParam;
    }
}

TEST(FilterTable, ParameterAndAlgorithmEquality) {
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    _structAlgorithmItem a, b;
    ASSERT_EQ(table->GetAlogorithmItem(IMAGE_ALGORITHM_GAMMA, a), 0);
    ASSERT_EQ(table->GetAlogorithmItem(IMAGE_ALGORITHM_GAMMA, b), 0);
    EXPECT_TRUE(IsAlgorithmEqual(a, b));

    struct Case {
        float delta;
        bool equal;
    };
    // Gamma defaults to 1, where the next larger float is about 1.2e-7 away. Adding 1e-8 therefore
    // rounds back to 1 and changes nothing, while 1e-6 moves it by eight steps and must count as
    // different.
    for (Case c : {Case{1e-8f, true}, Case{1e-6f, false}, Case{-1e-6f, false}}) {
        // Starts from b again in each round so that the deltas do not add up.
        _structAlgorithmItem changed = b;
        changed.vectorParam[1].value.fValue += c.delta;
        EXPECT_EQ(IsAlgorithmEqual(a, changed), c.equal) << c.delta;
    }

    // Different algorithms differ whatever their parameters.
    _structAlgorithmItem negative, grayscale;
    ASSERT_EQ(table->GetAlogorithmItem(IMAGE_ALGORITHM_NEGATIVE, negative), 0);
    ASSERT_EQ(table->GetAlogorithmItem(IMAGE_ALGORITHM_GRAYSCALE, grayscale), 0);
    // Both hold just the opacity parameter with the same default, so the algorithm itself has to
    // make the difference.
    EXPECT_FALSE(IsAlgorithmEqual(negative, grayscale));
    // A truncated record (as a damaged stored list could give) is unequal, not fatal.
    _structAlgorithmItem truncated = a;
    // The remaining parameters still match, so the comparison has to notice the differing lengths
    // and must not read past the shorter list.
    truncated.vectorParam.pop_back();
    EXPECT_FALSE(IsAlgorithmEqual(a, truncated));
    _structAlgorithmItem empty1, empty2;
    EXPECT_TRUE(IsAlgorithmEqual(empty1, empty2));

    // Parameters: kind and name matter; colours compare all 32 bits.
    _structAlgorithmItem levels;
    ASSERT_EQ(table->GetAlogorithmItem(IMAGE_ALGORITHM_LEVELS, levels), 0);
    // Index 2 is "mid", after "opacity" and "min".
    UNI_VARIABLE mid = levels.vectorParam[2], mid2 = mid;
    EXPECT_TRUE(IsUnivariableEqual(mid, mid2));
    // Flips the lowest bit of the blue byte: 0x808080 becomes 0x818080, the smallest possible
    // change in that channel.
    mid2.value.uValue ^= 0x010000u;
    EXPECT_FALSE(IsUnivariableEqual(mid, mid2));
    // Restores the value first, so that the name is the sole difference in the next check.
    mid2 = mid;
    std::strcpy(mid2.szName, "min");
    EXPECT_FALSE(IsUnivariableEqual(mid, mid2));
    EXPECT_FALSE(IsUnivariableEqual(mid, a.vectorParam[1]));  // colour against float
}
