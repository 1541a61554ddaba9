/*
 * Turns pointer samples into dabs on a Surface. Samples enter raw through stroke_to, or through
 * stroketo, which lays a curve through recent points; both end in stroke_to_point, which cuts the
 * movement into steps of one dab. For each step count_dabs_to measures what is left,
 * update_states_and_setting_values advances the states and computes the setting values, and
 * prepare_and_draw_dab paints from them, so that order is fixed. The states, random source and dab
 * budgets are shared by all these calls. A sample more than 5 seconds after the last starts a new
 * stroke, and endstroke paints the point that smoothing still holds back.
 */
#include "zarvolib/brush.h"

#include "kestrum/common/Check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "zarvolib/tiledsurface.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiD = 3.14159265358979323846;

// Positions beyond this are taken for garbage: the canvas is addressed in int pixels, and the
// dab loop and tile walk must never see values that could not come from a pointer.
constexpr float kInsaneCoordinate = 1e8f;

// Work one input point may cause. A far jump or an extreme dab rate would otherwise keep the
// calling (main) thread busy for minutes; beyond the budget the rest of the movement is
// followed without dabs.
constexpr long kMaxDabsPerPoint = 10000;
// Large dabs exhaust this before kMaxDabsPerPoint: at radius 800 a dab costs 640000, so 235 dabs
// end the budget, while at radius 100 the count of 10000 is reached first.
constexpr double kMaxDabAreaPerPoint = 1.5e8;  // sum of squared dab radii

// The largest tracking noise, in base radii (the top of the setting's range).
constexpr float kMaxTrackingNoise = 12.0f;

// Most dab targets one smoothed curve segment is cut into.
constexpr int kMaxCurveSteps = 4096;

// A NaN passes through unchanged, because both comparisons are false for it; callers that may
// receive one must test for it themselves.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncation towards zero that stays defined for values an int cannot hold.
inline int trunc_to_int(float v) {
    // The negated comparison is true for NaN as well, which becomes 0; other values caught here
    // are pinned to the lower limit.
    if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
    if (v > 2.0e9f) return 2000000000;
    return static_cast<int>(v);
}

// hypotf(x, y): the C library computes it as the square root of x * x + y * y in double
// precision, rounded to single; done here inline, the same operations give the same result.
inline float hypot_of(float x, float y) {
    // Infinities and NaN go to the library, which returns infinity if either argument is infinite,
    // even beside a NaN. Finite floats cannot overflow when squared in double precision.
    if (!std::isfinite(x) || !std::isfinite(y)) return hypotf(x, y);
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

}  // namespace

// ---- random source ---------------------------------------------------------------------------

namespace {

// One step of SplitMix64: the state advances by a constant, the result is the state mixed.
unsigned long long NextRandom(GRand* rng) {
    // The whole generator is this one 64-bit state, and the addition wraps. Copying the state is
    // therefore enough to replay a sequence, which draw_tail relies on.
    unsigned long long z = (rng->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The seed of a stroke that starts at a point: the point's bits, so that strokes starting
// elsewhere scatter differently.
unsigned int StrokeSeed(float x, float y, float pressure) {
    // memcpy reads the raw bits without breaking the aliasing rules, and the products wrap modulo
    // 2^32. Two strokes with the same start point and pressure get the same seed and so the same
    // scatter.
    unsigned int bits[3];
    std::memcpy(&bits[0], &x, 4);
    std::memcpy(&bits[1], &y, 4);
    std::memcpy(&bits[2], &pressure, 4);
    return bits[0] * 73856093u ^ bits[1] * 19349663u ^ bits[2] * 83492791u;
}

}  // namespace

// The caller owns the result and releases it with g_rand_free. The state starts at 0, so an
// unseeded generator repeats the same sequence in every run.
GRand* g_rand_new() { return new GRand{0}; }

void g_rand_free(GRand* rand) { delete rand; }

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is at
// least 0 and always below 1.
double g_rand_double(GRand* rng) { return static_cast<double>(NextRandom(rng) >> 11) * (1.0 / 9007199254740992.0); }

unsigned int g_rand_int(GRand* rng) { return static_cast<unsigned int>(NextRandom(rng) >> 32); }

// Approximates a normal distribution with mean 0 and deviation 1 by adding four uniform 15-bit
// numbers. A sum of 0 gives -3.464 and the largest sum, 131068, gives +3.464, so no result lies
// further out. Each call takes two draws from the generator, so adding or removing a call shifts
// all later random values of the stroke.
float rand_gauss(GRand* rng) {
    unsigned int a = g_rand_int(rng);
    unsigned int b = g_rand_int(rng);
    double sum = (a & 0x7fff) + ((a >> 16) & 0x7fff) + (b & 0x7fff) + ((b >> 16) & 0x7fff);
    return static_cast<float>(sum * 5.28596089837e-5 - 3.46410161514);
}

// The seed replaces the whole state, so nothing drawn earlier influences what follows.
void g_rand_set_seed(GRand* rng, unsigned int seed) { rng->state = seed; }
void g_rand_set_seed_array(GRand*, const unsigned int*, unsigned int) {}

// ---- colour conversions ----------------------------------------------------------------------

void rgb_to_hsv_float(float* r_, float* g_, float* b_) {
    // Converts in place: the three arguments come in as red, green and blue and leave as hue,
    // saturation and value. Inputs are clamped first, so saturation and value stay within 0 to 1;
    // hue is a fraction of a full turn.
    float r = clampf(*r_, 0.0f, 1.0f);
    float g = clampf(*g_, 0.0f, 1.0f);
    float b = clampf(*b_, 0.0f, 1.0f);
    float max = std::max(r, std::max(g, b));
    float min = std::min(r, std::min(g, b));
    float v = max;
    float delta = max - min;
    float h = 0.0f, s = 0.0f;
    // Near-greys keep hue and saturation 0 instead of a hue made of rounding noise. Passing the
    // test also means max is above 0, so the division by it is defined.
    if (delta > 0.0001f) {
        s = delta / max;
        if (r == max) {
            h = (g - b) / delta;
            // Reds leaning to blue come out negative and wrap round: (1, 0, 0.5) gives -0.5, then
            // 5.5, and 0.917 after the division by 6.
            if (h < 0.0f) h += 6.0f;
        } else if (g == max) {
            h = 2.0f + (b - r) / delta;
        } else {
            h = 4.0f + (r - g) / delta;
        }
        h /= 6.0f;
    }
    *r_ = h;
    *g_ = s;
    *b_ = v;
}

// The inverse of rgb_to_hsv_float, also in place. Hue may be any finite number because it is
// wrapped, while saturation and value are clamped, so callers can add colour shifts without
// limiting them first.
void hsv_to_rgb_float(float* h_, float* s_, float* v_) {
    double h = *h_;
    double s = clampf(*s_, 0.0f, 1.0f);
    double v = clampf(*v_, 0.0f, 1.0f);
    // Keeps the fractional part, also for negative hues: -0.25 becomes 0.75.
    h = h - std::floor(h);
    double r, g, b;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        // A tiny negative hue can round to exactly 1.0 in the wrap above; it is treated as 0 so
        // that the sector index stays within 0 to 5.
        double hh = h == 1.0 ? 0.0 : h * 6.0;
        // The integer part picks one of six sectors and f is the position inside it. Hue 0.5 with
        // full saturation and value gives sector 3 and f 0, hence p = 0 and q = 1: the colour (0,
        // 1, 1).
        int i = static_cast<int>(hh);
        double f = hh - i;
        double p = v * (1.0 - s);
        double q = v * (1.0 - s * f);
        double t = v * (1.0 - s * (1.0 - f));
        switch (i) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        // Sector 5, the last one before the hue returns to its start. Being the default, it also
        // guarantees that r, g and b are assigned on every path.
        default:
            r = v;
            g = p;
            b = q;
            break;
        }
    }
    *h_ = static_cast<float>(r);
    *s_ = static_cast<float>(g);
    *v_ = static_cast<float>(b);
}

