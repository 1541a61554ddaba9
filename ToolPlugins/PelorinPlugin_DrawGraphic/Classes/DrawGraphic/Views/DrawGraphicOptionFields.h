// The numbers typed into the option panels' fields, read the way a text field's number value
// reads them: the number the text starts with (after white space, with an optional sign), in the
// C locale whatever the user's locale is, and 0 when the text starts with none. A field then
// clamps it to its slider's range.
#pragma once

#include <QString>

// A decimal number, "inf" or "infinity" (any case) read as infinite, one too large for a double as
// infinite, "nan" (or any not-a-number) as 0.
double DrawGraphicFieldNumber(const QString& text);
// A whole number: the digits the text starts with; a number beyond the int range is held at its
// end.
int DrawGraphicFieldInteger(const QString& text);
// v held within [min, max], not-a-number counting as 0.
double DrawGraphicClampFieldValue(double v, double min, double max);
