// The brush object, its input curves and random source, the dab engine and the smoothing of
// input points, observed through a surface that records the dabs it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "kestrum/kestrum.h"
#include "zarvolib/brush.h"
#include "zarvolib/tiledsurface.h"

namespace {

// The fields stand in the order of draw_dab's parameters, because the recording surface fills them
// by position. Reordering one without the other would mix up values silently, as they are all
// floats.
struct Dab {
    float x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle;
};

// Stands in for a canvas: it keeps the arguments of each dab in call order and answers each colour
// request with the same settable sample, wherever it is asked for.
class RecordingSurface : public Surface {
public:
    bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness, float alpha,
                  float ratio, float angle) override {
        dabs.push_back({x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle});
        return true;
    }
    void get_color(float, float, float, float* r, float* g, float* b, float* a) override {
        samples++;
        *r = sample[0];
        *g = sample[1];
        *b = sample[2];
        *a = sample[3];
    }
    std::vector<Dab> dabs;
    int samples = 0;
    // Green with alpha 0: a colour that should not count. If the brush used it without regard to
    // the alpha, the green would show in the recorded dabs.
    float sample[4] = {0.0f, 1.0f, 0.0f, 0.0f};
};

// A plain hard round brush of radius e^radiusLog with dabs every half radius, plus overrides.
void MakeRound(Brush& b, float radiusLog, std::initializer_list<std::pair<int, float>> extra = {}) {
    b.set_base_value(BRUSH_OPAQUE, 1.0f);
    b.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
    b.set_base_value(BRUSH_HARDNESS, 1.0f);
    b.set_base_value(BRUSH_RADIUS_LOGARITHMIC, radiusLog);
    b.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f);
    // The extras go last so that they can replace the values set above. The spacing of the dabs
    // comes to e^radiusLog / 2.
    for (auto& e : extra) b.set_base_value(e.first, e.second);
}

}  // namespace

