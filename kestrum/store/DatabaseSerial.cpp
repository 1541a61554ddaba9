// Serial texts kept in event rows: a text layer's drawing format and a layer's filter list,
// and the queries with which a text layer finds its text, font and format.
//
// Both texts are runs of key=value tokens read strictly by position (keys are not compared).
// Numbers are written and read in the C locale whatever the user's locale is.
#include "kestrum/store/Database.h"

#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/common/ImageFilter.h"
#include "kestrum/common/Sayable.h"

#include <locale.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Switches the calling thread to the C locale for as long as it lives.
class CLocaleScope {
public:
    // The switch is per thread: uselocale changes the calling thread only, so other threads keep
    // the user's locale. The C locale object is created once, on first use, and shared from then
    // on. If it cannot be created, m_old stays zero and the thread's locale is left as it was.
    CLocaleScope() {
        static locale_t s_c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (s_c != static_cast<locale_t>(0)) m_old = uselocale(s_c);
    }
    // Puts back what the constructor replaced, so scopes may nest if they end in reverse order. A
    // zero m_old means that no switch took place.
    ~CLocaleScope() {
        if (m_old != static_cast<locale_t>(0)) uselocale(m_old);
    }
    // A copy would restore the same old locale a second time, possibly while another scope still
    // needs the C locale.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old = static_cast<locale_t>(0);
};

// Arguments go straight to snprintf, so each must match its conversion; strings are passed as char
// pointers. At most bufferSize - 1 characters are appended.
template <typename... Args>
void AppendF(std::string& out, size_t bufferSize, const char* format, Args... args) {
    std::vector<char> buffer(bufferSize);
    int n = std::snprintf(buffer.data(), buffer.size(), format, args...);
    // snprintf returns the length the whole text would have had, not what fitted. With a 2048 byte
    // buffer and n = 3000, 2047 characters are appended; a negative n (a formatting error) appends
    // nothing.
    if (n > 0) out.append(buffer.data(), std::min(static_cast<size_t>(n), bufferSize - 1));
}

// Splits at whitespace of any length, so the space the writers leave at the end of a text yields
// no extra token.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(token);
    return out;
}

// The value part of a token "key=value": what follows the first '=' after a key of at least
// one character; false when the token has no such form.
bool TokenValue(const std::string& token, std::string& value) {
    // Only the first '=' divides: "Name=a=b" gives "a=b", and "Name=" succeeds with an empty
    // value, while "=5" and "Name" fail.
    size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    value = token.substr(eq + 1);
    return true;
}

// The format skips the key without storing or counting it, so a result of 1 means the number
// itself was read: "Type=12" gives 12. On failure out keeps its value, which the decoders below
// rely on. The two readers that follow work alike.
bool ReadInt(const std::string& token, int& out) { return std::sscanf(token.c_str(), "%*[^=]=%d", &out) == 1; }
bool ReadUnsigned(const std::string& token, unsigned& out) {
    return std::sscanf(token.c_str(), "%*[^=]=%u", &out) == 1;
}
// The decimal point is the locale's, so callers hold a CLocaleScope while reading.
bool ReadFloat(const std::string& token, float& out) { return std::sscanf(token.c_str(), "%*[^=]=%f", &out) == 1; }

}  // namespace

// Writes 20 tokens in the order of the decoder's field table; the two must change together, since
// keys are not compared. A null format gives an empty text. Floats get six decimals, so a spacing
// of 1.5 becomes "Spacing=1.500000".
std::string CDatabase::SerialStringDrawingTextFormat(DRAWING_TEXT_FORMAT* f) {
    std::string out;
    if (f == nullptr) return out;
    CLocaleScope cLocale;
    AppendF(out, 4096, "FontColor=%u EdgeColor=%u TxtMode=%d Spacing=%f ", f->FontColor, f->EdgeColor, f->TxtMode,
            static_cast<double>(f->Spacing));
    AppendF(out, 4096, "BPx0=%f BPy0=%f BPx1=%f BPy1=%f BPx2=%f BPy2=%f BPx3=%f BPy3=%f ", static_cast<double>(f->BPx0),
            static_cast<double>(f->BPy0), static_cast<double>(f->BPx1), static_cast<double>(f->BPy1),
            static_cast<double>(f->BPx2), static_cast<double>(f->BPy2), static_cast<double>(f->BPx3),
            static_cast<double>(f->BPy3));
    AppendF(out, 4096, "bEdge=%d bEFilled=%d EScale=%f EWidth=%f ", f->bEdge, f->bEFilled,
            static_cast<double>(f->EScale), static_cast<double>(f->EWidth));
    AppendF(out, 4096, "Align=%d LineW=%d LineS=%f ", f->Align, f->LineW, static_cast<double>(f->LineS));
    AppendF(out, 4096, "TextStyleIndex=%d", f->TextStyleIndex);
    return out;
}