// In place like the HSV conversion, but the third result is lightness, the mean of the largest and
// smallest channel.
void rgb_to_hsl_float(float* r_, float* g_, float* b_) {
    double r = clampf(*r_, 0.0f, 1.0f);
    double g = clampf(*g_, 0.0f, 1.0f);
    double b = clampf(*b_, 0.0f, 1.0f);
    double max = std::max(r, std::max(g, b));
    double min = std::min(r, std::min(g, b));
    double l = (max + min) / 2.0;
    double h = 0.0, s = 0.0;
    if (max != min) {
        double delta = max - min;
        // Neither divisor can be 0 here: max differs from min, so their sum is above 0 in the dark
        // half and below 2 in the bright half.
        s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
        if (r == max)
            h = (g - b) / delta;
        else if (g == max)
            h = 2.0 + (b - r) / delta;
        else
            h = 4.0 + (r - g) / delta;
        h /= 6.0;
        // The hue is already a fraction of a turn at this point, so wrapping adds 1 rather than 6.
        if (h < 0.0) h += 1.0;
    }
    *r_ = static_cast<float>(h);
    *g_ = static_cast<float>(s);
    *b_ = static_cast<float>(l);
}

// One colour channel as a function of hue, counted in sixths of a turn: it rises from n1 to n2
// between 0 and 1, stays at n2 up to 3, falls back by 4 and stays at n1 up to 6. One wrap is
// enough because hsl_to_rgb_float passes values between -2 and 8.
double hsl_value(double n1, double n2, double hue) {
    if (hue > 6.0)
        hue -= 6.0;
    else if (hue < 0.0)
        hue += 6.0;
    if (hue < 1.0) return n1 + (n2 - n1) * hue;
    if (hue < 3.0) return n2;
    if (hue < 4.0) return n1 + (n2 - n1) * (4.0 - hue);
    return n1;
}

void hsl_to_rgb_float(float* h_, float* s_, float* l_) {
    double h = *h_;
    double s = clampf(*s_, 0.0f, 1.0f);
    double l = clampf(*l_, 0.0f, 1.0f);
    h = h - std::floor(h);
    double r, g, b;
    if (s == 0.0) {
        r = g = b = l;
    } else {
        // m2 is the highest and m1 the lowest channel value, with the lightness midway between.
        // The channels read the same curve a third of a turn apart: hue 0, saturation 1 and
        // lightness 0.5 give m2 = 1 and m1 = 0, and positions 2, 0 and -2 yield 1, 0 and 0, which
        // is red.
        double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        double m1 = 2.0 * l - m2;
        r = hsl_value(m1, m2, h * 6.0 + 2.0);
        g = hsl_value(m1, m2, h * 6.0);
        b = hsl_value(m1, m2, h * 6.0 - 2.0);
    }
    *h_ = static_cast<float>(r);
    *s_ = static_cast<float>(g);
    *l_ = static_cast<float>(b);
}

// ---- brush -----------------------------------------------------------------------------------

Brush::Brush() {
    for (auto& m : settings) m = new Mapping(INPUT_COUNT);
    rng = g_rand_new();
    states = DabState{};
    for (float& v : settings_value) v = 0.0f;
    // Has to come after the mappings are created, since it reads the base values of two of them.
    settings_base_values_have_changed();
}

// The brush owns its mappings and its random source; both were allocated in the constructor.
Brush::~Brush() {
    for (auto& m : settings) delete m;
    g_rand_free(rng);
}

// Unknown ids are ignored. The speed constants are refreshed at once, while the setting plan is
// only marked stale and rebuilt by the next update, so a run of calls costs one rebuild.
void Brush::set_base_value(int id, float value) {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return;
    settings[id]->base_value = value;
    plan_due_ = true;
    settings_base_values_have_changed();
}

float Brush::get_base_value(int id) const {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return 0.0f;
    return settings[id]->base_value;
}

// Changing the number of points can give a setting its first curve or take away its last, so the
// plan that lists the settings with curves is marked stale.
bool Brush::set_mapping_n(int id, int input, int n) {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return false;
    plan_due_ = true;
    return settings[id]->set_n(input, n);
}

// Leaves the plan alone: it stores base values and which settings have curves, but no curve
// points.
bool Brush::set_mapping_point(int id, int input, int index, float x, float y) {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return false;
    return settings[id]->set_point(input, index, x, y);
}

// Splits the settings so that an update can copy all base values in one go and evaluate only the
// settings that have curves. Whatever changes a base value or the use of a curve must set
// plan_due_, or dabs keep using the old plan.
void Brush::make_setting_plan() {
    curve_setting_count_ = 0;
    for (int i = 0; i < BRUSH_SETTINGS_COUNT; i++) {
        plain_values_[i] = settings[i]->base_value;
        if (settings[i]->inputs_used > 0) curve_settings_[curve_setting_count_++] = i;
    }
    plan_due_ = false;
}

const Mapping* Brush::get_mapping(int id) const {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return nullptr;
    return settings[id];
}

