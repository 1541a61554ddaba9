// A brush: its 38 settings with their input curves, the dab state carried between input
// points, and the input points held back for smoothing.
#pragma once

#include <vector>

#include "zarvolib/brushsettings.h"
#include "zarvolib/mapping.h"

class Surface;

// The random source of a brush. Every brush draws from the process-wide C library generator;
// the record only exists so that each brush owns "its" source.
struct GRand {
    int unused;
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

    DabState states{};
    GRand* rng;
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
};