TEST(BrushMapping, CurvesShiftTheBaseValue) {
    struct Case {
        std::vector<std::pair<float, float>> points;
        float input;
        float expected;  // contribution added to the base value 0.5
    };
    // The curve with two points at x = 0 has a step there. At 0 the zero-width first segment still
    // applies and gives its start, 1; at 0.5 the second segment gives 3 + (5 - 3) * 0.5 = 4. The
    // last curve ends in a flat segment, so going on past its end stays at 2.
    const Case cases[] = {
        {{}, 0.7f, 0.0f},
        {{{0, 0}, {1, 1}}, 0.25f, 0.25f},
        {{{0, 0}, {1, 1}}, 2.0f, 2.0f},  // beyond the last point the end segment continues
        {{{0, 0}, {1, 1}}, -1.0f, -1.0f},
        {{{0, 1}, {0, 3}, {1, 5}}, 0.0f, 1.0f},  // the first segment holds while x <= its end
        {{{0, 1}, {0, 3}, {1, 5}}, 0.5f, 4.0f},
        {{{0, 0}, {1, 2}, {2, 2}}, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        Mapping m(INPUT_COUNT);
        m.base_value = 0.5f;
        // The count must be set before the points, since set_point refuses an index beyond it. A
        // count of 0 leaves the input without a curve, and the base value comes back unchanged.
        m.set_n(INPUT_PRESSURE, static_cast<int>(c.points.size()));
        for (size_t k = 0; k < c.points.size(); k++)
            m.set_point(INPUT_PRESSURE, static_cast<int>(k), c.points[k].first, c.points[k].second);
        // The other inputs are far from zero so that one without a curve would show up if it
        // contributed.
        float inputs[INPUT_COUNT] = {c.input, 9, 9, 9, 9, 9, 9};
        EXPECT_FLOAT_EQ(m.calculate(inputs), 0.5f + c.expected) << "input " << c.input;
    }
}

TEST(BrushMapping, CountsAndIndicesAreChecked) {
    Mapping m(INPUT_COUNT);
    EXPECT_TRUE(m.set_n(INPUT_SPEED1, 3));
    EXPECT_TRUE(m.set_n(INPUT_SPEED1, 0));
    EXPECT_TRUE(m.set_n(INPUT_SPEED1, 2));
    // inputs_used counts the inputs that have a curve, not the calls: going 3, 0, 2 adds the
    // input, removes it and adds it again. Changing 2 to 5 below leaves it at 1.
    EXPECT_EQ(m.inputs_used, 1);
    EXPECT_TRUE(m.set_n(INPUT_SPEED1, 5));
    EXPECT_EQ(m.inputs_used, 1);

    // One point makes no segment, nine are too many, and an input must lie within 0 to INPUT_COUNT
    // - 1. A refused call changes nothing, so the count is still 5 afterwards.
    EXPECT_FALSE(m.set_n(INPUT_SPEED1, 1));
    EXPECT_FALSE(m.set_n(INPUT_SPEED1, 9));
    EXPECT_FALSE(m.set_n(INPUT_COUNT, 2));
    EXPECT_FALSE(m.set_n(-1, 2));
    EXPECT_EQ(m.get_n(INPUT_SPEED1), 5);

    EXPECT_TRUE(m.set_point(INPUT_SPEED1, 0, 1.0f, 0.0f));
    EXPECT_FALSE(m.set_point(INPUT_SPEED1, 1, 0.5f, 0.0f));    // x may not decrease
    EXPECT_FALSE(m.set_point(INPUT_SPEED1, 5, 2.0f, 0.0f));    // beyond the count
    EXPECT_FALSE(m.set_point(INPUT_PRESSURE, 0, 0.0f, 0.0f));  // no curve on that input

    Brush b;
    // Writing a setting out of range is ignored and reading one gives 0, so neither touches memory
    // beside the array.
    b.set_base_value(BRUSH_SETTINGS_COUNT, 3.0f);
    b.set_base_value(-1, 3.0f);
    EXPECT_EQ(b.get_base_value(BRUSH_SETTINGS_COUNT), 0.0f);
    EXPECT_FALSE(b.set_mapping_n(BRUSH_SETTINGS_COUNT, 0, 2));
    EXPECT_FALSE(b.set_mapping_point(-1, 0, 0, 0.0f, 0.0f));
}

TEST(BrushMapping, SpeedConstantsFollowTheGammaSettings) {
    Brush b;
    b.set_base_value(BRUSH_SPEED1_GAMMA, 0.0f);
    EXPECT_FLOAT_EQ(b.speed_mapping_gamma[0], 1.0f);
    // The slope is 0.015 * (gamma + 45), and gamma is e to the power of the setting. A setting of
    // 0 gives gamma 1 and 0.015 * 46 = 0.69. The constants are recomputed by set_base_value
    // itself, so no further call is needed before they are read.
    EXPECT_FLOAT_EQ(b.speed_mapping_m[0], 0.69f);
    EXPECT_NEAR(b.speed_mapping_q[0], 0.5f - 0.69f * std::log(46.0f), 1e-5);

    b.set_base_value(BRUSH_SPEED2_GAMMA, 2.0f);
    const float gamma = std::exp(2.0f);
    EXPECT_FLOAT_EQ(b.speed_mapping_gamma[1], gamma);
    EXPECT_FLOAT_EQ(b.speed_mapping_m[1], 0.015f * (gamma + 45.0f));
    EXPECT_NEAR(b.speed_mapping_q[1], 0.5f - b.speed_mapping_m[1] * std::log(gamma + 45.0f), 1e-5);
    // Each speed input has its own constants; setting the second leaves the first as it was.
    EXPECT_FLOAT_EQ(b.speed_mapping_gamma[0], 1.0f);
}

TEST(BrushColour, ConversionsAndTheirExports) {
    struct Case {
        float rgb[3];
        float hsv[3];
    };
    // Hue is a fraction of a full turn. For (0.8, 0.4, 0.2) the spread is 0.6, so hue is (0.4 -
    // 0.2) / 0.6 / 6 = 1/18, saturation 0.6 / 0.8 = 0.75 and value 0.8. Grey has no hue and is
    // given 0.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 1}},
        {{0, 1, 0}, {1.0f / 3, 1, 1}},
        {{0, 0, 1}, {2.0f / 3, 1, 1}},
        {{1, 0, 1}, {5.0f / 6, 1, 1}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{0.8f, 0.4f, 0.2f}, {1.0f / 18, 0.75f, 0.8f}},
    };
    for (const Case& c : cases) {
        float a = c.rgb[0], b = c.rgb[1], d = c.rgb[2];
        // The conversions work in place: the three variables hold RGB before the call and HSV
        // after it, and the call back starts from that result.
        ZPD_RGBtoHSVf(&a, &b, &d);
        EXPECT_NEAR(a, c.hsv[0], 1e-6);
        EXPECT_NEAR(b, c.hsv[1], 1e-6);
        EXPECT_NEAR(d, c.hsv[2], 1e-6);
        ZPD_HSVtoRGBf(&a, &b, &d);
        EXPECT_NEAR(a, c.rgb[0], 1e-6);
        EXPECT_NEAR(b, c.rgb[1], 1e-6);
        EXPECT_NEAR(d, c.rgb[2], 1e-6);

        float h = c.rgb[0], s = c.rgb[1], l = c.rgb[2];
        rgb_to_hsl_float(&h, &s, &l);
        hsl_to_rgb_float(&h, &s, &l);
        EXPECT_NEAR(h, c.rgb[0], 1e-6);
        EXPECT_NEAR(s, c.rgb[1], 1e-6);
        EXPECT_NEAR(l, c.rgb[2], 1e-6);
    }
    // Hue wraps around; saturation and value are clamped.
    float h = 1.25f, s = 2.0f, v = -1.0f;
    hsv_to_rgb_float(&h, &s, &v);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
    // A hue of 1.25 is a quarter turn, halfway from yellow to green, where red has fallen to 0.5.
    h = 1.25f, s = 1.0f, v = 1.0f;
    hsv_to_rgb_float(&h, &s, &v);
    EXPECT_NEAR(h, 0.5f, 1e-6);
    EXPECT_NEAR(s, 1.0f, 1e-6);
    EXPECT_NEAR(v, 0.0f, 1e-6);
}

