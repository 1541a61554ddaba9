// One brush setting: a base value shifted by a polyline curve per input.
#pragma once

#include "zarvolib/brushsettings.h"

class Mapping {
public:
    explicit Mapping(int inputcount);
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // Sets the number of control points of one input's curve: 0 (no curve) or 2 to 8.
    // Out-of-range inputs or counts change nothing and return false.
    bool set_n(int input, int n);
    int get_n(int input) const;
    // Stores control point `index` of one input's curve. The index must lie below the curve's
    // count and x must not lie left of the previous point; otherwise nothing changes.
    bool set_point(int input, int index, float x, float y);
    bool get_point(int input, int index, float* x, float* y) const;

    // The setting's current value for the given input values (one per input).
    float calculate(const float* data) const { return inputs_used == 0 ? base_value : calculate_curves(data); }

    float base_value = 0.0f;
    int inputs;
    int inputs_used = 0;

private:
    float calculate_curves(const float* data) const;

    struct ControlPoints {
        float xvalues[MAPPING_MAX_POINTS];
        float yvalues[MAPPING_MAX_POINTS];
        int n;
    };
    ControlPoints* pointsList;
};
