/*
 * Computes a base value plus the output of one piecewise linear curve per input. A curve is sized
 * with set_n first, since set_point refuses indices beyond that size, then filled in ascending
 * order, because each x is checked against the one before it.
 */
#include "zarvolib/mapping.h"

Mapping::Mapping(int inputcount) : inputs(inputcount > 0 ? inputcount : 0) {
    pointsList = new ControlPoints[inputs];
    for (int i = 0; i < inputs; i++) {
        for (int k = 0; k < MAPPING_MAX_POINTS; k++) {
            pointsList[i].xvalues[k] = 0.0f;
            pointsList[i].yvalues[k] = 0.0f;
        }
        pointsList[i].n = 0;
    }
}

Mapping::~Mapping() { delete[] pointsList; }

bool Mapping::set_n(int input, int n) {
    // A single point is refused because calculate_curves reads points 0 and 1 of every non-empty
    // curve; 0 switches the input off.
    if (input < 0 || input >= inputs || n < 0 || n == 1 || n > MAPPING_MAX_POINTS) return false;
    ControlPoints& p = pointsList[input];
    // The count moves only between empty and non-empty, so resizing from 2 to 4 points leaves it
    // alone.
    if (n != 0 && p.n == 0) inputs_used++;
    if (n == 0 && p.n != 0) inputs_used--;
    p.n = n;
    return true;
}

int Mapping::get_n(int input) const {
    if (input < 0 || input >= inputs) return 0;
    return pointsList[input].n;
}

bool Mapping::set_point(int input, int index, float x, float y) {
    if (input < 0 || input >= inputs) return false;
    ControlPoints& p = pointsList[input];
    if (index < 0 || index >= p.n) return false;
    // Equal x values pass, which allows a vertical step.
    if (index > 0 && x < p.xvalues[index - 1]) return false;
    p.xvalues[index] = x;
    p.yvalues[index] = y;
    return true;
}

bool Mapping::get_point(int input, int index, float* x, float* y) const {
    if (input < 0 || input >= inputs) return false;
    const ControlPoints& p = pointsList[input];
    if (index < 0 || index >= p.n) return false;
    *x = p.xvalues[index];
    *y = p.yvalues[index];
    return true;
}

float Mapping::calculate_curves(const float* data) const {
    float result = base_value;

    for (int j = 0; j < inputs; j++) {
        const ControlPoints& p = pointsList[j];
        if (p.n == 0) continue;
        float x = data[j];
        float x0 = p.xvalues[0], y0 = p.yvalues[0];
        float x1 = p.xvalues[1], y1 = p.yvalues[1];
        // Walk to the segment that holds x; the end segments extend beyond the curve.
        for (int i = 2; i < p.n && x > x1; i++) {
            x0 = x1;
            y0 = y1;
            x1 = p.xvalues[i];
            y1 = p.yvalues[i];
        }
        float y;
        // Equal x values would divide by zero below. Otherwise the line also extrapolates: points
        // (0, 0) and (1, 2) give 3 at x = 1.5.
        if (x0 == x1)
            y = y0;
        else
            y = (y1 * (x - x0) + y0 * (x1 - x)) / (x1 - x0);
        result += y;
    }
    return result;
}