float Brush::get_setting_value(int id) const {
    if (id < 0 || id >= BRUSH_SETTINGS_COUNT) return 0.0f;
    return settings_value[id];
}

// Precomputes the curve m * log(speed + gamma) + q that turns a speed into an input value. m and q
// are solved so that speed 45 gives 0.5 with a slope of 0.015 there. A gamma setting of 0 gives
// gamma = 1, m = 0.015 * 46 = 0.69 and q = 0.5 - 0.69 * log(46), about -2.14.
void Brush::settings_base_values_have_changed() {
    for (int i = 0; i < 2; i++) {
        float gamma = settings[i == 0 ? BRUSH_SPEED1_GAMMA : BRUSH_SPEED2_GAMMA]->base_value;
        gamma = expf(gamma);
        float fix1_x = 45.0f;
        float fix1_y = 0.5f;
        float fix2_dy = 0.015f;
        float m = fix2_dy * (fix1_x + gamma);
        float q = fix1_y - m * logf(fix1_x + gamma);
        speed_mapping_gamma[i] = gamma;
        speed_mapping_m[i] = m;
        speed_mapping_q[i] = q;
    }
}

// Remembers the last argument and its result. Comparing bits rather than values lets a repeated
// NaN count as the same argument. There is no flag for an empty memo, so bits and result must
// start out as a matching pair.
float Brush::ExpMemo::operator()(float x) {
    unsigned b;
    std::memcpy(&b, &x, sizeof b);
    if (b != bits) {
        bits = b;
        result = expf(x);
    }
    return result;
}

// Remembers the last pair of arguments. The function itself is not part of the key, so each Memo
// object must be used with one function only; sharing one between two functions could return the
// other's result.
template <class F>
float Brush::Memo::operator()(float a, float b, F f) {
    unsigned in[2];
    std::memcpy(&in[0], &a, sizeof in[0]);
    std::memcpy(&in[1], &b, sizeof in[1]);
    if (!known || in[0] != bits[0] || in[1] != bits[1]) {
        known = true;
        bits[0] = in[0];
        bits[1] = in[1];
        result = f(a, b);
    }
    return result;
}

// Replaces hue, saturation and value by red, green and blue, and repeats the conversion only when
// an input bit has changed, which saves work while consecutive dabs keep one colour.
void Brush::HsvToRgbMemo::operator()(float* h, float* s, float* v) {
    unsigned b[3];
    std::memcpy(&b[0], h, sizeof b[0]);
    std::memcpy(&b[1], s, sizeof b[1]);
    std::memcpy(&b[2], v, sizeof b[2]);
    if (!known || b[0] != bits[0] || b[1] != bits[1] || b[2] != bits[2]) {
        known = true;
        std::memcpy(bits, b, sizeof bits);
        rgb[0] = *h;
        rgb[1] = *s;
        rgb[2] = *v;
        hsv_to_rgb_float(&rgb[0], &rgb[1], &rgb[2]);
    }
    *h = rgb[0];
    *s = rgb[1];
    *v = rgb[2];
}

// A curve counts even when the base value is 0, because it can raise the smudge at some point
// during the stroke.
bool Brush::smudge_in_use() const {
    return settings[BRUSH_SMUDGE]->base_value != 0.0f || settings[BRUSH_SMUDGE]->inputs_used > 0;
}

// Makes up for the pick-up that stroke_to_point postponed at the start of the stroke, at the
// position and radius noted then. It has to run before the dab reads the smudge colour, and the
// flag is cleared so that it happens once per stroke.
void Brush::take_due_smudge_sample(Surface* surface) {
    smudge_sample_due_ = false;
    float r, g, b, a;
    surface->get_color(smudge_sample_x_, smudge_sample_y_, smudge_sample_radius_, &r, &g, &b, &a);
    // premultiplied, as at the stroke's first point
    states.smudge_r = r * a;
    states.smudge_g = g * a;
    states.smudge_b = b * a;
    states.smudge_alpha = a;
}

