// A brush: its 38 settings with their input curves, the dab state carried between input
// points, and the input points held back for smoothing.
#pragma once

#include <vector>

#include "zarvolib/brushsettings.h"
#include "zarvolib/mapping.h"

class Surface;

// The random source of a brush: its own generator, started again at the first point of every
// stroke from that point, so that a stroke painted again from its recorded points (a replay)
// draws the same random dabs whatever the brush painted before.
struct GRand {
    unsigned long long state;
};

GRand* g_rand_new();
void g_rand_free(GRand* rand);
double g_rand_double(GRand* rand);
unsigned int g_rand_int(GRand* rand);
float rand_gauss(GRand* rand);
void g_rand_set_seed(GRand* rand, unsigned int seed);
void g_rand_set_seed_array(GRand* rand, const unsigned int* seed, unsigned int length);

// Colour conversions in place; channels 0 to 1, hue as a fraction of a full turn.
void rgb_to_hsv_float(float* r_, float* g_, float* b_);
void hsv_to_rgb_float(float* h_, float* s_, float* v_);
void rgb_to_hsl_float(float* r_, float* g_, float* b_);
void hsl_to_rgb_float(float* h_, float* s_, float* l_);
double hsl_value(double n1, double n2, double hue);

// One input point as the smoothing layer holds it.
struct STROKE_TRACK_POINT {
    float x;
    float y;
    float pressure;
    double dtime;
    int drawn;
};

// One point of an interpolated curve.
struct DPOINT {
    double x;
    double y;
};

// The inner control points of the curve segment from point 1 to point 2.
void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y);
// Appends n points of the cubic Bezier curve from (x1, y1) to (x4, y4) and then the end point.
void curve4(std::vector<DPOINT>& points, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
            double y4, int n);

// The state the dab engine carries from one dab to the next.
struct DabState {
    float track_x;
    float track_y;
    float track_pressure;
    float dab_fraction;
    float dab_radius;
    float smudge_r;
    float smudge_g;
    float smudge_b;
    float smudge_alpha;
    float dab_x;
    float dab_y;
    float slow_dx;
    float slow_dy;
    float slow_speed1;
    float slow_speed2;
    float stroke_phase;
    float stroke_active;
    float custom_value;
    float dab_ratio;
    float dab_angle;
    float heading_dx;
    float heading_dy;
};

class Brush {
public:
    Brush();
    ~Brush();
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    // Base values. Indices outside the setting table are ignored (reads give 0).
    void set_base_value(int id, float value);
    float get_base_value(int id) const;
    // Input curves; false (and nothing changed) for indices or counts out of range.
    bool set_mapping_n(int id, int input, int n);
    bool set_mapping_point(int id, int input, int index, float x, float y);
    const Mapping* get_mapping(int id) const;
    // Current value of a setting as of the last update step.
    float get_setting_value(int id) const;

    void settings_base_values_have_changed();

    // Dab engine: one input point straight to the dab loop.
    void stroke_to(Surface* surface, float x, float y, float pressure, double dtime);
    float count_dabs_to(float x, float y, float pressure, float dtime);
    void update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure, float step_dtime);
    bool prepare_and_draw_dab(Surface* surface);

    // Smoothing layer: every input point of a stroke, and the end of a stroke.
    void stroketo(Surface* surface, float x, float y, float pressure, double dtime);
    void endstroke(Surface* surface);
    // The start of a stroke of the canvas: the dab state and the held points are cleared, so
    // that every stroke starts from the same state whatever the brush painted before (a stroke
    // that undo took out of the history included) and a replay paints it exactly again.
    void begin_stroke();
    // What ending the stroke now would add (the newest held point, which the smoothing places
    // once the next point is known), drawn with the brush's state put back after: the stroke
    // goes on as if it had not been drawn. For a surface that draws provisionally.
    void draw_tail(Surface* surface);

    DabState states{};
    GRand* rng;
    // Changed only through the setters above, which keep the update step's plan (below) true.
    Mapping* settings[BRUSH_SETTINGS_COUNT];
    float settings_value[BRUSH_SETTINGS_COUNT];
    float speed_mapping_gamma[2];
    float speed_mapping_m[2];
    float speed_mapping_q[2];
    std::vector<STROKE_TRACK_POINT> m_OldPoint;

private:
    void stroke_to_point(Surface* surface, float x, float y, float pressure, double dtime);

    // Dab work left for the input point being processed (see brush.cpp).
    bool in_smoothing_ = false;
    long dab_budget_ = 0;
    double area_budget_ = 0.0;

    // What the update step computes: the settings whose current value follows input curves, and
    // the base values that are the current values of the others. Made again when a setter has
    // changed a setting.
    void make_setting_plan();
    bool plan_due_ = true;
    int curve_settings_[BRUSH_SETTINGS_COUNT] = {};
    int curve_setting_count_ = 0;
    float plain_values_[BRUSH_SETTINGS_COUNT] = {};

    // Whether the smudge colour can reach a dab: a smudge setting other than 0 or with input
    // curves. Without it the colours in the dab state are never read.
    bool smudge_in_use() const;
    // A stroke's starting colour that the surface left out (the brush did not smudge, and the
    // disc was costly to sample): taken when the smudge first comes into use in the stroke.
    bool smudge_sample_due_ = false;
    float smudge_sample_x_ = 0.0f;
    float smudge_sample_y_ = 0.0f;
    float smudge_sample_radius_ = 0.0f;
    void take_due_smudge_sample(Surface* surface);

    // The dab loop computes the same exponentials and colours from the same arguments again and
    // again (base values, and current values of settings without input curves). Each memo keeps
    // its last argument, compared bit for bit, and result: the results are those of computing
    // anew.
    struct ExpMemo {
        float operator()(float x);
        unsigned bits = 0;  // of +0.0f, whose exponential is 1
        float result = 1.0f;
    };
    // The same for a function of one or two floats (b is 0 for one).
    struct Memo {
        template <class F>
        float operator()(float a, float b, F f);
        bool known = false;
        unsigned bits[2] = {0, 0};
        float result = 0.0f;
    };
    struct HsvToRgbMemo {
        void operator()(float* h, float* s, float* v);
        bool known = false;
        unsigned bits[3] = {0, 0, 0};
        float rgb[3] = {0.0f, 0.0f, 0.0f};
    };
    ExpMemo exp_base_radius_, exp_dab_radius_, exp_offset_slowness_, exp_direction_filter_, exp_stroke_duration_;
    Memo decay_slow_tracking_, decay_speed1_, decay_speed2_, decay_offset_, decay_direction_, decay_custom_,
        log_speed1_, log_speed2_, direction_, step_in_dabtime_;
    HsvToRgbMemo dab_colour_;
    float base_radius() { return exp_base_radius_(settings[BRUSH_RADIUS_LOGARITHMIC]->base_value); }
};
