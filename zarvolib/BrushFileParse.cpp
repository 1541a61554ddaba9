/*
 * Turns brush definitions in text form into settings of a Brush, read from a plain file or from an
 * entry of a zip package. Both loaders end in ApplyBrushSettingText, which cuts the text into
 * lines; a line holds a base value and, after '|' separators, input curves of comma-separated
 * points. Unusable parts are skipped without an error, and a curve is checked whole before the
 * brush is touched. Package entries are read raw, then decrypted, unpacked and compared with their
 * CRC here, using a password kept for the whole process.
 */
#include "zarvolib/BrushFileParse.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <zlib.h>

#include "media/BoundedFile.h"
#include "zarvolib/brush.h"
#include "zarvolib/zipcrypt.h"

#if __has_include("zarvolib/brushpackage_config.h")
#include "zarvolib/brushpackage_config.h"
#endif
#ifndef PELORIN_BRUSH_PASSWORD_DEFAULT
// Used when neither the build nor the optional header above has defined it; BrushPackagePassword
// falls back on it last.
#define PELORIN_BRUSH_PASSWORD_DEFAULT ""
#endif

// ---- tables ------------------------------------------------------------------------------------

const BrushSettingInfo BrushSettingsParam[BRUSH_SETTINGS_COUNT] = {
    {"opaque", "opaque", false, 0.0f, 1.0f, 1.0f, "0 is transparent, 1 fully opaque"},
    {"opaque_multiply", "opaque multiply", false, 0.0f, 0.0f, 1.0f, "multiplies opaque; usually driven by pressure"},
    {"opaque_linearize", "opaque linearize", true, 0.0f, 0.9f, 2.0f, "corrects the build-up of overlapping dabs"},
    {"radius_logarithmic", "radius", false, -2.0f, 2.0f, 5.0f, "natural logarithm of the basic radius"},
    {"hardness", "hardness", false, 0.0f, 0.8f, 1.0f, "1 gives a hard edge, lower values a soft falloff"},
    {"dabs_per_basic_radius", "dabs per basic radius", true, 0.0f, 0.0f, 6.0f, "dabs per basic radius of movement"},
    {"dabs_per_actual_radius", "dabs per actual radius", true, 0.0f, 2.0f, 6.0f, "dabs per actual radius of movement"},
    {"dabs_per_second", "dabs per second", true, 0.0f, 0.0f, 80.0f, "dabs per second, even without movement"},
    {"radius_by_random", "radius by random", false, 0.0f, 0.0f, 1.5f, "random change of the radius per dab"},
    {"speed1_slowness", "fine speed filter", false, 0.0f, 0.04f, 0.2f, "time constant of the fine speed input"},
    {"speed2_slowness", "gross speed filter", false, 0.0f, 0.8f, 3.0f, "time constant of the gross speed input"},
    {"speed1_gamma", "fine speed gamma", true, -8.0f, 4.0f, 8.0f, "shape of the fine speed input at low speeds"},
    {"speed2_gamma", "gross speed gamma", true, -8.0f, 4.0f, 8.0f, "shape of the gross speed input at low speeds"},
    {"offset_by_random", "jitter", false, 0.0f, 0.0f, 2.0f, "random offset of each dab, in basic radii"},
    {"offset_by_speed", "offset by speed", false, -3.0f, 0.0f, 3.0f, "moves the dab along the direction of movement"},
    {"offset_by_speed_slowness", "offset by speed filter", false, 0.0f, 1.0f, 15.0f, "filter of the offset by speed"},
    {"slow_tracking", "slow position tracking", true, 0.0f, 0.0f, 10.0f, "lets the dabs lag behind the pointer"},
    {"slow_tracking_per_dab", "slow tracking per dab", false, 0.0f, 0.0f, 10.0f, "lag of each dab behind the last"},
    {"tracking_noise", "tracking noise", true, 0.0f, 0.0f, 12.0f, "random wobble of the followed position"},
    {"color_h", "color hue", true, 0.0f, 0.0f, 1.0f, "hue of the paint"},
    {"color_s", "color saturation", true, -0.5f, 0.0f, 1.5f, "saturation of the paint"},
    {"color_v", "color value", true, -0.5f, 0.0f, 1.5f, "value (brightness) of the paint"},
    {"change_color_h", "change color hue", false, -2.0f, 0.0f, 2.0f, "shifts the hue per dab"},
    {"change_color_l", "change color lightness (HSL)", false, -2.0f, 0.0f, 2.0f, "shifts the HSL lightness per dab"},
    {"change_color_hsl_s", "change color satur. (HSL)", false, -2.0f, 0.0f, 2.0f, "shifts the HSL saturation per dab"},
    {"change_color_v", "change color value (HSV)", false, -2.0f, 0.0f, 2.0f, "shifts the HSV value per dab"},
    {"change_color_hsv_s", "change color satur. (HSV)", false, -2.0f, 0.0f, 2.0f, "shifts the HSV saturation per dab"},
    {"smudge", "smudge", false, 0.0f, 0.0f, 1.0f, "mixes the canvas colour into the paint"},
    {"smudge_length", "smudge length", false, 0.0f, 0.5f, 1.0f, "how quickly the smudge colour follows the canvas"},
    {"eraser", "eraser", false, 0.0f, 0.0f, 1.0f, "1 erases instead of painting"},
    {"stroke_threshold", "stroke threshold", true, 0.0f, 0.0f, 0.5f, "pressure at which a stroke starts"},
    {"stroke_duration_logarithmic", "stroke duration", false, -1.0f, 4.0f, 7.0f,
     "distance over which the stroke input runs"},
    {"stroke_holdtime", "stroke hold time", false, 0.0f, 0.0f, 10.0f, "how long the stroke input stays at 1"},
    {"custom_input", "custom input", false, -5.0f, 0.0f, 5.0f, "value of the custom input"},
    {"custom_input_slowness", "custom input filter", false, 0.0f, 0.0f, 10.0f, "filter of the custom input"},
    {"elliptical_dab_ratio", "elliptical dab: ratio", false, 1.0f, 1.0f, 10.0f, "aspect ratio of the dab"},
    {"elliptical_dab_angle", "elliptical dab: angle", false, 0.0f, 90.0f, 180.0f, "angle of elliptical dabs, degrees"},
    {"direction_filter", "direction filter", false, 0.0f, 2.0f, 10.0f, "filter of the direction input"},
};