TEST(BrushRandom, GaussIsBoundedAndCentred) {
    GRand* rng = g_rand_new();
    double sum = 0.0, sum2 = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; i++) {
        float g = rand_gauss(rng);
        // ASSERT ends the test at the first value out of bounds instead of reporting thousands of
        // them.
        ASSERT_LE(std::fabs(g), 3.4642f);
        sum += g;
        sum2 += static_cast<double>(g) * g;
        double d = g_rand_double(rng);
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
    // The mean of 20000 values of unit deviation strays by about 1 / sqrt(20000) = 0.007, so a
    // tolerance of 0.05 holds for practically any seed.
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(sum2 / n), 1.0, 0.1);
    g_rand_free(rng);
}

TEST(DabEngine, FirstPointPlacesThenDabsFollowTheMovement) {
    Brush b;
    MakeRound(b, 1.0f);
    RecordingSurface s;
    // The 5.1 second gap marks the start of a new stroke: the brush jumps to the point and takes
    // on its pressure without painting. The tests below begin their strokes the same way.
    b.stroke_to(&s, 0.0f, 0.0f, 0.5f, 5.1);
    EXPECT_TRUE(s.dabs.empty());
    EXPECT_EQ(s.samples, 1);  // the starting smudge colour
    EXPECT_FLOAT_EQ(b.states.track_x, 0.0f);
    EXPECT_FLOAT_EQ(b.states.track_pressure, 0.5f);

    b.stroke_to(&s, 10.0f, 0.0f, 0.5f, 0.05);
    const float spacing = std::exp(1.0f) / 2.0f;
    ASSERT_EQ(s.dabs.size(), 7u);  // 10 / spacing = 7.36
    for (size_t k = 0; k < s.dabs.size(); k++) {
        // The first dab comes one full spacing after the start, not at the start itself.
        EXPECT_NEAR(s.dabs[k].x, spacing * (k + 1), 1e-3) << k;
        EXPECT_NEAR(s.dabs[k].y, 0.0f, 1e-5);
        EXPECT_NEAR(s.dabs[k].radius, std::exp(1.0f), 1e-4);
        EXPECT_FLOAT_EQ(s.dabs[k].opaque, 1.0f);
        EXPECT_FLOAT_EQ(s.dabs[k].alpha, 1.0f);
    }
    // The 0.36 of a spacing left over is kept in dab_fraction and counts towards the first dab of
    // the next movement.
    EXPECT_NEAR(b.states.dab_fraction, 10.0f / spacing - 7.0f, 1e-3);
}