// Advances the states by one step and computes the setting values for it. The curve inputs are
// taken before the slow states move, so a curve on speed or direction sees the value left by the
// previous step, while the filters further down already use the new setting values.
void Brush::update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure, float step_dtime) {
    if (step_dtime < 0.0f) {
        KS_TRACE("Time is running backwards!\n");
        // The step time is a divisor for the speed below and must be positive.
        step_dtime = 0.001f;
    } else if (step_dtime == 0.0f) {
        step_dtime = 0.001f;
    }

    DabState& s = states;
    s.track_x += step_dx;
    s.track_y += step_dy;
    s.track_pressure = clampf(s.track_pressure + step_dpressure, 0.0f, 1.0f);
    float base_radius = this->base_radius();

    // Starting and stopping use different limits, so pressure hovering near the threshold does not
    // toggle the stroke. With a threshold of 0.5 the stroke starts above 0.5001 and ends at 0.4501
    // or less.
    float threshold = settings[BRUSH_STROKE_THRESHOLD]->base_value;
    if (s.stroke_active == 0.0f) {
        if (s.track_pressure > threshold + 0.0001f) {
            s.stroke_active = 1.0f;
            s.stroke_phase = 0.0f;
        }
    } else if (s.track_pressure <= threshold * 0.9f + 0.0001f) {
        s.stroke_active = 0.0f;
    }

    float inputs[INPUT_COUNT];
    inputs[INPUT_PRESSURE] = s.track_pressure;
    auto log = [](float v, float) { return logf(v); };
    inputs[INPUT_SPEED1] =
        log_speed1_(speed_mapping_gamma[0] + s.slow_speed1, 0.0f, log) * speed_mapping_m[0] + speed_mapping_q[0];
    inputs[INPUT_SPEED2] =
        log_speed2_(speed_mapping_gamma[1] + s.slow_speed2, 0.0f, log) * speed_mapping_m[1] + speed_mapping_q[1];
    // Drawn on every step, whether or not a curve uses it, so each update takes one number from
    // the sequence.
    inputs[INPUT_RANDOM] = static_cast<float>(g_rand_double(rng));
    // The phase may run past 1 during the hold time; curves see it resting at 1 until it wraps.
    inputs[INPUT_STROKE] = std::min(s.stroke_phase, 1.0f);
    // The angle is folded into a half turn, so opposite headings agree: dy = 1 gives 90 + 180, and
    // dy = -1 gives -90 + 180, both 90 after the modulo.
    inputs[INPUT_DIRECTION] = direction_(s.heading_dy, s.heading_dx, [](float dy, float dx) {
        return fmodf(atan2f(dy, dx) / (2.0f * kPi) * 360.0f + 180.0f, 180.0f);
    });
    inputs[INPUT_CUSTOM] = s.custom_value;

    // Speed is measured in base radii per second, so the speed settings act alike on small and
    // large brushes.
    float norm_dx = step_dx / step_dtime / base_radius;
    float norm_dy = step_dy / step_dtime / base_radius;
    float norm_speed = sqrtf(norm_dx * norm_dx + norm_dy * norm_dy);

    // Every setting's value: its base value, shifted by its curves when it has any.
    if (plan_due_) make_setting_plan();
    std::memcpy(settings_value, plain_values_, sizeof settings_value);
    for (int k = 0; k < curve_setting_count_; k++) {
        const int i = curve_settings_[k];
        settings_value[i] = settings[i]->calculate(inputs);
    }

    // Returns the share of the remaining distance a filtered value covers in a step of u with time
    // constant c: 1 - exp(-u / c). With u = 1 and c = 2 that is 0.39. A constant of 0.001 or less
    // gives 1, so the value follows at once and nothing is divided by 0.
    auto decay = [](float u, float c, Memo& e) {
        float h = c > 0.001f ? e(u, c, [](float u, float c) { return expf(-u / c); }) : 0.0f;
        return 1.0f - h;
    };

    {
        // The step counts as 1 here, so this lag depends on the number of updates and not on
        // elapsed time.
        float fac = decay(1.0f, settings_value[BRUSH_SLOW_TRACKING_PER_DAB], decay_slow_tracking_);
        s.dab_x += (s.track_x - s.dab_x) * fac;
        s.dab_y += (s.track_y - s.dab_y) * fac;
    }
    {
        float fac = decay(step_dtime, settings_value[BRUSH_SPEED1_SLOWNESS], decay_speed1_);
        s.slow_speed1 += (norm_speed - s.slow_speed1) * fac;
        fac = decay(step_dtime, settings_value[BRUSH_SPEED2_SLOWNESS], decay_speed2_);
        s.slow_speed2 += (norm_speed - s.slow_speed2) * fac;
    }
    {
        float time_constant = exp_offset_slowness_(settings_value[BRUSH_OFFSET_BY_SPEED_SLOWNESS] * 0.01f) - 1.0f;
        // The lower bound stays above the 0.001 limit inside decay, so the offset speed keeps a
        // little smoothing even at setting 0, where the formula gives 0.
        if (time_constant < 0.002f) time_constant = 0.002f;
        float fac = decay(step_dtime, time_constant, decay_offset_);
        s.slow_dx += (norm_dx - s.slow_dx) * fac;
        s.slow_dy += (norm_dy - s.slow_dy) * fac;
    }
    {
        float dx = step_dx / base_radius;
        float dy = step_dy / base_radius;
        // The distance in base radii takes the place of time, so a slow and a fast stroke along
        // the same path turn the heading alike.
        float step_in_dabtime = step_in_dabtime_(dx, dy, hypot_of);
        float fac = decay(step_in_dabtime, exp_direction_filter_(settings_value[BRUSH_DIRECTION_FILTER] * 0.5f) - 1.0f,
                          decay_direction_);
        float dx_old = s.heading_dx;
        float dy_old = s.heading_dy;
        // Direction counts modulo 180 degrees: follow whichever sign is closer.
        if ((dx_old - dx) * (dx_old - dx) + (dy_old - dy) * (dy_old - dy) >
            (dx_old + dx) * (dx_old + dx) + (dy_old + dy) * (dy_old + dy)) {
            // For a heading of (1, 0) and a step of (-1, 0.1) the reversed step (1, -0.1) is
            // closer. Without the flip, a stroke drawn back along its own line would pull the
            // heading through zero.
            dx = -dx;
            dy = -dy;
        }
        s.heading_dx += (dx - s.heading_dx) * fac;
        s.heading_dy += (dy - s.heading_dy) * fac;
    }
    {
        float fac = decay(0.1f, settings_value[BRUSH_CUSTOM_INPUT_SLOWNESS], decay_custom_);
        s.custom_value += (settings_value[BRUSH_CUSTOM_INPUT] - s.custom_value) * fac;
    }

    {
        // Speed times time is the distance in base radii. At a setting of 4 the phase gains 1 for
        // every e^4, about 55, base radii travelled.
        float frequency = exp_stroke_duration_(-settings_value[BRUSH_STROKE_DURATION_LOGARITHMIC]);
        s.stroke_phase += norm_speed * step_dtime * frequency;
        if (s.stroke_phase < 0.0f) s.stroke_phase = 0.0f;
        float wrap = 1.0f + settings_value[BRUSH_STROKE_HOLDTIME];
        if (s.stroke_phase > wrap) {
            // A hold time above 9.9 counts as endless: the phase is parked at 1. Otherwise it
            // wraps, so with a hold time of 0.5 a phase of 1.6 becomes 0.1.
            if (wrap > 10.9f) {
                s.stroke_phase = 1.0f;
            } else {
                s.stroke_phase = fmodf(s.stroke_phase, wrap);
                if (s.stroke_phase < 0.0f) s.stroke_phase = 0.0f;
            }
        }
    }

    // The lower bound keeps the radius usable as a divisor in count_dabs_to, and the upper one
    // limits the cost of a single dab.
    s.dab_radius = clampf(exp_dab_radius_(settings_value[BRUSH_RADIUS_LOGARITHMIC]), 0.2f, 800.0f);
    s.dab_ratio = settings_value[BRUSH_ELLIPTICAL_DAB_RATIO];
    s.dab_angle = settings_value[BRUSH_ELLIPTICAL_DAB_ANGLE];
}