// FindInput returns a row's position, and that number goes straight to the Brush as the input. The
// rows must therefore keep the order of the Brush's own input numbers, or a curve would drive the
// wrong input. The same holds for the settings table above.
const BrushInputInfo InputParam[INPUT_COUNT] = {
    {"pressure", 0.0f, 0.0f, 0.4f, 1.0f, 1.0f, "Pressure", "pen pressure, 0 to 1"},
    {"speed1", -1e9f, 0.0f, 0.5f, 4.0f, 1e9f, "Fine speed", "how fast the pointer moves, lightly filtered"},
    {"speed2", -1e9f, 0.0f, 0.5f, 4.0f, 1e9f, "Gross speed", "how fast the pointer moves, strongly filtered"},
    {"random", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, "Random", "a new random value for every dab"},
    {"stroke", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, "Stroke", "progress along the stroke, 0 to 1"},
    {"direction", 0.0f, 0.0f, 0.0f, 180.0f, 180.0f, "Direction", "direction of movement, 0 to 180 degrees"},
    {"custom", -1e9f, -2.0f, 0.0f, 2.0f, 1e9f, "Custom", "the filtered custom input setting"},
};

// ---- line functions ----------------------------------------------------------------------------

namespace {

// The key is not null-terminated, since it is followed by its value, so the length is compared
// first. Without that, "opaque" would also match the start of "opaque_multiply". Case is ignored.
int FindSetting(const char* key, size_t len) {
    if (len == 0 || len > BRUSH_KEY_MAX) return -1;
    for (int i = 0; i < BRUSH_SETTINGS_COUNT; i++) {
        const char* name = BrushSettingsParam[i].cname;
        if (strlen(name) == len && strncasecmp(name, key, len) == 0) return i;
    }
    return -1;
}

int FindInput(const char* key, size_t len) {
    if (len == 0 || len > BRUSH_KEY_MAX) return -1;
    for (int i = 0; i < INPUT_COUNT; i++) {
        const char* name = InputParam[i].cname;
        if (strlen(name) == len && strncasecmp(name, key, len) == 0) return i;
    }
    return -1;
}

// One point text split into its two numbers.
int ParsePoint(const char* text, float* x, float* y) {
    while (*text == ' ' || *text == '(') text++;
    size_t len = strlen(text);
    // Cuts at the last closing bracket, so whatever follows it is ignored. For "(0.5 0.25)" the
    // opening bracket has been skipped, 8 characters remain, x takes 3 and y the 4 after the
    // space.
    const char* close = static_cast<const char*>(memrchr(text, ')', len));
    if (close) len = static_cast<size_t>(close - text);
    // This bound is what keeps y inside its buffer below: y is always shorter than the whole point
    // text. x has a smaller buffer and its own check.
    if (len > BRUSH_PART_MAX) return BRUSH_PARSE_TOO_LONG;
    const char* space = static_cast<const char*>(memchr(text, ' ', len));
    if (!space) return BRUSH_PARSE_NO_SPACE;
    size_t xlen = static_cast<size_t>(space - text);
    if (xlen > BRUSH_XTEXT_MAX) return BRUSH_PARSE_TOO_LONG;
    char xtext[BRUSH_XTEXT_MAX + 1];
    memcpy(xtext, text, xlen);
    xtext[xlen] = '\0';
    char ytext[BRUSH_PART_MAX + 1];
    size_t ylen = len - xlen - 1;
    memcpy(ytext, space + 1, ylen);
    ytext[ylen] = '\0';
    *x = BrushTextToFloat(xtext);
    *y = BrushTextToFloat(ytext);
    return 0;
}

}  // namespace