// Returns 0 in every case, a null f included, so the result does not tell whether anything was
// read.
int CDatabase::DecodeStringToDrawingTextFormat(std::string text, DRAWING_TEXT_FORMAT* f) {
    if (f == nullptr) return 0;
    CLocaleScope cLocale;
    std::vector<std::string> tokens = Tokens(text);
    enum Kind { U, I, F };
    struct Field {
        Kind kind;
        void* target;
    };
    // Token i goes to entry i. The targets are untyped pointers into *f, so the kind must agree
    // with the member's real type, or the casts below would write the wrong representation.
    const Field fields[20] = {
        {U, &f->FontColor}, {U, &f->EdgeColor}, {I, &f->TxtMode}, {F, &f->Spacing},  {F, &f->BPx0},
        {F, &f->BPy0},      {F, &f->BPx1},      {F, &f->BPy1},    {F, &f->BPx2},     {F, &f->BPy2},
        {F, &f->BPx3},      {F, &f->BPy3},      {I, &f->bEdge},   {I, &f->bEFilled}, {F, &f->EScale},
        {F, &f->EWidth},    {I, &f->Align},     {I, &f->LineW},   {F, &f->LineS},    {I, &f->TextStyleIndex},
    };
    // A field whose token is missing or does not parse keeps its value.
    for (size_t i = 0; i < 20 && i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        switch (fields[i].kind) {
        case U: {
            unsigned v;
            // Parsed into a local first, so that the member changes only after a successful read.
            if (ReadUnsigned(t, v)) *static_cast<uint32_t*>(fields[i].target) = v;
            break;
        }
        case I: {
            int v;
            if (ReadInt(t, v)) *static_cast<int32_t*>(fields[i].target) = v;
            break;
        }
        case F: {
            float v;
            if (ReadFloat(t, v)) *static_cast<float*>(fields[i].target) = v;
            break;
        }
        }
    }
    return 0;
}

// The count comes first, then four header tokens for each filter and two tokens for each
// parameter. One filter with two parameters thus takes 1 + 4 + 2 * 2 = 9 tokens, which the decoder
// steps through in the same order.
std::string CDatabase::SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& filters) {
    CLocaleScope cLocale;
    std::string out;
    AppendF(out, 2048, "FiltersCount=%d ", static_cast<int>(filters.size()));
    for (const _structAlgorithmItem& item : filters) {
        AppendF(out, 2048, "nAlgorithm=%d Name=%s Type=%d ParamsCount=%d ", item.nAlgorithm, item.Name.c_str(),
                item.nType, static_cast<int>(item.vectorParam.size()));
        for (const UNI_VARIABLE& p : item.vectorParam) {
            std::string param;
            AppendF(param, 2048, "ParaType=%d ", p.nType);
            switch (p.nType) {
            case VARIABLE_TYPE_INT:
                AppendF(param, 2048, "%s=%d ", p.szName, p.value.nValue);
                break;
            case VARIABLE_TYPE_FLOAT:
                AppendF(param, 2048, "%s=%f ", p.szName, static_cast<double>(p.value.fValue));
                break;
            case VARIABLE_TYPE_STRING:
            case VARIABLE_TYPE_TEXT: {
                // The stored array may be filled to its last byte without a terminator; the copy
                // is one byte longer so that %s always finds an end.
                char value[sizeof p.value.szValue + 1];
                std::memcpy(value, p.value.szValue, sizeof p.value.szValue);
                value[sizeof p.value.szValue] = '\0';
                AppendF(param, 2048, "%s=%s ", p.szName, value);
                break;
            }
            case VARIABLE_TYPE_RGBA:
            case VARIABLE_TYPE_RGB:
                AppendF(param, 2048, "%s=%u ", p.szName, p.value.uValue);
                break;
            default:
                // A kind without a value form repeats its type token, so that every parameter
                // still takes two tokens.
                AppendF(param, 2048, "ParaType=%d ", p.nType);
                break;
            }
            out += param;
        }
    }
    return out;
}

