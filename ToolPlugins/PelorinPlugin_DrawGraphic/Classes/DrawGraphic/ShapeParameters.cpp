// The shape parameter string's one writer and one reader. std::to_chars and std::from_chars
// never consult the locale, so a document written under a decimal-comma locale reads back
// anywhere.
#include "ShapeParameters.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr char kSeparator = '#';
// Fields before the kind's own one: two colours of four bytes, the fill flag, the edge width.
constexpr size_t kCommonFields = 10;

// Rectangle and ellipse strings hold 10 fields, the other kinds 11. This answer has to agree with
// the switches in EncodeShapeParameters and DecodeShapeParameters: a kind that writes an own field
// but is not named here would fail the count check on reading.
bool HasOwnField(int kind) {
    return kind == GRAPHIC_LINE || kind == GRAPHIC_ROUND_RECTANGLE || kind == GRAPHIC_REGULAR_POLYGON;
}

// Tests the two ends only, so it relies on the kinds being consecutive, 0 to 4, with the line
// first and the regular polygon last.
bool KnownKind(int kind) { return kind >= GRAPHIC_LINE && kind <= GRAPHIC_REGULAR_POLYGON; }

void AppendInt(std::string& out, int v) {
    // The longest 32-bit int, "-2147483648", takes 11 characters, so the conversion fits and its
    // error code needs no check.
    char text[16];
    const auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

// As printf's "%f" writes a float: six decimals.
void AppendFloat(std::string& out, float v) {
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that is 47 characters, within the 64.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, double(v), std::chars_format::fixed, 6);
    if (r.ec == std::errc()) out.append(text, r.ptr);
}

void AppendColor(std::string& out, const GRAPHIC_COLOR& c) {
    // The byte goes to AppendInt as an int and so is written as a number, not as a character. A
    // separator follows each of the four, so the next field can be appended directly.
    for (unsigned char b : {c.byteRed, c.byteGreen, c.byteBlue, c.byteAlpha}) {
        AppendInt(out, b);
        out += kSeparator;
    }
}

// Empty fields are kept: "1##2" gives "1", "" and "2", and an empty text gives one empty field.
// The caller's count check therefore sees a doubled or trailing separator.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kSeparator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool ReadInt(const std::string& field, int* out) {
    const char* end = field.data() + field.size();
    const auto r = std::from_chars(field.data(), end, *out);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12px". A value beyond int sets the error code.
    return !field.empty() && r.ec == std::errc() && r.ptr == end;
}

// A finite number of at least 0.
bool ReadSize(const std::string& field, float* out) {
    const char* end = field.data() + field.size();
    float v = 0.0f;
    const auto r = std::from_chars(field.data(), end, v, std::chars_format::fixed);
    // In the fixed format "1e3" stops at the "e" and fails the end check, while "inf" and "nan" do
    // parse and are caught by isfinite.
    if (field.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < 0.0f) return false;
    *out = v;
    return true;
}

// Four integers, each reduced to its low byte.
bool ReadColor(const std::vector<std::string>& fields, size_t first, GRAPHIC_COLOR* out) {
    // Out-of-range values wrap instead of failing: 300 becomes 44 and -1 becomes 255.
    int v[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadInt(fields[first + size_t(i)], &v[i])) return false;
    *out = GRAPHIC_COLOR{(unsigned char)v[0], (unsigned char)v[1], (unsigned char)v[2], (unsigned char)v[3]};
    return true;
}

}  // namespace

GRAPHIC_STRUCT DrawGraphicBaseParameters(int kind) {
    GRAPHIC_STRUCT g{};
    g.kind = kind;
    g.fLineWidth = 1.0f;
    g.fCornerRadius = 1.0f;
    g.nEdgeCount = 3;
    return g;
}

std::string EncodeShapeParameters(const GRAPHIC_STRUCT& graphic) {
    if (!KnownKind(graphic.kind)) return std::string();
    std::string out;
    // A line with an opaque red edge, an all-zero fill colour, no fill, edge width 2 and line
    // width 3 gives "255#0#0#255#0#0#0#0#0#2.000000#3.000000".
    AppendColor(out, graphic.edgeColor);
    AppendColor(out, graphic.fillColor);
    AppendInt(out, graphic.bFill ? 1 : 0);
    out += kSeparator;
    AppendFloat(out, graphic.fEdgeWidth);
    switch (graphic.kind) {
    case GRAPHIC_LINE:
        // The separator goes before the own field, not after it: a trailing one would read back as
        // an additional empty field.
        out += kSeparator;
        AppendFloat(out, graphic.fLineWidth);
        break;
    case GRAPHIC_ROUND_RECTANGLE:
        out += kSeparator;
        AppendFloat(out, graphic.fCornerRadius);
        break;
    case GRAPHIC_REGULAR_POLYGON:
        out += kSeparator;
        AppendInt(out, graphic.nEdgeCount);
        break;
    default:
        break;
    }
    return out;
}

bool DecodeShapeParameters(int kind, const std::string& text, GRAPHIC_STRUCT* graphic) {
    if (!KnownKind(kind) || graphic == nullptr) return false;
    const std::vector<std::string> fields = Split(text);
    // The count is settled before any field is read, because the reads below index fields 0 to 10
    // without a bounds check.
    if (fields.size() != kCommonFields + (HasOwnField(kind) ? 1 : 0)) return false;

    // Parsing fills this local copy, which reaches the caller only after the last check; that is
    // how a damaged string leaves graphic untouched.
    GRAPHIC_STRUCT g = DrawGraphicBaseParameters(kind);
    int fill = 0;
    if (!ReadColor(fields, 0, &g.edgeColor) || !ReadColor(fields, 4, &g.fillColor) || !ReadInt(fields[8], &fill) ||
        !ReadSize(fields[9], &g.fEdgeWidth))
        return false;
    g.bFill = fill != 0;
    switch (kind) {
    case GRAPHIC_LINE:
        if (!ReadSize(fields[10], &g.fLineWidth)) return false;
        break;
    case GRAPHIC_ROUND_RECTANGLE:
        if (!ReadSize(fields[10], &g.fCornerRadius)) return false;
        break;
    case GRAPHIC_REGULAR_POLYGON:
        if (!ReadInt(fields[10], &g.nEdgeCount) || g.nEdgeCount < kDrawGraphicMinEdgeCount ||
            g.nEdgeCount > kDrawGraphicMaxEdgeCount)
            return false;
        break;
    default:
        break;
    }
    *graphic = g;
    return true;
}
