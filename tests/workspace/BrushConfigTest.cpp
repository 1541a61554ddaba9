// The brush parameter memory: the slider tags and the field each one names, the first record of
// a name winning, names told apart byte for byte, the longest name a record takes, and a name
// without a record leaving everything as it was. The table is one per process and never
// shrinks: every case uses names of its own.
#include <gtest/gtest.h>

#include <string>

#include "BrushConfig.h"

namespace {

struct Values {
    float radius;
    float opacity;
    float pressure;
    float hardness;
    bool operator==(const Values& o) const {
        return radius == o.radius && opacity == o.opacity && pressure == o.pressure && hardness == o.hardness;
    }
};

Values read(const char* name) {
    Values v{-7, -7, -7, -7};
    BrushConfig::sharedBrushConfig()->readBrushParam(name, &v.radius, &v.opacity, &v.pressure, &v.hardness);
    return v;
}

void record(const char* name, const Values& v) {
    BrushConfig::sharedBrushConfig()->recordBrushParam(name, v.radius, v.opacity, v.pressure, v.hardness);
}

}  // namespace

TEST(BrushConfig, EachSliderTagStoresIntoItsFieldAndOtherTagsOnlyAnswerTheIndex) {
    const Values first{10, 0.5f, 0.25f, 0.75f};
    struct Case {
        int tag;
        Values after;
    } cases[] = {
        {0, {10, 0.9f, 0.25f, 0.75f}},    // opacity
        {3, {0.9f, 0.5f, 0.25f, 0.75f}},  // radius
        {4, {10, 0.5f, 0.25f, 0.9f}},     // hardness
        {5, {10, 0.5f, 0.9f, 0.75f}},     // pressure
        {1, first},                       // settings no bar slider stands for
        {2, first},
        {6, first},
        {-1, first},
    };
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    for (const Case& c : cases) {
        const std::string name = "tag-case-" + std::to_string(c.tag);
        record(name.c_str(), first);
        const int index = config->isBrushInVector(name.c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(config->modifyBrushParam(name.c_str(), c.tag, 0.9f), index) << c.tag;
        EXPECT_TRUE(read(name.c_str()) == c.after) << c.tag;
    }
}

TEST(BrushConfig, TheFirstRecordOfANameWinsAndANameWithoutOneChangesNothing) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    const size_t before = config->size();
    record("first-wins", {4, 1, 0.5f, 0.8f});
    record("first-wins", {40, 0.1f, 0.9f, 0.2f});
    EXPECT_EQ(config->size(), before + 1);
    EXPECT_TRUE(read("first-wins") == (Values{4, 1, 0.5f, 0.8f}));

    // a name without a record: -1, and the outputs untouched
    EXPECT_EQ(config->isBrushInVector("never-recorded"), -1);
    EXPECT_FALSE(config->doesHaveRecord("never-recorded"));
    EXPECT_EQ(config->modifyBrushParam("never-recorded", 3, 12), -1);
    EXPECT_TRUE(read("never-recorded") == (Values{-7, -7, -7, -7}));
    EXPECT_EQ(config->isBrushInVector(nullptr), -1);
    EXPECT_EQ(config->modifyBrushParam(nullptr, 3, 12), -1);
    record(nullptr, {1, 1, 1, 1});
    EXPECT_EQ(config->size(), before + 1);
}

TEST(BrushConfig, NamesAreToldApartByteForByteAndAnEraserKeepsItsOwnRecord) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    record("case_brush", {1, 1, 1, 1});
    record("Case_brush", {2, 2, 2, 2});
    record("case_brush ", {3, 3, 3, 3});
    record("case_eraser", {4, 4, 4, 4});
    config->modifyBrushParam("case_eraser", 3, 44);
    EXPECT_EQ(read("case_brush").radius, 1);
    EXPECT_EQ(read("Case_brush").radius, 2);
    EXPECT_EQ(read("case_brush ").radius, 3);
    EXPECT_EQ(read("case_eraser").radius, 44);
    // records keep the order they were made in
    EXPECT_EQ(config->isBrushInVector("Case_brush"), config->isBrushInVector("case_brush") + 1);
}

TEST(BrushConfig, ANameOfSixtyThreeBytesIsKeptAndALongerOneRefused) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    const std::string longest(BrushConfig::kMaxNameLength, 'a');
    const std::string tooLong(BrushConfig::kMaxNameLength + 1, 'b');
    ASSERT_EQ(longest.size(), 63u);
    record(longest.c_str(), {5, 5, 5, 5});
    record(tooLong.c_str(), {6, 6, 6, 6});
    EXPECT_TRUE(config->doesHaveRecord(longest.c_str()));
    EXPECT_FALSE(config->doesHaveRecord(tooLong.c_str()));
    // a longer name is not taken for the record of its first 63 bytes
    EXPECT_EQ(config->isBrushInVector((longest + "a").c_str()), -1);
}