// Returns 0 and appends the filters to whatever out already holds, or returns -1 and leaves out
// untouched. Names, ids, parameter counts and types must agree with the filter table; a parameter
// value that cannot be read is no reason to reject.
int CDatabase::DecodeStringToAlgorithms(std::string text, std::vector<_structAlgorithmItem>& out) {
    CLocaleScope cLocale;
    const std::vector<std::string> tokens = Tokens(text);
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    size_t next = 0;
    // Says why the list was refused, with the text passed through Sayable, and gives the -1 that
    // the callers below return directly.
    auto reject = [&](const char* why) {
        m_saidOfDamage.Say("filter lists rejected", "kestrum: filter list rejected (%s): %s", why,
                           kestrum_common::Sayable(text, kestrum_common::kSaidNameBytes).c_str());
        return -1;
    };
    unsigned count = 0;
    // The size test comes first, so tokens is not indexed when the text is empty. A count of 0 is
    // a valid list.
    if (next >= tokens.size() || !ReadUnsigned(tokens[next++], count)) return reject("no count");

    // The list is taken whole or not at all: a layer must not run half a list.
    std::vector<_structAlgorithmItem> filters;
    for (unsigned f = 0; f < count; ++f) {
        // Covers the four header tokens read next. It also ends the loop when the count promises
        // more filters than the text holds.
        if (next + 4 > tokens.size()) return reject("too few tokens");
        _structAlgorithmItem item;
        int paramCount = -1;
        std::string name;
        if (!ReadInt(tokens[next], item.nAlgorithm) || !TokenValue(tokens[next + 1], name) ||
            !ReadInt(tokens[next + 2], item.nType) || !ReadInt(tokens[next + 3], paramCount))
            return reject("bad filter header");
        next += 4;
        item.Name = name.substr(0, 2047);
        int index = -1;
        int algorithm = table->GetAlgorithmFromName(item.Name, index);
        if (algorithm < 0 || index < 0) return reject("unknown filter");
        if (algorithm != item.nAlgorithm) return reject("filter name and id differ");
        // From here on paramCount equals the table's own number, so the loop below asks for no
        // parameter beyond it.
        if (paramCount != table->GetParamCount(index)) return reject("parameter count differs");
        for (int j = 0; j < paramCount; ++j) {
            UNI_VARIABLE p;
            // p starts as the table describes it, and the stored text replaces only its value.
            if (!table->GetParamInfo(index, j, p)) return reject("parameter missing");
            if (next + 2 > tokens.size()) return reject("too few tokens");
            int type = -1;
            if (!ReadInt(tokens[next], type) || type != p.nType) return reject("parameter type differs");
            const std::string& valueToken = tokens[next + 1];
            // Both tokens are used up before the value is looked at, so an unreadable value does
            // not shift the parameters after it.
            next += 2;
            switch (p.nType) {
            case VARIABLE_TYPE_INT:
                // The result is ignored on purpose of position: when nothing parses, p keeps the
                // value the table gave.
                ReadInt(valueToken, p.value.nValue);
                break;
            case VARIABLE_TYPE_RGBA:
            case VARIABLE_TYPE_RGB:
                ReadUnsigned(valueToken, p.value.uValue);
                break;
            case VARIABLE_TYPE_FLOAT:
                ReadFloat(valueToken, p.value.fValue);
                break;
            case VARIABLE_TYPE_STRING:
            case VARIABLE_TYPE_TEXT: {
                std::string value;
                // An empty or malformed value keeps the table's string.
                if (TokenValue(valueToken, value) && !value.empty()) {
                    // Clearing first removes the rest of a longer table string, and copying at
                    // most one byte less than the array leaves a terminating zero.
                    std::memset(p.value.szValue, 0, sizeof p.value.szValue);
                    std::memcpy(p.value.szValue, value.data(), std::min(value.size(), sizeof p.value.szValue - 1));
                }
                break;
            }
            default:
                break;  // the token is skipped and the table's value kept
            }
            item.vectorParam.push_back(p);
        }
        filters.push_back(std::move(item));
    }
    // The first change to out, made once every filter has passed.
    out.insert(out.end(), filters.begin(), filters.end());
    return 0;
}

// ---- text layer state from the log ---------------------------------------------------------

int CDatabase::TEXT_GetText(std::string& out, int layerID, int StrokeID) {
    myeventinfo ev;
    // A result of -2 is a failed read and 0 an event found; anything else is taken as no such
    // event, which gives an empty text and success. After a failure out is unchanged.
    int r = GetMaxEventFromClass(&ev, TextSetTextEvent::kClass, layerID, StrokeID);
    if (r == -2) {
        std::fprintf(stderr, "kestrum: cannot read the text of layer %d\n", layerID);
        return -1;
    }
    out = r == 0 ? DecodeEvent<TextSetTextEvent>(ev).newText : std::string();
    return 0;
}

int CDatabase::TEXT_GetFontInfo(std::string& font, int& size, int& encoding, int layerID, int StrokeID) {
    myeventinfo ev;
    int r = GetMaxEventFromClass(&ev, TextSetFontEvent::kClass, layerID, StrokeID);
    // The defaults are set before the result is tested, so the caller gets an empty font, size 72
    // and encoding 0 both when there is no event and when the read fails.
    font.clear();
    size = 72;
    encoding = 0;
    if (r == -2) {
        std::fprintf(stderr, "kestrum: cannot read the font of layer %d\n", layerID);
        return -1;
    }
    if (r == 0) {
        const auto e = DecodeFontOfNewTextLayer(ev);
        font = e.newPath;
        size = e.newSize;
        encoding = e.newEncoding;
    }
    return 0;
}

int CDatabase::TEXT_GetFormat(DRAWING_TEXT_FORMAT* out, int layerID, int StrokeID) {
    myeventinfo ev;
    int r = GetMaxEventFromClass(&ev, TextSetFormatEvent::kClass, layerID, StrokeID);
    if (r == -2) {
        std::fprintf(stderr, "kestrum: cannot read the text format of layer %d\n", layerID);
        return -1;
    }
    // Without an event out is not written, and fields the stored text lacks keep their values too,
    // so the caller should fill in its defaults beforehand.
    if (r == 0) DecodeStringToDrawingTextFormat(DecodeEvent<TextSetFormatEvent>(ev).newText, out);
    return 0;
}
