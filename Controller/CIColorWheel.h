// The geometry of the hue-saturation wheel, shared by the colour picker and by the build-time
// generator of the wheel image, so that the picture and the picker agree on every point: a point's
// offset from the wheel's centre (y growing upwards) gives the hue as its polar angle (0 straight
// right, counter-clockwise, 0 <= hue < 360) and the saturation as its distance over the radius.
// Only points on the disc (distance <= radius) have a colour.
#ifndef PELORIN_CONTROLLER_CICOLORWHEEL_H
#define PELORIN_CONTROLLER_CICOLORWHEEL_H

/// Hue in degrees of the offset (dx, dy); 0 at the centre.
double ciWheelHue(double dx, double dy);

/// Hue and saturation of the offset on a wheel of the radius: true when the point lies on the
/// disc, false (outputs untouched) outside it or for a radius that is not positive.
bool ciWheelHueSaturation(double dx, double dy, double radius, double* hue, double* saturation);

/// The 8-bit colour of a hue, saturation and value: the engine's HSV conversion times 255,
/// truncated toward zero.
void ciColorFromHSV(double hue, double saturation, double value, int* r, int* g, int* b);

#endif  // PELORIN_CONTROLLER_CICOLORWHEEL_H
