// Reading and clamping the numbers of the option panels' fields.
#include "DrawGraphicOptionFields.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// The number a text starts with: decimal digits with a fraction and an exponent, or a word.
const QRegularExpression& LeadingNumber() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?)((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|infinity|inf|nan)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& LeadingInteger() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    return pattern;
}

}  // namespace

double DrawGraphicFieldNumber(const QString& text) {
    const QRegularExpressionMatch match = LeadingNumber().match(text);
    if (!match.hasMatch()) return 0.0;
    const bool negative = match.captured(1) == QStringLiteral("-");
    const QString number = match.captured(2).toLower();
    double v = 0.0;
    if (number.startsWith(QStringLiteral("inf"))) {
        v = std::numeric_limits<double>::infinity();
    } else if (number != QStringLiteral("nan")) {
        // QLocale gives infinity for a number too large and 0 for one too small
        v = QLocale::c().toDouble(number);
    }
    if (std::isnan(v)) return 0.0;
    return negative ? -v : v;
}

int DrawGraphicFieldInteger(const QString& text) {
    const QRegularExpressionMatch match = LeadingInteger().match(text);
    if (!match.hasMatch()) return 0;
    const bool negative = match.captured(1) == QStringLiteral("-");
    long long v = 0;
    for (const QChar digit : match.captured(2)) {
        v = v * 10 + digit.digitValue();
        if (v > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -v : v);
}

double DrawGraphicClampFieldValue(double v, double min, double max) {
    if (std::isnan(v)) v = 0.0;
    return std::clamp(v, min, max);
}