// std::from_chars does not depend on the locale, so "0.5" reads the same where the decimal sign is
// a comma, but it accepts neither leading white space nor a plus sign; both are skipped by hand.
// Text after the number is ignored, and text with no number gives 0.
float BrushTextToFloat(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') text++;
    // The plus is left in place before a minus, so "+-5" fails to parse and gives 0 instead of -5.
    if (*text == '+' && text[1] != '-') text++;
    float value = 0.0f;
    const char* end = text + strlen(text);
    auto res = std::from_chars(text, end, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Keep the sign and magnitude class of a number that does not fit a float.
        double d = 0.0;
        auto res2 = std::from_chars(text, end, d, std::chars_format::general);
        if (res2.ec == std::errc())
            value = static_cast<float>(d);
        else
            value = 0.0f;
    } else if (res.ec != std::errc()) {
        return 0.0f;
    }
    // "inf" and "nan" are accepted by from_chars as numbers. They become 0 here, so no setting or
    // curve point receives a value that is not finite.
    if (!std::isfinite(value)) return 0.0f;
    return value;
}

// Copies one line without its line end and returns the start of the next. A null return means that
// no line was delivered, so text after the last newline is not reported. A line that does not fit
// leaves the buffer empty and sets overlong, but the position still moves on, so the caller can
// skip it and continue.
const char* GetNextLineData(const char* text, const char* end, char* line, size_t lineSize, bool* overlong) {
    *overlong = false;
    if (lineSize) line[0] = '\0';
    if (!text || text >= end) return nullptr;
    const char* nl = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
    if (!nl) return nullptr;
    size_t len = static_cast<size_t>(nl - text);
    // Drops the carriage return of a CR LF line end, which would otherwise stay attached to the
    // last value.
    if (len > 0 && text[len - 1] == '\r') len--;
    if (len + 1 > lineSize) {
        *overlong = true;
    } else {
        memcpy(line, text, len);
        line[len] = '\0';
    }
    return nl + 1;
}

// Unlike strtok it leaves the text unchanged and keeps no state. A null return means that the
// token just delivered was the last, so callers must use dest before testing the result. Runs of
// separators before a token are skipped, so "a,,b" gives two tokens, not three. An overlong token
// comes back empty with the flag set, and the position still advances.
const char* MyStrToK(char* dest, size_t destSize, const char* text, char separator, bool* overlong) {
    *overlong = false;
    if (destSize) dest[0] = '\0';
    if (!text) return nullptr;
    while (*text == ' ' || *text == separator) text++;
    const char* sep = strchr(text, separator);
    size_t len = sep ? static_cast<size_t>(sep - text) : strlen(text);
    if (len + 1 > destSize) {
        *overlong = true;
    } else {
        memcpy(dest, text, len);
        dest[len] = '\0';
    }
    return sep ? sep + 1 : nullptr;
}

