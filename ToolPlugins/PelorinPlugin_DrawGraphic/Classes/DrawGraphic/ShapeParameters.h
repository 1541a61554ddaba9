// The shape parameter string: how a shape is drawn, as its shape event keeps it in FileName.
// Fields joined by '#': edge colour red, green, blue, alpha; fill colour red, green, blue,
// alpha; the fill flag (1 or 0); the edge width with six decimals; then the line width (six
// decimals) for a line, the corner radius (six decimals) for a round rectangle, the edge count
// (an integer) for a regular polygon, nothing for a rectangle or an ellipse. Numbers are
// written and read in the C locale.
#pragma once

#include <string>

#include "GraphicsToBuffer.h"

// Fewest and most vertices a regular polygon of a shape event may have.
constexpr int kDrawGraphicMinEdgeCount = 2;
constexpr int kDrawGraphicMaxEdgeCount = 12;

// What a shape's own drawing starts from before its options are read: no colours, no fill,
// edge width 0, line width 1.0, corner radius 1.0, edge count 3.
GRAPHIC_STRUCT DrawGraphicBaseParameters(int kind);

// The parameter string of graphic, by its kind ("" for a kind outside 0-4).
std::string EncodeShapeParameters(const GRAPHIC_STRUCT& graphic);

// Reads the parameter string of a shape of the kind into graphic (its kind set, the fields the
// string does not hold as in DrawGraphicBaseParameters). False, graphic untouched, for a
// damaged string: another number of fields than the kind has, a field that is not wholly a
// number of its type (an integer, or a decimal without exponent), a width or radius that is
// negative or not finite, or an edge count outside 2-12. Colour fields are reduced to their low
// byte and any fill flag but 0 fills.
bool DecodeShapeParameters(int kind, const std::string& text, GRAPHIC_STRUCT* graphic);