TEST(DabEngine, SplitMovementGivesTheSameDabs) {
    auto run = [](std::initializer_list<float> xs) {
        Brush b;
        MakeRound(b, 1.3f);
        RecordingSurface s;
        b.stroke_to(&s, 0.0f, 5.0f, 0.5f, 5.1);
        for (float x : xs) b.stroke_to(&s, x, 5.0f + x * 0.5f, 0.5f, 0.02);
        return s.dabs;
    };
    // The path is 37 * sqrt(1.25) = 41.4 long and the spacing e^1.3 / 2 = 1.83, so 22 dabs fit.
    // The split run has a step from 11.5 to 12 that is shorter than one spacing. Its dabs agree
    // only because the unfinished part of a spacing is carried from call to call.
    auto whole = run({37.0f});
    auto split = run({3.0f, 11.5f, 12.0f, 30.0f, 37.0f});
    ASSERT_EQ(whole.size(), split.size());
    for (size_t k = 0; k < whole.size(); k++) {
        EXPECT_NEAR(whole[k].x, split[k].x, 2e-3) << k;
        EXPECT_NEAR(whole[k].y, split[k].y, 2e-3) << k;
    }
}

TEST(DabEngine, OddTimesAndPositionsAreReportedAndReplaced) {
    Brush b;
    MakeRound(b, 1.0f);
    RecordingSurface s;
    b.stroke_to(&s, 5.0f, 5.0f, 0.5f, 5.1);

    testing::internal::CaptureStdout();
    // A negative time is reported, but the movement is still carried out. A time of exactly zero,
    // as below, passes without a message.
    b.stroke_to(&s, 6.0f, 5.0f, 0.5f, -0.5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Time jumped backwards by dtime=-0.500000 seconds!"), std::string::npos) << out;
    EXPECT_NEAR(b.states.track_x, 6.0f, 1e-4);

    testing::internal::CaptureStdout();
    b.stroke_to(&s, 7.0f, 5.0f, 0.5f, 0.0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.empty()) << out;

    for (float insane : {2e10f, -3e9f}) {
        testing::internal::CaptureStdout();
        b.stroke_to(&s, insane, 5.0f, 0.5f, 0.01);
        out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Warning: ignoring brush::stroke_to with insane inputs"), std::string::npos);
        // The position is not kept or clamped: x, y and the pressure all become 0, although only x
        // was out of range.
        EXPECT_NEAR(b.states.track_x, 0.0f, 1e-4);
        EXPECT_NEAR(b.states.track_y, 0.0f, 1e-4);
        EXPECT_FLOAT_EQ(b.states.track_pressure, 0.0f);
        // Starts a new stroke at an ordinary point, so the second value is tried from the same
        // state as the first.
        b.stroke_to(&s, 5.0f, 5.0f, 0.5f, 5.1);
    }
}

// A far jump or an extreme dab rate draws a bounded number of dabs, then paints normally again.
TEST(DabEngine, DabsPerPointAreBounded) {
    struct Case {
        float radiusLog, dabsPerSecond, targetX;
        double dtime;
    };
    const Case cases[] = {
        {-0.69f, 0.0f, 5e7f, 0.05},  // 4 dabs a pixel over 50 million pixels
        {1.0f, 1e9f, 10.0f, 1.0},    // a billion dabs a second
    };
    for (const Case& c : cases) {
        Brush b;
        MakeRound(b, c.radiusLog, {{BRUSH_DABS_PER_SECOND, c.dabsPerSecond}});
        RecordingSurface s;
        b.stroke_to(&s, 0.0f, 0.0f, 0.5f, 5.1);
        // Placing the brush counts too: at a billion dabs a second the 5.1 second gap alone would
        // ask for five billion.
        EXPECT_LE(s.dabs.size(), 10000u);
        s.dabs.clear();
        b.stroke_to(&s, c.targetX, 0.0f, 0.5f, c.dtime);
        EXPECT_LE(s.dabs.size(), 10000u);
        // The limit must thin out or cut short the work, not drop the whole movement.
        EXPECT_GT(s.dabs.size(), 100u);
        // The brush still arrives at the target although not all dabs were drawn. The tolerance
        // grows with the distance, as floats near 5e7 are 4 apart.
        EXPECT_NEAR(b.states.track_x, c.targetX, c.targetX * 1e-6f);
        // No backlog may remain: a larger fraction would make the next short movement pay for the
        // dabs left out here.
        EXPECT_LT(b.states.dab_fraction, 1.0f);
        // The next ordinary movement paints normally again.
        s.dabs.clear();
        // In the first case this is a few pixels and some 16 dabs. In the second, 1e9 * 0.0001 =
        // 100000 dabs are still due, so the limit applies again.
        b.stroke_to(&s, c.targetX + 5.0f, 0.0f, 0.5f, 0.0001);
        EXPECT_GT(s.dabs.size(), 0u);
        EXPECT_LE(s.dabs.size(), 10000u);
    }
}

TEST(DabEngine, FarPointsThroughSmoothingFinishQuickly) {
    Brush b;
    MakeRound(b, -0.69f);  // 4 dabs a pixel
    RecordingSurface s;
    const float points[][2] = {{0, 0}, {1e7f, 0}, {2e7f, 0}, {3e7f, 0}, {9e7f, 0}, {1e7f, 5e7f}, {-4e7f, 1e3f}};
    for (size_t i = 0; i < std::size(points); i++) {
        const size_t before = s.dabs.size();
        b.stroketo(&s, points[i][0], points[i][1], 0.5f, i == 0 ? 5.1 : 0.01);
        // The limit holds for one call as a whole. Smoothing splits a long curve into many short
        // movements, and a limit on each of those alone would still let the sum run away.
        EXPECT_LE(s.dabs.size() - before, 10000u) << i;
    }
    // The last point is still held back at this time; ending the stroke moves the brush there.
    b.endstroke(&s);
    EXPECT_NEAR(b.states.track_x, -4e7f, 10.0f);
}

TEST(DabEngine, StrokeThresholdAndHoldTime) {
    Brush b;
    MakeRound(b, 1.0f, {{BRUSH_STROKE_THRESHOLD, 0.5f}});
    b.states.track_pressure = 0.0f;
    b.states.stroke_phase = 0.7f;
    // The arguments are changes, not positions: the pressure rises by 0.6 from 0 and passes the
    // threshold of 0.5. That starts the stroke and sets its phase back from 0.7 to 0.
    b.update_states_and_setting_values(0.0f, 0.0f, 0.6f, 0.01f);
    EXPECT_EQ(b.states.stroke_active, 1.0f);
    EXPECT_EQ(b.states.stroke_phase, 0.0f);

    // Stopping takes a lower pressure than starting, so a stroke does not flicker when the
    // pressure hovers about the threshold. With 0.5 to start, 0.46 keeps it going and 0.45, nine
    // tenths of the threshold, ends it.
    for (float p : {0.46f, 0.45f}) {
        b.states.stroke_active = 1.0f;
        b.states.track_pressure = p;
        b.update_states_and_setting_values(0.0f, 0.0f, 0.0f, 0.01f);
        EXPECT_EQ(b.states.stroke_active, p == 0.45f ? 0.0f : 1.0f) << p;
    }

    struct Hold {
        float holdtime, phase, expected;
    };
    // The phase wraps at 1 + holdtime: with a hold of 1, 2.5 becomes 2.5 - 2 = 0.5, while 1.5 is
    // still within the hold and stays. A hold of 10 is endless: 11.5 goes back to 1 rather than
    // wrapping to 0.5.
    for (Hold h : {Hold{10.0f, 11.5f, 1.0f}, Hold{1.0f, 2.5f, 0.5f}, Hold{1.0f, 1.5f, 1.5f}}) {
        Brush c;
        MakeRound(c, 1.0f, {{BRUSH_STROKE_HOLDTIME, h.holdtime}});
        c.states.stroke_phase = h.phase;
        c.update_states_and_setting_values(0.0f, 0.0f, 0.0f, 0.01f);
        EXPECT_FLOAT_EQ(c.states.stroke_phase, h.expected) << h.holdtime << " " << h.phase;
    }
}

TEST(DabEngine, EraserAndSmudgeSetTheAlphaTarget) {
    {
        Brush b;
        MakeRound(b, 1.0f, {{BRUSH_ERASER, 1.0f}});
        RecordingSurface s;
        // The dab is built from the setting values worked out here, so this call has to come
        // before prepare_and_draw_dab.
        b.update_states_and_setting_values(0.0f, 0.0f, 0.0f, 0.01f);
        b.prepare_and_draw_dab(&s);
        ASSERT_EQ(s.dabs.size(), 1u);
        EXPECT_EQ(s.dabs[0].alpha, 0.0f);
    }
    {
        Brush b;
        // A smudge of 1 uses nothing of the brush's own colour, and a length of 1 keeps the smudge
        // colour as it is. With that colour at alpha 0 there is nothing to paint: the target alpha
        // is 0 and the dab carries a fixed red.
        MakeRound(b, 1.0f, {{BRUSH_SMUDGE, 1.0f}, {BRUSH_SMUDGE_LENGTH, 1.0f}, {BRUSH_COLOR_V, 1.0f}});
        b.states.smudge_alpha = 0.0f;
        RecordingSurface s;
        b.update_states_and_setting_values(0.0f, 0.0f, 0.0f, 0.01f);
        b.prepare_and_draw_dab(&s);
        ASSERT_EQ(s.dabs.size(), 1u);
        EXPECT_EQ(s.dabs[0].alpha, 0.0f);
        EXPECT_FLOAT_EQ(s.dabs[0].r, 1.0f);
        EXPECT_FLOAT_EQ(s.dabs[0].g, 0.0f);
        EXPECT_FLOAT_EQ(s.dabs[0].b, 0.0f);
    }
    {
        // Picking up colour: the smudge colour moves towards the (premultiplied) sample.
        Brush b;
        MakeRound(b, 1.0f, {{BRUSH_SMUDGE, 0.5f}, {BRUSH_SMUDGE_LENGTH, 0.25f}});
        RecordingSurface s;
        s.sample[0] = 0.0f;
        s.sample[1] = 0.0f;
        s.sample[2] = 1.0f;
        s.sample[3] = 0.5f;
        b.update_states_and_setting_values(0.0f, 0.0f, 0.0f, 0.01f);
        testing::internal::CaptureStdout();
        b.prepare_and_draw_dab(&s);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("smudge fac = 0.250"), std::string::npos) << out;
        // A length of 0.25 keeps a quarter of the old smudge colour, here empty, and takes three
        // quarters of the sample: 0.75 * 0.5 = 0.375 alpha. Blue is weighted by the sample's alpha
        // first, so it is 0.75 * 1 * 0.5 = 0.375 too, not 0.75.
        EXPECT_FLOAT_EQ(b.states.smudge_alpha, 0.375f);
        EXPECT_FLOAT_EQ(b.states.smudge_b, 0.375f);
        EXPECT_FLOAT_EQ(b.states.smudge_r, 0.0f);
    }
}