// Returns the setting's index on success, which the line parser needs for the curves that follow.
// Index 0 is a valid setting, so the error codes have to stay negative for the caller's test to
// work.
int SetBaseValue(Brush* brush, const char* part) {
    const char* space = strchr(part, ' ');
    if (!space) return BRUSH_PARSE_NO_SPACE;
    int setting = FindSetting(part, static_cast<size_t>(space - part));
    if (setting < 0) return BRUSH_PARSE_UNKNOWN_KEY;
    brush->set_base_value(setting, BrushTextToFloat(space + 1));
    return setting;
}

// Takes one curve, such as "pressure (0 0),(1 0.5)": the input's name, then its points. The single
// comma gives n = 2, and the points (0, 0) and (1, 0.5) replace the setting's curve for pressure.
int SetInputPara(Brush* brush, int setting, const char* part) {
    if (setting < 0 || setting >= BRUSH_SETTINGS_COUNT) return BRUSH_PARSE_UNKNOWN_KEY;
    while (*part == ' ') part++;
    const char* space = strchr(part, ' ');
    if (!space) return BRUSH_PARSE_NO_SPACE;
    int input = FindInput(part, static_cast<size_t>(space - part));
    if (input < 0) return BRUSH_PARSE_UNKNOWN_KEY;
    const char* rest = space + 1;

    int n = 1;
    for (const char* p = rest; *p; p++)
        if (*p == ',') n++;
    // A curve needs at least two points, and the upper limit is the size of the arrays below.
    if (n < 2 || n > MAPPING_MAX_POINTS) return BRUSH_PARSE_BAD_POINTS;

    // Read and check every point first, so that a broken curve leaves the old one in place.
    float xs[MAPPING_MAX_POINTS], ys[MAPPING_MAX_POINTS];
    char token[BRUSH_PART_MAX + 1];
    const char* next = rest;
    int count = 0;
    while (next && count < MAPPING_MAX_POINTS) {
        bool overlong = false;
        next = MyStrToK(token, sizeof(token), next, ',', &overlong);
        if (overlong) return BRUSH_PARSE_TOO_LONG;
        // Happens after a trailing comma: there is no further point, although the comma was
        // counted.
        if (token[0] == '\0' && !next) break;
        int res = ParsePoint(token, &xs[count], &ys[count]);
        if (res != 0) return res;
        // x may repeat but must not go back: 0, 0.5, 0.5, 1 is accepted, while 0, 0.6, 0.5 is
        // refused.
        if (count > 0 && xs[count] < xs[count - 1]) return BRUSH_PARSE_BAD_POINTS;
        count++;
    }
    // Compares the points read with the commas counted. In "(0 0),,(1 1)" n is 3 but only two
    // points are found, so a curve with an empty place is refused rather than closed up.
    if (count != n) return BRUSH_PARSE_BAD_POINTS;

    brush->set_mapping_n(setting, input, n);
    for (int k = 0; k < n; k++) brush->set_mapping_point(setting, input, k, xs[k], ys[k]);
    return 0;
}

// Changes one point of a curve and leaves its number of points alone. Setting, input and index are
// not checked here; a refusal by the brush comes back as BRUSH_PARSE_BAD_POINTS.
int SetParaValue(Brush* brush, int setting, int input, int index, const char* point) {
    float x, y;
    int res = ParsePoint(point, &x, &y);
    if (res != 0) return res;
    if (!brush->set_mapping_point(setting, input, index, x, y)) return BRUSH_PARSE_BAD_POINTS;
    return 0;
}