// Paints one dab from the states and setting values of the latest update, and returns what
// draw_dab returns. It also changes the smudge state and may draw random numbers, so calling it
// twice does not give the same dab twice.
bool Brush::prepare_and_draw_dab(Surface* surface) {
    DabState& s = states;
    float* value = settings_value;

    // Done before the multiplication, since two negative factors would otherwise give a positive
    // opacity.
    if (value[BRUSH_OPAQUE] < 0.0f) value[BRUSH_OPAQUE] = 0.0f;
    float opaque = clampf(value[BRUSH_OPAQUE] * value[BRUSH_OPAQUE_MULTIPLY], 0.0f, 1.0f);

    if (value[BRUSH_OPAQUE_LINEARIZE] != 0.0f) {
        // Estimates how many dabs overlap on one pixel and lowers the opacity of each so that
        // together they reach the requested one. With 2 dabs per radius, 4 overlap; for an opacity
        // of 0.9375 at full linearizing, 0.0625 to the power 1/4 is 0.5, so each dab gets 0.5.
        float dabs_per_pixel =
            (settings[BRUSH_DABS_PER_ACTUAL_RADIUS]->base_value + settings[BRUSH_DABS_PER_BASIC_RADIUS]->base_value) *
            2.0f;
        if (dabs_per_pixel < 1.0f) dabs_per_pixel = 1.0f;
        dabs_per_pixel = 1.0f + settings[BRUSH_OPAQUE_LINEARIZE]->base_value * (dabs_per_pixel - 1.0f);
        float alpha = opaque;
        float beta = 1.0f - alpha;
        float beta_dab = powf(beta, 1.0f / dabs_per_pixel);
        opaque = 1.0f - beta_dab;
    }

    float x = s.dab_x;
    float y = s.dab_y;
    float base_radius = this->base_radius();

    if (value[BRUSH_OFFSET_BY_SPEED] != 0.0f) {
        // slow_dx is in base radii per second, so this moves the dab by a tenth of a second's
        // travel for each unit of the setting; the base radius converts it back to surface units.
        x += s.slow_dx * value[BRUSH_OFFSET_BY_SPEED] * 0.1f * base_radius;
        y += s.slow_dy * value[BRUSH_OFFSET_BY_SPEED] * 0.1f * base_radius;
    }
    if (value[BRUSH_OFFSET_BY_RANDOM] != 0.0f) {
        float g1 = rand_gauss(rng);
        float g2 = rand_gauss(rng);
        float amp = std::max(0.0f, value[BRUSH_OFFSET_BY_RANDOM]);
        x += g1 * amp * base_radius;
        y += g2 * amp * base_radius;
    }

    float radius = s.dab_radius;
    if (value[BRUSH_RADIUS_BY_RANDOM] != 0.0f) {
        float radius_log = value[BRUSH_RADIUS_LOGARITHMIC] + rand_gauss(rng) * value[BRUSH_RADIUS_BY_RANDOM];
        radius = clampf(expf(radius_log), 0.2f, 800.0f);
        // A dab that came out larger is made fainter by the ratio of the areas: going from radius
        // 10 to 20 leaves 0.25 of the opacity. Smaller dabs keep theirs.
        float alpha_correction = s.dab_radius / radius;
        alpha_correction = alpha_correction * alpha_correction;
        if (alpha_correction <= 1.0f) opaque *= alpha_correction;
    }

    if (smudge_sample_due_ && smudge_in_use()) take_due_smudge_sample(surface);

    float color_h = settings[BRUSH_COLOR_H]->base_value;
    float color_s = settings[BRUSH_COLOR_S]->base_value;
    float color_v = settings[BRUSH_COLOR_V]->base_value;
    float eraser_target_alpha = 1.0f;

    if (value[BRUSH_SMUDGE] > 0.0f) {
        float r = color_h, g = color_s, b = color_v;
        hsv_to_rgb_float(&r, &g, &b);
        float fac = std::min(1.0f, value[BRUSH_SMUDGE]);
        // Mixes the brush colour with the picked-up colour. The smudge colour is premultiplied, so
        // dividing by the mixed alpha gives a plain colour again. With fac 0.5 over an empty
        // pick-up the target alpha is 0.5 and the colour is 0.5 * r / 0.5 = r: the hue is kept and
        // only the coverage drops.
        eraser_target_alpha = clampf((1.0f - fac) + fac * s.smudge_alpha, 0.0f, 1.0f);
        if (eraser_target_alpha > 0.0f) {
            r = (fac * s.smudge_r + (1.0f - fac) * r) / eraser_target_alpha;
            g = (fac * s.smudge_g + (1.0f - fac) * g) / eraser_target_alpha;
            b = (fac * s.smudge_b + (1.0f - fac) * b) / eraser_target_alpha;
        } else {
            // Nothing left to paint with: the dab only erases.
            r = 1.0f;
            g = 0.0f;
            b = 0.0f;
        }
        rgb_to_hsv_float(&r, &g, &b);
        color_h = r;
        color_s = g;
        color_v = b;
    }

    // The pick-up follows the mixing above and precedes draw_dab, so it serves the next dab and
    // does not contain this dab's own paint. It also runs while the smudge is momentarily 0 but
    // has a curve, so the stored colour is current when the curve raises it.
    if (value[BRUSH_SMUDGE_LENGTH] < 1.0f &&
        (fabsf(value[BRUSH_SMUDGE]) > 1e-16f || settings[BRUSH_SMUDGE]->inputs_used > 0)) {
        float fac = std::max(0.0f, value[BRUSH_SMUDGE_LENGTH]);
        KS_TRACE("smudge fac = %.3f, r = %.3f, g = %.3f b = %.3f a = %.3f\n", fac, s.smudge_r, s.smudge_g, s.smudge_b,
                 s.smudge_alpha);
        int px = trunc_to_int(x + 0.5f);
        int py = trunc_to_int(y + 0.5f);
        float r, g, b, a;
        surface->get_color(static_cast<float>(px), static_cast<float>(py), radius, &r, &g, &b, &a);
        KS_TRACE("color px = %d, py = %d, r = %.3f, g = %.3f b = %.3f a = %.3f\n", px, py, r * 256.0f, g * 256.0f,
                 b * 256.0f, a * 256.0f);
        // The smudge length is the share of the old colour that is kept: at 0.9 each dab takes
        // over a tenth of what lies under it.
        s.smudge_alpha = clampf(fac * s.smudge_alpha + (1.0f - fac) * a, 0.0f, 1.0f);
        s.smudge_r = fac * s.smudge_r + (1.0f - fac) * r * a;
        s.smudge_g = fac * s.smudge_g + (1.0f - fac) * g * a;
        s.smudge_b = fac * s.smudge_b + (1.0f - fac) * b * a;
    }

    if (value[BRUSH_ERASER] != 0.0f) eraser_target_alpha *= (1.0f - value[BRUSH_ERASER]);

    color_h += value[BRUSH_CHANGE_COLOR_H];
    color_s += value[BRUSH_CHANGE_COLOR_HSV_S];
    color_v += value[BRUSH_CHANGE_COLOR_V];

    if (value[BRUSH_CHANGE_COLOR_L] != 0.0f || value[BRUSH_CHANGE_COLOR_HSL_S] != 0.0f) {
        float h = color_h, sa = color_s, v = color_v;
        // The same three variables change meaning on the way: red, green, blue after the first
        // call, then hue, saturation, lightness after the second, which is why the lightness
        // change is added to v.
        hsv_to_rgb_float(&h, &sa, &v);
        rgb_to_hsl_float(&h, &sa, &v);
        v += value[BRUSH_CHANGE_COLOR_L];
        sa += value[BRUSH_CHANGE_COLOR_HSL_S];
        hsl_to_rgb_float(&h, &sa, &v);
        rgb_to_hsv_float(&h, &sa, &v);
        color_h = h;
        color_s = sa;
        color_v = v;
    }

    // From here on the three colour variables hold red, green and blue, which is what draw_dab is
    // given.
    dab_colour_(&color_h, &color_s, &color_v);
    return surface->draw_dab(x, y, radius, color_h, color_s, color_v, opaque, value[BRUSH_HARDNESS],
                             eraser_target_alpha, s.dab_ratio, s.dab_angle);
}