// A surface that leaves out every sample it may: the starting colour of a stroke is only taken
// when the brush can use it, and then at the stroke's first point whenever it is taken.
TEST(DabEngine, TheStartingColourIsTakenWhereTheSmudgeCanUseIt) {
    class DecliningSurface : public RecordingSurface {
    public:
        // Returning false tells the brush that no colour was given. The brush may ask this way
        // only when it can do without the answer; a plain get_color has to be answered.
        bool get_color_unless_costly(float, float, float, float*, float*, float*, float*) override {
            declined++;
            return false;
        }
        void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override {
            at.push_back({x, y});
            RecordingSurface::get_color(x, y, radius, r, g, b, a);
        }
        int declined = 0;
        std::vector<std::pair<float, float>> at;
    };
    {
        // A brush that does not smudge never reads the colour: it is left out.
        Brush b;
        MakeRound(b, 3.0f);
        DecliningSurface s;
        b.stroke_to(&s, 10.2f, 20.7f, 0.5f, 5.1);
        b.stroke_to(&s, 60.0f, 20.0f, 0.5f, 0.05);
        // The brush asks once, at the first point, and does not ask again while it paints.
        EXPECT_EQ(s.declined, 1);
        EXPECT_EQ(s.samples, 0);
        EXPECT_FALSE(s.dabs.empty());
    }
    {
        // A smudging brush samples at the first point, as always.
        Brush b;
        MakeRound(b, 3.0f, {{BRUSH_SMUDGE, 0.5f}});
        DecliningSurface s;
        s.sample[3] = 0.75f;
        b.stroke_to(&s, 10.2f, 20.7f, 0.5f, 5.1);
        EXPECT_EQ(s.declined, 0);
        ASSERT_EQ(s.at.size(), 1u);
        // The sample is taken at the whole pixel nearest to the point: (10.2, 20.7) becomes (10,
        // 21).
        EXPECT_EQ(s.at[0], std::make_pair(10.0f, 21.0f));
        EXPECT_EQ(b.states.smudge_alpha, 0.75f);
    }
    {
        // The smudge turned on in the middle of a stroke takes the colour left out at its first
        // point, at that point, before the first dab that uses it.
        Brush b;
        MakeRound(b, 3.0f);
        DecliningSurface s;
        s.sample[3] = 0.75f;
        b.stroke_to(&s, 10.2f, 20.7f, 0.5f, 5.1);
        b.stroke_to(&s, 60.0f, 20.0f, 0.5f, 0.05);
        EXPECT_TRUE(s.at.empty());
        // A setting may change between two calls of the same stroke, so the brush has to remember
        // that the first colour was left out, and where.
        b.set_base_value(BRUSH_SMUDGE, 0.5f);
        b.set_base_value(BRUSH_SMUDGE_LENGTH, 1.0f);
        b.stroke_to(&s, 120.0f, 20.0f, 0.5f, 0.05);
        ASSERT_EQ(s.at.size(), 1u);
        // The place is the stroke's first point, not (60, 20), where the brush stands when the
        // smudge is turned on.
        EXPECT_EQ(s.at[0], std::make_pair(10.0f, 21.0f));
        // With a length of 1 the dabs leave the smudge colour alone, so the starting alpha is
        // still there after the movement.
        EXPECT_EQ(b.states.smudge_alpha, 0.75f);
    }
}