// Handles "opaque 0.8|pressure (0 0),(1 1)" as a base value followed by one curve for each further
// part. Errors are not reported: a faulty curve is passed over, and the base value and the other
// curves still take effect.
void ApplyBrushSettingLine(Brush* brush, const char* line) {
    if (strlen(line) > BRUSH_LINE_MAX) return;
    if (!strchr(line, '|')) {
        if (strlen(line) <= BRUSH_PART_MAX) SetBaseValue(brush, line);
        return;
    }
    char token[BRUSH_PART_MAX + 1];
    bool overlong = false;
    const char* next = MyStrToK(token, sizeof(token), line, '|', &overlong);
    if (overlong) return;
    int setting = SetBaseValue(brush, token);
    // Without a known setting the curves have nothing to belong to, so the rest of the line is
    // dropped.
    if (setting < 0) return;
    while (next) {
        next = MyStrToK(token, sizeof(token), next, '|', &overlong);
        // The token is unusable, but next already points past it; if it was the last one, next is
        // null and the loop ends.
        if (overlong) continue;
        SetInputPara(brush, setting, token);
    }
}

void ApplyBrushSettingText(Brush* brush, const char* text, size_t length) {
    char line[BRUSH_LINE_MAX + 1];
    const char* end = text + length;
    const char* pos = text;
    while (pos) {
        bool overlong = false;
        pos = GetNextLineData(pos, end, line, sizeof(line), &overlong);
        if (!pos) break;
        // Skips empty lines and lines of a single character, too short to hold a key, a space and
        // a value.
        if (overlong || strlen(line) <= 1) continue;
        ApplyBrushSettingLine(brush, line);
    }
}

// Returns -1 when the file cannot be taken in and 0 once it has been read, even if none of its
// lines could be applied.
int LoadBrushSetting(const char* path, Brush* brush) {
    if (!path || !brush) return -1;
    // A file handed in: never a FIFO or a device, and one larger than any brush text is refused
    // unread.
    media::BoundedFile file = media::readWholeFile(path, BRUSH_ENTRY_MAX);
    if (!file.ok()) return -1;
    // The last line of a file is one without its line end.
    if (!file.bytes.empty() && file.bytes.back() != '\n') file.bytes += '\n';
    ApplyBrushSettingText(brush, file.bytes.data(), file.bytes.size());
    return 0;
}

// ---- package -----------------------------------------------------------------------------------

namespace {

// The lookup runs once, on first use, and its result is kept; later changes to the environment or
// the configuration file are not seen.
std::string& PasswordStore() {
    static std::string password = BrushPackagePassword();
    return password;
}

// Inflates raw deflate data into out, which has room for outLen + 1 bytes.
bool Inflate(const unsigned char* in, size_t inLen, unsigned char* out, size_t outLen) {
    z_stream zs{};
    // The negative window size tells zlib to expect bare deflate data, as zip entries hold it,
    // without a zlib header and checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    zs.next_in = const_cast<unsigned char*>(in);
    zs.avail_in = static_cast<uInt>(inLen);
    zs.next_out = out;
    // One byte more than expected, so that data longer than its stated size is noticed.
    zs.avail_out = static_cast<uInt>(outLen + 1);
    int res = inflate(&zs, Z_FINISH);
    // Both conditions are needed. Data cut short never reaches the end of the stream, and data
    // that unpacks to 101 bytes where 100 were stated fills the spare byte and fails on the total.
    bool ok = res == Z_STREAM_END && zs.total_out == outLen;
    inflateEnd(&zs);
    return ok;
}

}  // namespace

