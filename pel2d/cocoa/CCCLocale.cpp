/*
 * Reads and prints numbers in the C locale through one locale object made on first use and then
 * kept. Reading hands it to the parser, while printing switches the calling thread's locale around
 * vsnprintf and then puts it back.
 */
#include "CCCLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

NS_CC_BEGIN

static locale_t cLocale() {
    static locale_t s_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return s_locale;
}

double cc_atof(const char* text) {
    locale_t loc = cLocale();
    if (loc == (locale_t)0) {
        return atof(text);
    }
    return strtod_l(text, NULL, loc);
}

int cc_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    locale_t loc = cLocale();
    locale_t previous = (locale_t)0;
    // Without that object no switch is made, so previous stays null and nothing is restored.
    if (loc != (locale_t)0) {
        previous = uselocale(loc);
    }
    int n = vsnprintf(buffer, size, format, args);
    if (previous != (locale_t)0) {
        uselocale(previous);
    }
    return n;
}

int cc_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = cc_vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

NS_CC_END