TEST(DabEngine, APartialSmudgeStrokeStartingOverNothingPaintsItsOwnColour) {
    // An empty surface answers a sample with no colour (alpha 0); the smudge colour a stroke
    // starts with must carry nothing of that sample into the paint.
    Brush b;
    // The brush paints black, so any channel above 0 in a dab must come from the sample.
    MakeRound(b, 1.0f, {{BRUSH_SMUDGE, 0.5f}, {BRUSH_SMUDGE_LENGTH, 0.5f}, {BRUSH_COLOR_V, 0.0f}});
    RecordingSurface s;
    b.stroke_to(&s, 0.0f, 0.0f, 0.5f, 5.1);
    b.stroke_to(&s, 10.0f, 0.0f, 0.5f, 0.05);
    ASSERT_FALSE(s.dabs.empty());
    for (const Dab& dab : s.dabs) {
        EXPECT_FLOAT_EQ(dab.r, 0.0f);
        EXPECT_FLOAT_EQ(dab.g, 0.0f) << "the empty surface's sample tinted the paint";
        EXPECT_FLOAT_EQ(dab.b, 0.0f);
    }
}

TEST(Smoothing, ControlPointsAndCurve) {
    double c1x, c1y, c2x, c2y;
    GetControlPoint(0, 0, 10, 0, 20, 0, 30, 0, &c1x, &c1y, &c2x, &c2y);
    // The control points lie on the middle segment, from 10 to 20, each 4 in from its own end. The
    // outer points, 0 and 30, only set the direction.
    EXPECT_DOUBLE_EQ(c1x, 14.0);
    EXPECT_DOUBLE_EQ(c2x, 16.0);
    EXPECT_DOUBLE_EQ(c1y, 0.0);

    auto bezier = [](double t, double p0, double p1, double p2, double p3) {
        double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    for (int n : {1, 3, 7}) {
        std::vector<DPOINT> pts;
        // curve4 gives n points inside the curve, at k / (n + 1), and then the end; the start is
        // left out. With n = 3 these are 1/4, 1/2, 3/4 and the end.
        curve4(pts, 0, 0, 10, 40, 30, -20, 50, 10, n);
        ASSERT_EQ(pts.size(), static_cast<size_t>(n) + 1);
        for (int k = 1; k <= n; k++) {
            double t = static_cast<double>(k) / (n + 1);
            EXPECT_NEAR(pts[k - 1].x, bezier(t, 0, 10, 30, 50), 1e-9);
            EXPECT_NEAR(pts[k - 1].y, bezier(t, 0, 40, -20, 10), 1e-9);
        }
        // The end is compared exactly, so it must be the given point itself and not a rounded
        // value of the formula.
        EXPECT_EQ(pts[n].x, 50.0);
        EXPECT_EQ(pts[n].y, 10.0);
    }
}

TEST(Smoothing, NearPointsAreDrawnAtOnceFarPointsWaitForTheCurve) {
    Brush b;
    MakeRound(b, 1.0f);
    RecordingSurface s;
    // The first three points of a touch, and then points 5 pixels apart, go straight through.
    const float xs[] = {0, 20, 45, 50, 55, 60};
    for (size_t i = 0; i < std::size(xs); i++) {
        b.stroketo(&s, xs[i], 0.0f, 0.5f, i == 0 ? 5.1 : 0.02);
        EXPECT_NEAR(b.states.track_x, xs[i], 1e-4) << i;
        EXPECT_EQ(b.m_OldPoint.back().drawn, 1);
    }
    // Six points went in and four remain: a curve needs the two ends of its segment and one
    // neighbour on each side.
    EXPECT_EQ(b.m_OldPoint.size(), 4u);

    // A point 30 pixels on is held.
    b.stroketo(&s, 90.0f, 0.0f, 0.5f, 0.04);
    // The brush stays at 60, because the curve to 90 depends on the point after it, which is not
    // known yet.
    EXPECT_NEAR(b.states.track_x, 60.0f, 1e-4);
    EXPECT_EQ(b.m_OldPoint.size(), 4u);
    EXPECT_EQ(b.m_OldPoint.back().drawn, 0);

    // The next far point draws the curve to it: n = 30 / 10 + 1 = 4 targets, the last at 4/5.
    b.stroketo(&s, 130.0f, 0.0f, 0.5f, 0.04);
    double c1x, c1y, c2x, c2y;
    // The history is now 55, 60, 90, 130. The curve runs over the middle segment, from 60 to 90,
    // with 55 and 130 as the neighbours.
    GetControlPoint(55, 0, 60, 0, 90, 0, 130, 0, &c1x, &c1y, &c2x, &c2y);
    std::vector<DPOINT> curve;
    curve4(curve, 60, 0, c1x, c1y, c2x, c2y, 90, 0, 4);
    // The brush stops at the last inner point of the curve, short of 90. Even so the point at 90
    // counts as drawn, and the one at 130 is now the one held.
    EXPECT_NEAR(b.states.track_x, curve[3].x, 1e-3);
    EXPECT_EQ(b.m_OldPoint[2].drawn, 1);
    EXPECT_EQ(b.m_OldPoint[3].drawn, 0);

    // The end of the touch draws the held point with a straight movement.
    b.endstroke(&s);
    // No later point will come to shape a curve, so the held point is reached directly. The
    // history is then emptied, so the next touch cannot join on to this one.
    EXPECT_NEAR(b.states.track_x, 130.0f, 1e-4);
    EXPECT_TRUE(b.m_OldPoint.empty());
}

TEST(Smoothing, SinglePointTouchIsDroppedByTheNextTouch) {
    Brush b;
    MakeRound(b, 1.0f);
    RecordingSurface s;
    b.stroketo(&s, 10.0f, 10.0f, 0.5f, 5.1);
    b.endstroke(&s);
    // A touch of one point has no movement and paints nothing, and its point stays in the history
    // after the end.
    EXPECT_EQ(b.m_OldPoint.size(), 1u);
    EXPECT_TRUE(s.dabs.empty());
    b.stroketo(&s, 100.0f, 10.0f, 0.5f, 5.1);
    // The long gap makes this a new touch, which discards the leftover point. Were it kept, a line
    // would be drawn from (10, 10) to (100, 10) between two separate touches.
    ASSERT_EQ(b.m_OldPoint.size(), 1u);
    EXPECT_EQ(b.m_OldPoint[0].x, 100.0f);
    EXPECT_TRUE(s.dabs.empty());
}