// Looks in the environment first, then in the first line of a file in the user's configuration
// folder, then takes the built-in default; an empty value counts as missing at each of the first
// two. It searches afresh on every call and does not know what SetBrushPackagePassword has stored.
std::string BrushPackagePassword() {
    if (const char* env = getenv("PELORIN_BRUSH_PASSWORD"); env && *env) return env;
    std::string dir;
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = xdg;
    else if (const char* home = getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    if (!dir.empty()) {
        std::string path = dir + "/pelorin/brush_password";
        if (FILE* f = fopen(path.c_str(), "r")) {
            char buf[256];
            std::string value;
            if (fgets(buf, sizeof(buf), f)) {
                // Only the line end is removed, so spaces after the password count as part of it.
                // The buffer takes at most 255 characters of the line.
                value = buf;
                while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
            }
            fclose(f);
            if (!value.empty()) return value;
        }
    }
    return PELORIN_BRUSH_PASSWORD_DEFAULT;
}

// Replaces the stored password for all later package reads.
void SetBrushPackagePassword(const std::string& password) { PasswordStore() = password; }

// The brush is changed only after every check has passed, so a failure leaves it as it was. The
// codes tell the stages apart: -2 entry not found, -3 unsuitable header data, -4 not opened, -5
// short read, -6 password check, -7 wrong size, failed unpacking or wrong CRC.
int LoadBrushSettingFromPackage(unzFile package, const char* entry, Brush* brush) {
    if (!package || !entry || !brush) return -1;
    if (unzLocateFile(package, entry, 1) != UNZ_OK) return -2;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(package, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return -3;
    const bool encrypted = (info.flag & 1u) != 0;
    // The compressed size of an encrypted entry includes the encryption header, so it is allowed
    // for in the limits and taken off after decryption.
    const size_t headerSize = encrypted ? ZIPCRYPT_HEADER_SIZE : 0;
    // Limits the sizes before any memory is reserved from them. Deflate can make data slightly
    // larger than the original, hence the margin of 64. An encrypted entry shorter than its header
    // is refused, because the header's last byte is read below and its length is subtracted.
    if (info.uncompressed_size > BRUSH_ENTRY_MAX || info.compressed_size > BRUSH_ENTRY_MAX + headerSize + 64 ||
        info.compressed_size < headerSize)
        return -3;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return -3;

    int method = 0, level = 0;
    // The final 1 asks for raw access, so minizip hands over the stored bytes as they are, and
    // decryption and unpacking are left to the code below.
    if (unzOpenCurrentFile2(package, &method, &level, 1) != UNZ_OK) return -4;
    // The extra byte keeps the buffer from being empty when the entry has no data.
    std::vector<unsigned char> raw(static_cast<size_t>(info.compressed_size) + 1);
    size_t got = 0;
    while (got < info.compressed_size) {
        int n = unzReadCurrentFile(package, raw.data() + got, static_cast<unsigned>(info.compressed_size - got));
        // Covers both an early end and a read error; either way the entry comes up short and is
        // refused after it has been closed.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    unzCloseCurrentFile(package);
    if (got != info.compressed_size) return -5;

    unsigned char* data = raw.data();
    size_t dataLen = got;
    if (encrypted) {
        const std::string& password = PasswordStore();
        ZipCryptKeys keys(password.data(), password.size());
        // The key state advances with each byte, so decryption has to start at the header and go
        // through the bytes in order, even though the header itself is then thrown away.
        for (size_t i = 0; i < dataLen; i++) data[i] = keys.decrypt(data[i]);
        // The last header byte repeats the high byte of the CRC (or of the time when the sizes
        // follow the data): a wrong password shows here, or at the latest in the CRC below.
        unsigned char check = (info.flag & 8u) ? static_cast<unsigned char>((info.dosDate >> 8) & 0xffu)
                                               : static_cast<unsigned char>((info.crc >> 24) & 0xffu);
        // With a CRC of 0xA1B2C3D4 the byte expected here is 0xA1. A single byte matches by chance
        // about once in 256 wrong passwords, which is why the CRC of the unpacked text is still
        // needed.
        if (data[ZIPCRYPT_HEADER_SIZE - 1] != check) return -6;
        data += ZIPCRYPT_HEADER_SIZE;
        dataLen -= ZIPCRYPT_HEADER_SIZE;
    }

    const size_t size = static_cast<size_t>(info.uncompressed_size);
    // Inflate needs room for one byte beyond the stated size.
    std::vector<char> text(size + 10, '\0');
    if (info.compression_method == 0) {
        // A stored entry is copied as it is, so its length without the header must equal the
        // stated size; otherwise the copy would read past the data or leave part of it out.
        if (dataLen != size) return -7;
        memcpy(text.data(), data, size);
    } else if (!Inflate(data, dataLen, reinterpret_cast<unsigned char*>(text.data()), size)) {
        return -7;
    }
    // Taken over the unpacked text without the spare bytes, since the CRC in a zip entry describes
    // the original content.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(size));
    if (crc != info.crc) return -7;

    ApplyBrushSettingText(brush, text.data(), size);
    return 0;
}
