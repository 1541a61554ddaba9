// The shape parameter string and the shape event: the exact texts the option defaults give,
// numbers in the C locale whatever the user's locale, a read that gives back what was written,
// and damaged strings and events refused before anything is drawn.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "PluginTestUtil.h"
#include "ShapeEvent.h"
#include "ShapeParameters.h"

using namespace plugin_test;

namespace {

// Switches the process to a decimal-comma locale for the life of the object.
class DecimalCommaLocale {
public:
    // The first setlocale call passes nullptr and so only asks for the current name. It runs in
    // the initialiser, before the body switches the locale; the other way round, the destructor
    // would restore the comma locale.
    DecimalCommaLocale() : m_old(std::setlocale(LC_ALL, nullptr)) {
        // setlocale returns null and changes nothing when the system lacks the locale, so the
        // result is kept for the test to check through ok().
        m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so the
    // comma locale does not leak into later tests.
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    // An owned copy, because a later setlocale call may overwrite the text its returned pointer
    // refers to.
    std::string m_old;
    bool m_ok = false;
};

TEST(ShapeParameterString, OptionDefaultsGiveTheDocumentedTextsInAnyLocale) {
    DecimalCommaLocale locale;
    // Without the comma locale the texts below would come out with dots anyway and the test would
    // prove nothing, so this is an ASSERT.
    ASSERT_TRUE(locale.ok()) << "scripts/deps installs the de_DE.UTF-8 locale";
    // The fields are eight colour bytes, edge colour first and fill colour second, then the fill
    // flag and the edge width with six decimals. A line adds an eleventh field, its line width,
    // here 5.000000.
    EXPECT_EQ(EncodeShapeParameters(DefaultGraphic(GRAPHIC_LINE)), "0#255#0#255#255#0#0#255#1#2.000000#5.000000");
    EXPECT_EQ(EncodeShapeParameters(DefaultGraphic(GRAPHIC_RECTANGLE)), "0#255#0#255#255#0#0#255#1#2.000000");
    EXPECT_EQ(EncodeShapeParameters(DefaultGraphic(GRAPHIC_ELLIPSE)), "0#255#0#255#255#0#0#255#1#2.000000");
    // The eleventh field here is the corner radius. The text equals the line's, so a string alone
    // does not tell its kind; the reader has to be given it.
    EXPECT_EQ(EncodeShapeParameters(DefaultGraphic(GRAPHIC_ROUND_RECTANGLE)),
              "0#255#0#255#255#0#0#255#1#2.000000#5.000000");
    // The edge count is written as a whole number, 5 and not 5.000000.
    EXPECT_EQ(EncodeShapeParameters(DefaultGraphic(GRAPHIC_REGULAR_POLYGON)), "0#255#0#255#255#0#0#255#1#2.000000#5");

    GRAPHIC_STRUCT read{};
    // The colour bytes all differ, so a swapped channel shows: field 1 must land in the edge's red
    // and field 8 in the fill's alpha. The comma locale is still active, so this also covers
    // reading.
    ASSERT_TRUE(DecodeShapeParameters(GRAPHIC_LINE, "1#2#3#4#5#6#7#8#0#2.500000#7.250000", &read));
    EXPECT_EQ(read.kind, GRAPHIC_LINE);
    EXPECT_EQ(read.fEdgeWidth, 2.5f);
    EXPECT_EQ(read.fLineWidth, 7.25f);
    EXPECT_FALSE(read.bFill);
    EXPECT_EQ(read.edgeColor.byteRed, 1);
    EXPECT_EQ(read.fillColor.byteAlpha, 8);
}

TEST(ShapeParameterString, ReadsBackWhatItWrites) {
    // Stepping by one relies on the kinds being consecutive integers from line to regular polygon.
    for (int kind = GRAPHIC_LINE; kind <= GRAPHIC_REGULAR_POLYGON; ++kind) {
        GRAPHIC_STRUCT g = DefaultGraphic(kind);
        g.edgeColor = GRAPHIC_COLOR{1, 2, 3, 4};
        g.fillColor = GRAPHIC_COLOR{250, 251, 252, 253};
        g.bFill = false;
        // 13.5, 0.25 and 99.75 are exact both in binary and in six decimals, so the round trip can
        // be compared with plain equality. The 12 edges are the most a polygon may have, as 13 is
        // refused below.
        g.fEdgeWidth = 13.5f;
        g.fLineWidth = 0.25f;
        g.fCornerRadius = 99.75f;
        g.nEdgeCount = 12;
        GRAPHIC_STRUCT read{};
        ASSERT_TRUE(DecodeShapeParameters(kind, EncodeShapeParameters(g), &read)) << kind;
        // Fields a kind does not store read as the base values.
        const GRAPHIC_STRUCT base = DrawGraphicBaseParameters(kind);
        EXPECT_EQ(read.kind, kind);
        EXPECT_EQ(std::memcmp(&read.edgeColor, &g.edgeColor, 4), 0);
        EXPECT_EQ(std::memcmp(&read.fillColor, &g.fillColor, 4), 0);
        EXPECT_FALSE(read.bFill);
        EXPECT_EQ(read.fEdgeWidth, 13.5f);
        // For a line, 0.25 comes back while the radius 99.75 and the 12 edges are lost, since its
        // text has no field for them.
        EXPECT_EQ(read.fLineWidth, kind == GRAPHIC_LINE ? 0.25f : base.fLineWidth) << kind;
        EXPECT_EQ(read.fCornerRadius, kind == GRAPHIC_ROUND_RECTANGLE ? 99.75f : base.fCornerRadius) << kind;
        EXPECT_EQ(read.nEdgeCount, kind == GRAPHIC_REGULAR_POLYGON ? 12 : base.nEdgeCount) << kind;
    }
}

// The name becomes the test's suffix, so it must be unique and hold only letters and digits. The
// kind sets how many fields the text needs: ten for a rectangle or ellipse, eleven for the others.
struct DamagedText {
    const char* name;
    int kind;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// otherwise a failure would print the struct's raw bytes.
void PrintTo(const DamagedText& t, std::ostream* os) { *os << t.name; }

class DamagedParameterString : public ::testing::TestWithParam<DamagedText> {};

TEST_P(DamagedParameterString, IsRefusedAndLeavesTheParametersAlone) {
    // Starting from an ellipse exposes a decoder that stores the kind before its checks are done,
    // in each case that passes another kind.
    GRAPHIC_STRUCT read = DefaultGraphic(GRAPHIC_ELLIPSE);
    EXPECT_FALSE(DecodeShapeParameters(GetParam().kind, GetParam().text, &read));
    EXPECT_EQ(read.kind, GRAPHIC_ELLIPSE);
    EXPECT_EQ(read.fEdgeWidth, 2.0f);
}

// Each text spoils one thing in an otherwise valid string: the field count, the form of a number,
// or its range. EdgeBeyondFloat is finite as a double but above the float maximum of about 3.4e38,
// and UnknownKind has a good ten-field text, so only its kind can fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedParameterString,
    ::testing::Values(
        DamagedText{"Empty", GRAPHIC_RECTANGLE, ""},
        DamagedText{"NineFields", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1"},
        DamagedText{"OwnFieldMissing", GRAPHIC_LINE, "0#255#0#255#255#0#0#255#1#2.000000"},
        DamagedText{"EdgeCountMissing", GRAPHIC_REGULAR_POLYGON, "0#255#0#255#255#0#0#255#1#2.000000"},
        DamagedText{"OneFieldTooMany", GRAPHIC_ELLIPSE, "0#255#0#255#255#0#0#255#1#2.000000#5.000000"},
        DamagedText{"NotANumber", GRAPHIC_RECTANGLE, "0#255#zero#255#255#0#0#255#1#2.000000"},
        DamagedText{"TrailingText", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#2.000000px"},
        DamagedText{"EmptyField", GRAPHIC_RECTANGLE, "0#255##255#255#0#0#255#1#2.000000"},
        DamagedText{"DecimalComma", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#2,000000"},
        DamagedText{"InfiniteEdge", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#inf"},
        DamagedText{"NanEdge", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#nan"},
        DamagedText{"NegativeEdge", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#-2.000000"},
        DamagedText{"EdgeBeyondFloat", GRAPHIC_RECTANGLE,
                    "0#255#0#255#255#0#0#255#1#1000000000000000000000000000000000000000.0"},
        DamagedText{"Exponent", GRAPHIC_RECTANGLE, "0#255#0#255#255#0#0#255#1#2e1"},
        DamagedText{"NegativeLineWidth", GRAPHIC_LINE, "0#255#0#255#255#0#0#255#1#2.000000#-5.000000"},
        DamagedText{"NegativeRadius", GRAPHIC_ROUND_RECTANGLE, "0#255#0#255#255#0#0#255#1#2.000000#-5.000000"},
        DamagedText{"OneEdge", GRAPHIC_REGULAR_POLYGON, "0#255#0#255#255#0#0#255#1#2.000000#1"},
        DamagedText{"ThirteenEdges", GRAPHIC_REGULAR_POLYGON, "0#255#0#255#255#0#0#255#1#2.000000#13"},
        DamagedText{"FractionalEdgeCount", GRAPHIC_REGULAR_POLYGON, "0#255#0#255#255#0#0#255#1#2.000000#5.5"},
        DamagedText{"HugeColourNumber", GRAPHIC_RECTANGLE, "99999999999#255#0#255#255#0#0#255#1#2.000000"},
        DamagedText{"UnknownKind", 5, "0#255#0#255#255#0#0#255#1#2.000000"}),
    [](const ::testing::TestParamInfo<DamagedText>& info) { return std::string(info.param.name); });

// A valid rectangle event of layer 1, for the damaged events below to spoil.
myeventinfo RectangleEvent() {
    return DrawGraphicMakeEvent(1, Shape(DefaultGraphic(GRAPHIC_RECTANGLE), 10, 20, 30, 40));
}

TEST(ShapeEvent, CarriesTheShapeAndNothingElse) {
    const myeventinfo ev = DrawGraphicMakeEvent(3, Shape(DefaultGraphic(GRAPHIC_REGULAR_POLYGON), 1.5f, -2, 30, 4));
    EXPECT_EQ(ev.EventClass, PLUGIN_EVENT);
    EXPECT_EQ(ev.FileNameFrom, "DrawGraphic");
    EXPECT_EQ(ev.FileName, "0#255#0#255#255#0#0#255#1#2.000000#5");
    EXPECT_EQ(ev.Para1, 3.0f);
    EXPECT_EQ(ev.Para3, 4.0f);
    EXPECT_EQ(ev.Para4, 1.5f);
    EXPECT_EQ(ev.Para5, -2.0f);
    EXPECT_EQ(ev.Para6, 30.0f);
    EXPECT_EQ(ev.Para7, 4.0f);
    // The unused fields must stay zero, so nothing beyond the layer, kind, geometry and string
    // gets into the document.
    for (float other : {ev.Time, ev.Para2, ev.Para8, ev.Para9}) EXPECT_EQ(other, 0.0f);
    EXPECT_EQ(ev.EventIndex, 0);
    EXPECT_EQ(ev.StrokeID, 0);

    int layer = -1;
    DrawGraphicShape shape{};
    ASSERT_TRUE(DrawGraphicShapeFromEvent(ev, &layer, &shape));
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(shape.graphic.kind, GRAPHIC_REGULAR_POLYGON);
    EXPECT_EQ(shape.graphic.nEdgeCount, 5);
    EXPECT_EQ(shape.geometry[0], 1.5f);
    EXPECT_EQ(shape.geometry[3], 4.0f);
}

// The spoiler is a plain function pointer, so the lambdas below must not capture anything.
struct DamagedEvent {
    const char* name;
    void (*spoil)(myeventinfo&);
};

void PrintTo(const DamagedEvent& e, std::ostream* os) { *os << e.name; }

class DamagedShapeEvent : public ::testing::TestWithParam<DamagedEvent> {};

TEST_P(DamagedShapeEvent, IsNotTakenForAShape) {
    myeventinfo ev = RectangleEvent();
    // Shows the event is accepted before it is spoiled, so the refusal below is due to the damage
    // alone. Both outputs may be null when only the verdict is wanted.
    ASSERT_TRUE(DrawGraphicShapeFromEvent(ev, nullptr, nullptr));
    GetParam().spoil(ev);
    // A value no event here carries, so any write to the layer on a refused event would show.
    int layer = -7;
    EXPECT_FALSE(DrawGraphicShapeFromEvent(ev, &layer, nullptr));
    EXPECT_EQ(layer, -7);
}

// LayerBeyondInt matters because converting 1e20 to int is undefined in C++, so the range has to
// be checked first. StringOfAnotherKind keeps the rectangle's ten fields where a line needs
// eleven. WiderThanTheLibraryImports sets the width to the limit itself, and the outline takes it
// over.
INSTANTIATE_TEST_SUITE_P(
    Events, DamagedShapeEvent,
    ::testing::Values(DamagedEvent{"KindBeyondTheFive", [](myeventinfo& e) { e.Para3 = 5; }},
                      DamagedEvent{"NegativeKind", [](myeventinfo& e) { e.Para3 = -1; }},
                      DamagedEvent{"KindNotANumber", [](myeventinfo& e) { e.Para3 = NAN; }},
                      DamagedEvent{"LayerBeyondInt", [](myeventinfo& e) { e.Para1 = 1e20f; }},
                      DamagedEvent{"InfiniteGeometry", [](myeventinfo& e) { e.Para4 = INFINITY; }},
                      DamagedEvent{"GeometryNotANumber", [](myeventinfo& e) { e.Para7 = NAN; }},
                      DamagedEvent{"WiderThanTheLibraryImports",
                                   [](myeventinfo& e) { e.Para6 = float(ZPD_IMPORT_MAX_SIDE); }},
                      DamagedEvent{"BeyondACanvasReach", [](myeventinfo& e) { e.Para4 = 1e30f; }},
                      DamagedEvent{"StringOfAnotherKind", [](myeventinfo& e) { e.Para3 = GRAPHIC_LINE; }},
                      DamagedEvent{"DamagedString", [](myeventinfo& e) { e.FileName = "0#255#0"; }},
                      DamagedEvent{"AnotherPlugin", [](myeventinfo& e) { e.FileNameFrom = "TestShape"; }},
                      DamagedEvent{"AnotherClass", [](myeventinfo& e) { e.EventClass = 80; }}),
    [](const ::testing::TestParamInfo<DamagedEvent>& info) { return std::string(info.param.name); });

TEST(ShapeEvent, TheLargestShapeTheLibraryImportsIsAccepted) {
    // A rectangle with an outline of 2 spans its width + 5 pixels.
    myeventinfo ev = RectangleEvent();
    // The span is then (limit - 5) + 5, exactly the limit, which is still accepted; one pixel more
    // is refused.
    ev.Para6 = float(ZPD_IMPORT_MAX_SIDE - 5);
    EXPECT_TRUE(DrawGraphicShapeFromEvent(ev, nullptr, nullptr));
    ev.Para6 += 1.0f;
    EXPECT_FALSE(DrawGraphicShapeFromEvent(ev, nullptr, nullptr));
}

}  // namespace
