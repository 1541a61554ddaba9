// Readers of the brush settings text: from a settings file on disk and from an entry of the
// password-protected brush package.
#pragma once

#include <cstddef>
#include <string>

#include <minizip/unzip.h>

class Brush;

// Limits of the text. Anything longer is ignored, never cut or overflowed.
constexpr size_t BRUSH_LINE_MAX = 1023;  // characters of one line
constexpr size_t BRUSH_PART_MAX = 499;   // the setting part, each mapping part, each point
constexpr size_t BRUSH_XTEXT_MAX = 49;   // the x text of a point
constexpr size_t BRUSH_KEY_MAX = 29;     // a setting or input key
// A brush text is small; a settings file or a package entry holding more is refused before
// anything of it is read.
constexpr unsigned long BRUSH_ENTRY_MAX = 256 * 1024;

// Status of the line functions.
enum {
    BRUSH_PARSE_NO_SPACE = -1,
    BRUSH_PARSE_UNKNOWN_KEY = -2,
    BRUSH_PARSE_BAD_POINTS = -3,
    BRUSH_PARSE_TOO_LONG = -4,
};

// Copies the next line of [text, end) into line (size lineSize) without its "\n" and a "\r"
// right before it. Returns the position after the "\n", or nullptr when no complete line is
// left (text after the last "\n" is not a line). *overlong is set when the line did not fit;
// line is then empty.
const char* GetNextLineData(const char* text, const char* end, char* line, size_t lineSize, bool* overlong);

// Skips leading spaces and separators, then copies the text up to the next separator into dest
// (size destSize). Returns the position after that separator, or nullptr when no separator
// follows (the rest was the last token). *overlong is set (and dest empty) when the token did
// not fit.
const char* MyStrToK(char* dest, size_t destSize, const char* text, char separator, bool* overlong);

// A number read from the start of text in the C locale: leading white space skipped, reading
// stops at the first character that cannot continue it; no number (or no finite one) gives 0.
float BrushTextToFloat(const char* text);

// Applies a setting part ("key value"); returns the setting index or a negative status.
int SetBaseValue(Brush* brush, const char* part);
// Applies a mapping part ("input x y, x y, ...") to a setting; 0 or a negative status. A part
// that is not a valid curve (2 to 8 points, each "x y", x never decreasing) changes nothing.
int SetInputPara(Brush* brush, int setting, const char* part);
// Stores one point ("(x y)") of a curve whose count is already set; 0 or a negative status.
int SetParaValue(Brush* brush, int setting, int input, int index, const char* point);
// Applies one line of a brush settings text.
void ApplyBrushSettingLine(Brush* brush, const char* line);
// Applies a whole text held in memory, as a package entry is read.
void ApplyBrushSettingText(Brush* brush, const char* text, size_t length);

// 0 when the file was read and applied; -1 when it is no regular file of at most BRUSH_ENTRY_MAX
// bytes, cannot be read, or changed while it was read.
int LoadBrushSetting(const char* path, Brush* brush);
// 0 when the entry was read, decrypted, checked and applied; non-zero otherwise, with the
// brush left as it was.
int LoadBrushSettingFromPackage(unzFile package, const char* entry, Brush* brush);

// The password the package is read with: $PELORIN_BRUSH_PASSWORD, else the first line of
// $XDG_CONFIG_HOME/pelorin/brush_password (~/.config when unset), else the build's value.
std::string BrushPackagePassword();
// Sets the password the package is read with (used when the package is opened).
void SetBrushPackagePassword(const std::string& password);