// Tells how many dabs, as a fraction, belong between the followed position and (x, y): one share
// for distance in actual radii, one for distance in base radii and one for time. It uses the shape
// of the latest dab, so the answer changes as the radius does.
float Brush::count_dabs_to(float x, float y, float, float dt) {
    DabState& s = states;
    // A radius of 0 means that no dab has set one yet; it has to be filled in before the division
    // below.
    if (s.dab_radius == 0.0f) s.dab_radius = this->base_radius();
    s.dab_radius = clampf(s.dab_radius, 0.2f, 800.0f);

    float base_radius = clampf(this->base_radius(), 0.2f, 800.0f);
    float xx = x - s.track_x;
    float yy = y - s.track_y;
    float dist;
    // Turns the movement into the axes of the elliptical dab and stretches the part across it.
    // With ratio 4 and angle 0, moving 10 vertically counts as 40, so the thin side gets four
    // times as many dabs and leaves no gaps.
    if (s.dab_ratio > 1.0f) {
        float angle_rad = static_cast<float>(s.dab_angle / 360.0f * 2.0f * kPiD);
        float cs = cosf(angle_rad);
        float sn = sinf(angle_rad);
        float yyr = (yy * cs - xx * sn) * s.dab_ratio;
        float xxr = yy * sn + xx * cs;
        dist = sqrtf(yyr * yyr + xxr * xxr);
    } else {
        dist = hypot_of(xx, yy);
    }

    // A distance of 20 with radius 5 and 2 dabs per radius makes 8 dabs.
    float res1 = dist / s.dab_radius * settings[BRUSH_DABS_PER_ACTUAL_RADIUS]->base_value;
    float res2 = dist / base_radius * settings[BRUSH_DABS_PER_BASIC_RADIUS]->base_value;
    float res3 = dt * settings[BRUSH_DABS_PER_SECOND]->base_value;
    return res1 + res2 + res3;
}

// Gives each raw point a fresh budget. During smoothing the budget set by stroketo stays in force,
// so that all steps of one curve share it.
void Brush::stroke_to(Surface* surface, float x, float y, float pressure, double dtime) {
    if (!in_smoothing_) {
        dab_budget_ = kMaxDabsPerPoint;
        area_budget_ = kMaxDabAreaPerPoint;
    }
    stroke_to_point(surface, x, y, pressure, dtime);
}

