// What the application says (SaidLine.h): texts from outside made sayable by the library's one
// rule, and lines of standard error whose own words are kept and whose quoted texts are said so.
#include "SaidLine.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kestrum/kestrum.h"

namespace said_line {

namespace {

// The characters that may stand between a conversion's '%' and its letter.
const char kFlagsAndSizes[] = "-+ #0123456789.*hlqjztL";

// Appends what printf makes of one conversion (from its '%' to its letter) and its argument:
// the text of a %s made sayable (a precision bounding what is quoted, before that), any other
// as printf writes it. A width or precision given as '*' takes its argument first.
void appendConversion(std::string& line, std::string conversion, va_list* arguments) {
    for (size_t star = conversion.find('*'); star != std::string::npos; star = conversion.find('*'))
        conversion.replace(star, 1, std::to_string(va_arg(*arguments, int)));
    const char letter = conversion.back();
    if (letter == 's') {
        const char* text = va_arg(*arguments, const char*);
        std::string_view quoted = text != nullptr ? std::string_view(text) : std::string_view("(null)");
        const size_t dot = conversion.find('.');
        if (dot != std::string::npos)
            quoted = quoted.substr(0, std::strtoul(conversion.c_str() + dot + 1, nullptr, 10));
        line += sayable(quoted);
        return;
    }
    const bool longLong = conversion.find("ll") != std::string::npos || conversion.find('q') != std::string::npos;
    const bool isLong = !longLong && conversion.find_first_of("ljzt") != std::string::npos;
    char formatted[512];
    int length = 0;
    if (letter == 'p') {
        length = std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, void*));
    } else if (std::strchr("fFeEgGaA", letter) != nullptr) {
        length = conversion.find('L') != std::string::npos
                     ? std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, long double))
                     : std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, double));
    } else if (longLong) {
        length = std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, long long));
    } else if (isLong) {
        length = std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, long));
    } else {
        length = std::snprintf(formatted, sizeof formatted, conversion.c_str(), va_arg(*arguments, int));
    }
    if (length > 0) line.append(formatted, std::min(size_t(length), sizeof formatted - 1));
}

}  // namespace

std::string sayable(std::string_view text, size_t mostBytes) {
    const int most = int(std::min<size_t>(mostBytes, INT_MAX - 1));
    const int length = int(std::min<size_t>(text.size(), INT_MAX));
    std::vector<char> said(size_t(most) + 1, '\0');
    const int written = KSSayableText(text.data(), length, most, said.data(), int(said.size()));
    return written > 0 ? std::string(said.data(), size_t(std::min(written, most))) : std::string();
}

std::string windowLine(std::string_view text) { return sayable(text, kWindowLineBytes); }

void sayLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line;
    for (const char* at = format; *at != '\0';) {
        if (*at != '%') {
            line += *at++;
            continue;
        }
        if (at[1] == '%') {
            line += '%';
            at += 2;
            continue;
        }
        const size_t length = 1 + std::strspn(at + 1, kFlagsAndSizes);
        if (at[length] == '\0') break;
        appendConversion(line, std::string(at, length + 1), &arguments);
        at += length + 1;
    }
    va_end(arguments);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
}

void sayNotice(std::string_view notice) { std::fprintf(stderr, "Pelorin: %.*s\n", int(notice.size()), notice.data()); }

}  // namespace said_line