void Brush::stroke_to_point(Surface* surface, float x, float y, float pressure, double dtime) {
    DabState& s = states;
    pressure = clampf(pressure, 0.0f, 1.0f);
    // clampf lets a NaN through, and NaN is the one value that differs from itself.
    if (!(pressure == pressure)) pressure = 0.0f;

    // Written as a negated range test so that a NaN coordinate, for which every comparison is
    // false, is caught as well.
    if (!(x >= -kInsaneCoordinate && x <= kInsaneCoordinate && y >= -kInsaneCoordinate && y <= kInsaneCoordinate)) {
        KS_TRACE("Warning: ignoring brush::stroke_to with insane inputs (x = %f, y = %f)\n", static_cast<double>(x),
                 static_cast<double>(y));
        x = 0.0f;
        y = 0.0f;
        pressure = 0.0f;
    }

    if (dtime < 0.0) KS_TRACE("Time jumped backwards by dtime=%f seconds!\n", dtime);
    // Zero, negative and NaN times all become a tiny positive one, since the time is divided by
    // later.
    if (!(dtime > 0.0)) dtime = 0.0001;
    // A new stroke draws its random values from its own start.
    if (dtime > 5.0) g_rand_set_seed(rng, StrokeSeed(x, y, pressure));

    // For a sample after 6 seconds the inner call gets 5.9999 and so starts the new stroke without
    // pressure; the outer call then continues with 0.0001 seconds as an ordinary movement in which
    // the pressure rises. The inner call cannot recurse again because its pressure is 0.
    if (dtime > 0.1 && pressure != 0.0f && s.track_pressure == 0.0f) {
        // Touch-down after a pause: move there without paint first.
        stroke_to_point(surface, x, y, 0.0f, dtime - 0.0001);
        dtime = 0.0001;
    }

    float base_tracking_noise = settings[BRUSH_TRACKING_NOISE]->base_value;
    if (base_tracking_noise != 0.0f) {
        // Bounded like every other radius of the engine, and the amount to the setting's
        // range, so that a settings text cannot throw the followed position kilometres away.
        float base_radius = clampf(this->base_radius(), 0.2f, 800.0f);
        float amount = std::min(std::fabs(base_tracking_noise), kMaxTrackingNoise);
        float noise = amount * base_radius;
        x += rand_gauss(rng) * noise;
        y += rand_gauss(rng) * noise;
    }

    float base_slow_tracking = settings[BRUSH_SLOW_TRACKING]->base_value;
    float fac;
    if (base_slow_tracking > 0.001f) {
        // The followed position closes part of its gap to the pointer depending on elapsed time:
        // with a setting of 1 and 0.01 seconds it covers 1 - exp(-1), about 63 percent.
        float t = static_cast<float>(-100.0 * dtime);
        fac = 1.0f - expf(t / base_slow_tracking);
    } else {
        fac = 1.0f;
    }
    x = s.track_x + (x - s.track_x) * fac;
    y = s.track_y + (y - s.track_y) * fac;

    // The part of a dab left over from the previous point. Carrying it over keeps the spacing even
    // however finely the movement is sampled.
    float dabs_moved = s.dab_fraction;
    float dabs_todo = count_dabs_to(x, y, pressure, static_cast<float>(dtime));

    if (dtime > 5.0) {
        // A new stroke: place the brush, draw nothing, and take the colour under it as the
        // starting smudge colour.
        s = DabState{};
        s.track_x = s.dab_x = x;
        s.track_y = s.dab_y = y;
        s.track_pressure = pressure;
        // The stroke input starts at the end of its range; it returns to 0 when the pressure first
        // crosses the stroke threshold.
        s.stroke_phase = 1.0f;
        float radius = base_radius() * (1.0f + 2.0f * settings[BRUSH_OFFSET_BY_RANDOM]->base_value);
        const float px = static_cast<float>(trunc_to_int(x + 0.5f));
        const float py = static_cast<float>(trunc_to_int(y + 0.5f));
        float r, g, b, a;
        // A request left from an earlier stroke refers to that stroke's start and must not be
        // served in this one.
        smudge_sample_due_ = false;
        if (smudge_in_use()) {
            surface->get_color(px, py, radius, &r, &g, &b, &a);
        } else if (!surface->get_color_unless_costly(px, py, radius, &r, &g, &b, &a)) {
            // Nothing reads the colour unless the smudge comes into use before the next stroke.
            smudge_sample_due_ = true;
            smudge_sample_x_ = px;
            smudge_sample_y_ = py;
            smudge_sample_radius_ = radius;
            return;
        }
        // premultiplied, as every later pick-up stores it: a sample of nothing carries no colour
        s.smudge_r = r * a;
        s.smudge_g = g * a;
        s.smudge_b = b * a;
        s.smudge_alpha = a;
        return;
    }

    // The time left is kept in single precision like its shares, so that the shares never add
    // up to more than the time they were cut from.
    float dtime_left = static_cast<float>(dtime);
    // Paints one dab per turn, as long as the carried part and the remaining movement add up to a
    // whole dab.
    while (dabs_moved + dabs_todo >= 1.0f) {
        if (dab_budget_ <= 0 || area_budget_ <= 0.0 || surface->is_full()) {
            // Out of budget for this point: follow the rest of the movement without dabs.
            dabs_moved = 0.0f;
            dabs_todo = 0.0f;
            break;
        }
        float step_ddab;
        if (dabs_moved > 0.0f) {
            // The first step only completes the dab already begun: with 0.25 carried and 3 dabs to
            // go it covers 0.75 / 3, a quarter of the movement. Later steps cover one full dab
            // each.
            step_ddab = (1.0f - dabs_moved) / dabs_todo;
            dabs_moved = 0.0f;
        } else {
            step_ddab = 1.0f / dabs_todo;
        }
        // Each share is taken of what is still left, because the update moves the tracked position
        // forward every time.
        float step_dx = step_ddab * (x - s.track_x);
        float step_dy = step_ddab * (y - s.track_y);
        float step_dpressure = step_ddab * (pressure - s.track_pressure);
        float step_dtime = step_ddab * dtime_left;
        update_states_and_setting_values(step_dx, step_dy, step_dpressure, step_dtime);
        prepare_and_draw_dab(surface);
        dab_budget_--;
        area_budget_ -= static_cast<double>(s.dab_radius) * s.dab_radius;
        dtime_left -= step_dtime;
        // Counted afresh because the update may have changed the radius, ratio or angle, and with
        // them the spacing.
        dabs_todo = count_dabs_to(x, y, pressure, dtime_left);
    }

    // Covers the rest that is too short for a dab, so the tracked position and pressure end at the
    // target; the unpainted fraction is kept for the next point.
    update_states_and_setting_values(x - s.track_x, y - s.track_y, pressure - s.track_pressure, dtime_left);
    s.dab_fraction = dabs_moved + dabs_todo;
}

// ---- smoothing -------------------------------------------------------------------------------

void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y) {
    // Finds the two Bezier control points for the segment from point 1 to point 2. The outer
    // points only shape the tangents, each of which runs parallel to the line joining the
    // midpoints of the neighbouring edges, so consecutive segments meet without a corner.
    double xc1 = (x0 + x1) / 2.0, yc1 = (y0 + y1) / 2.0;
    double xc2 = (x1 + x2) / 2.0, yc2 = (y1 + y2) / 2.0;
    double xc3 = (x2 + x3) / 2.0, yc3 = (y2 + y3) / 2.0;

    double len1 = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    double len2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    double len3 = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));

    // When neighbouring points coincide both lengths are 0, and the fallback avoids 0 / 0.
    double k1 = len1 + len2 > 0.0 ? len1 / (len1 + len2) : 0.0;
    double k2 = len2 + len3 > 0.0 ? len2 / (len2 + len3) : 0.0;

    double xm1 = xc1 + (xc2 - xc1) * k1, ym1 = yc1 + (yc2 - yc1) * k1;
    double xm2 = xc2 + (xc3 - xc2) * k2, ym2 = yc2 + (yc3 - yc2) * k2;

    // Shortens the control arms and so flattens the curve a little. For points at x = 0, 10, 20
    // and 30 on a line the arms are 4 long instead of 5, giving control points at 14 and 16.
    const double smooth = 0.8;
    *c1x = x1 + (xc2 - xm1) * smooth;
    *c1y = y1 + (yc2 - ym1) * smooth;
    *c2x = x2 + (xc2 - xm2) * smooth;
    *c2y = y2 + (yc2 - ym2) * smooth;
}

void curve4(std::vector<DPOINT>& points, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
            double y4, int n) {
    // Appends n inner points and then the end point of a cubic Bezier curve, n + 1 in all; the
    // start point is not included. The inner points are evenly spaced in the curve parameter, not
    // in distance.
    if (n < 1) n = 1;
    double step = 1.0 / (n + 1);
    double step2 = step * step;
    double step3 = step2 * step;

    double pre1 = 3.0 * step;
    double pre2 = 3.0 * step2;
    double pre4 = 6.0 * step2;
    double pre5 = 6.0 * step3;

    double tmp1x = x1 - x2 * 2.0 + x3;
    double tmp1y = y1 - y2 * 2.0 + y3;
    double tmp2x = (x2 - x3) * 3.0 - x1 + x4;
    double tmp2y = (y2 - y3) * 3.0 - y1 + y4;

    // Forward differences: once the first, second and third difference are set up, each further
    // point needs only additions. The order in the loop matters, as each difference must be used
    // before it is itself advanced.
    double fx = x1, fy = y1;
    double dfx = (x2 - x1) * pre1 + tmp1x * pre2 + tmp2x * step3;
    double dfy = (y2 - y1) * pre1 + tmp1y * pre2 + tmp2y * step3;
    double ddfx = tmp1x * pre4 + tmp2x * pre5;
    double ddfy = tmp1y * pre4 + tmp2y * pre5;
    double dddfx = tmp2x * pre5;
    double dddfy = tmp2y * pre5;

    for (int k = 0; k < n; k++) {
        fx += dfx;
        fy += dfy;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        points.push_back({fx, fy});
    }
    // The end point is added exactly as given, free of the rounding that the repeated additions
    // collect.
    points.push_back({x4, y4});
}

// Smoothed counterpart of stroke_to. It keeps up to four recent points; the first three are
// painted directly, and after that a point far from its predecessor is held back until the next
// one arrives, because the curve leading to it needs a point beyond it.
void Brush::stroketo(Surface* surface, float x, float y, float pressure, double dtime) {
    in_smoothing_ = true;
    dab_budget_ = kMaxDabsPerPoint;
    area_budget_ = kMaxDabAreaPerPoint;

    // A new stroke begins: the point still held from the old one is painted first, then the
    // history is dropped so that no curve joins the two strokes.
    if (dtime > 5.0 && !m_OldPoint.empty()) {
        STROKE_TRACK_POINT& last = m_OldPoint.back();
        if (!last.drawn) stroke_to_point(surface, last.x, last.y, last.pressure, last.dtime);
        m_OldPoint.clear();
    }
    // Leaves three points, so that indices 0 to 2 below are the ones just before the new point.
    if (m_OldPoint.size() >= 4) m_OldPoint.erase(m_OldPoint.begin());

    STROKE_TRACK_POINT point{x, y, pressure, dtime, 0};
    if (m_OldPoint.size() <= 2) {
        stroke_to_point(surface, x, y, pressure, dtime);
        point.drawn = 1;
        m_OldPoint.push_back(point);
        in_smoothing_ = false;
        return;
    }

    // Copies, not references, because push_back may move the stored points.
    const STROKE_TRACK_POINT p0 = m_OldPoint[0];
    const STROKE_TRACK_POINT p1 = m_OldPoint[1];
    const STROKE_TRACK_POINT p2 = m_OldPoint[2];
    double manhattan = std::fabs(static_cast<double>(x) - p2.x) + std::fabs(static_cast<double>(y) - p2.y);
    // The distance is the sum of both axis distances: a move of (6, 5) counts as 11 and is held
    // back, while (5, 5) is painted at once.
    bool near = manhattan <= 10.0;
    point.drawn = near ? 1 : 0;
    m_OldPoint.push_back(point);

    if (!p2.drawn) {
        double c1x, c1y, c2x, c2y;
        GetControlPoint(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, x, y, &c1x, &c1y, &c2x, &c2y);
        double dx = static_cast<double>(p2.x) - p1.x;
        double dy = static_cast<double>(p2.y) - p1.y;
        double len = std::sqrt(dx * dx + dy * dy);
        // One target for about every 10 units of straight distance: a length of 45 gives 5.5 and
        // so n = 5. If a coordinate is NaN both comparisons fail and n stays 1.
        double steps = len / 10.0 + 1.0;
        int n = 1;
        if (steps >= kMaxCurveSteps)
            n = kMaxCurveSteps;
        else if (steps >= 1.0)
            n = static_cast<int>(steps);
        std::vector<DPOINT> curve;
        curve.reserve(static_cast<size_t>(n) + 1);
        curve4(curve, p1.x, p1.y, c1x, c1y, c2x, c2y, p2.x, p2.y, n);
        // Follows the n inner points, which split the held point's time equally and all use its
        // pressure.
        for (int k = 0; k < n; k++)
            stroke_to_point(surface, static_cast<float>(curve[k].x), static_cast<float>(curve[k].y), p2.pressure,
                            p2.dtime / n);
        // Marks the stored point, since p2 is a copy; otherwise the same segment could be taken
        // for unpainted later.
        m_OldPoint[2].drawn = 1;
    }

    // Has to follow the curve above, which ends at the point before this one.
    if (near) stroke_to_point(surface, x, y, pressure, dtime);
    in_smoothing_ = false;
}

// Resets the stroke without a surface, so a point still held back is dropped unpainted; call
// endstroke first to keep it.
void Brush::begin_stroke() {
    states = DabState{};
    g_rand_set_seed(rng, 0);
    smudge_sample_due_ = false;
    m_OldPoint.clear();
}

// Paints the held-back point early so that the stroke reaches the pointer, then restores the brush
// as if nothing had happened. Only the brush is restored: the paint stays on the given surface.
// The budgets need no saving, because each entry point sets them before use.
void Brush::draw_tail(Surface* surface) {
    if (m_OldPoint.empty() || m_OldPoint.back().drawn) return;
    // every state a dab changes (the setting values are made again from the states)
    const DabState saved = states;
    float values[BRUSH_SETTINGS_COUNT];
    std::copy(std::begin(settings_value), std::end(settings_value), std::begin(values));
    const bool sampleDue = smudge_sample_due_;
    const float sampleX = smudge_sample_x_, sampleY = smudge_sample_y_, sampleRadius = smudge_sample_radius_;
    // the tail's random draws are taken again by the point that paints it for good
    const GRand random = *rng;

    in_smoothing_ = true;
    dab_budget_ = kMaxDabsPerPoint;
    area_budget_ = kMaxDabAreaPerPoint;
    // A copy of the held point; its drawn flag stays unset, so the point is still painted by the
    // next stroketo or by endstroke.
    const STROKE_TRACK_POINT last = m_OldPoint.back();
    stroke_to_point(surface, last.x, last.y, last.pressure, last.dtime);
    in_smoothing_ = false;

    states = saved;
    std::copy(std::begin(values), std::end(values), std::begin(settings_value));
    smudge_sample_due_ = sampleDue;
    smudge_sample_x_ = sampleX;
    smudge_sample_y_ = sampleY;
    smudge_sample_radius_ = sampleRadius;
    *rng = random;
}

// Paints the point smoothing still holds back and forgets the history. A point can be held only
// once three others precede it, so the size test never skips unpainted movement.
void Brush::endstroke(Surface* surface) {
    if (m_OldPoint.size() >= 2) {
        in_smoothing_ = true;
        dab_budget_ = kMaxDabsPerPoint;
        area_budget_ = kMaxDabAreaPerPoint;
        STROKE_TRACK_POINT last = m_OldPoint.back();
        if (!last.drawn) stroke_to_point(surface, last.x, last.y, last.pressure, last.dtime);
        m_OldPoint.clear();
        in_smoothing_ = false;
    }
}
