// Family names to font files through fontconfig, with the fallback order of FontLookup.h.
#include "media/FontLookup.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <mutex>
#include <system_error>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace media {

namespace {

// Turns a family or PostScript name into the path of a font file. One shared FontConfiguration
// loads fontconfig's configuration at the first lookup and remembers its answers by family and
// style, under a single mutex. An empty string from it means that no acceptable face was found,
// and sends the FontFileFor functions on to their next choice. Reloading drops the configuration
// and the answers together.
const char* const kFallbackFontSetting = "PELORIN_FALLBACK_FONT";
// Tried in this order. The first is also what FallbackFontFile returns when nothing else is found.
const char* const kDefaultFallbackFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};
const char* const kSecondChoiceFamily = "Arial";
const char* const kGenericSans = "sans-serif";

// The error_code overload makes a path that cannot be examined answer false instead of throwing.
bool IsReadableRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

// Family names compare as fontconfig compares them: ignoring case and blanks.
bool SameFamilyName(const char* a, const char* b) {
    // Gives the next character that is not a blank, or 0 at the end without moving past it.
    // Trailing blanks are skipped too, so "DejaVu Sans " equals "dejavusans".
    auto next = [](const char*& p) {
        while (*p == ' ') ++p;
        return *p ? std::tolower(static_cast<unsigned char>(*p++)) : 0;
    };
    for (;;) {
        const int ca = next(a), cb = next(b);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// A face of a family: its fontconfig weight and slant.
struct FaceStyle {
    // These defaults also stand for whatever a PostScript style leaves out: "Italic" alone means
    // regular weight, "Bold" alone means upright.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// The style words of PostScript names, lower case, longest first where one contains another.
struct StyleWord {
    const char* word;
    int weight;  // -1: the word leaves the weight alone
    int slant;   // -1: the word leaves the slant alone
};
const StyleWord kStyleWords[] = {
    {"extrabold", FC_WEIGHT_EXTRABOLD, -1}, {"ultrabold", FC_WEIGHT_EXTRABOLD, -1},
    {"semibold", FC_WEIGHT_DEMIBOLD, -1},   {"demibold", FC_WEIGHT_DEMIBOLD, -1},
    {"bold", FC_WEIGHT_BOLD, -1},           {"black", FC_WEIGHT_BLACK, -1},
    {"heavy", FC_WEIGHT_HEAVY, -1},         {"extralight", FC_WEIGHT_EXTRALIGHT, -1},
    {"light", FC_WEIGHT_LIGHT, -1},         {"thin", FC_WEIGHT_THIN, -1},
    {"medium", FC_WEIGHT_MEDIUM, -1},       {"regular", FC_WEIGHT_REGULAR, -1},
    {"roman", -1, FC_SLANT_ROMAN},          {"italic", -1, FC_SLANT_ITALIC},
    {"oblique", -1, FC_SLANT_OBLIQUE},
};
// Foundry marks written after a PostScript family or style ("Arial-BoldMT", "TimesNewRomanPS-BoldMT").
const char* const kFoundrySuffixes[] = {"PSMT", "MT", "PS"};

// Takes off one mark at most, and never the whole text. The first match wins, so "PSMT" has to
// stand before "MT" in the list: otherwise "TimesNewRomanPSMT" would keep its "PS".
std::string WithoutFoundrySuffix(std::string text) {
    for (const char* suffix : kFoundrySuffixes) {
        const size_t n = std::char_traits<char>::length(suffix);
        if (text.size() > n && text.compare(text.size() - n, n, suffix) == 0) return text.substr(0, text.size() - n);
    }
    return text;
}

// "Arial-BoldMT" -> "Arial", bold upright. False when the name has no style part made of style
// words only (then it is a family name).
bool ParsePostScriptName(const std::string& name, std::string* family, FaceStyle* style) {
    // Splits at the first hyphen. "TimesNewRomanPS-BoldMT" gives "TimesNewRoman", which
    // SameFamilyName still takes for "Times New Roman".
    const size_t hyphen = name.find('-');
    if (hyphen == std::string::npos || hyphen == 0 || hyphen + 1 == name.size()) return false;
    std::string rest;
    // The suffix goes before the text is put in lower case, because the foundry marks are compared
    // in capitals.
    for (char c : WithoutFoundrySuffix(name.substr(hyphen + 1)))
        rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    FaceStyle parsed;
    // Each turn takes one style word off the front: "boldoblique" sets the weight to bold and
    // leaves "oblique", which sets the slant and leaves nothing.
    while (!rest.empty()) {
        bool matched = false;
        for (const StyleWord& w : kStyleWords) {
            const size_t n = std::char_traits<char>::length(w.word);
            if (rest.compare(0, n, w.word) != 0) continue;
            if (w.weight >= 0) parsed.weight = w.weight;
            if (w.slant >= 0) parsed.slant = w.slant;
            rest.erase(0, n);
            matched = true;
            break;
        }
        // One unknown word makes the whole name a family name; family and style have not been
        // written yet.
        if (!matched) return false;
    }
    *family = WithoutFoundrySuffix(name.substr(0, hyphen));
    *style = parsed;
    return true;
}

// The configuration, read on first use, and the answers it gave.
class FontConfiguration {
public:
    static FontConfiguration& Shared() {
        static FontConfiguration shared;
        return shared;
    }

    // The lock is held through loading and matching as well, so Reload cannot destroy the
    // configuration while a lookup uses it.
    std::string FamilyFile(const std::string& family, const FaceStyle& style = FaceStyle()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The line breaks keep the three parts of the key apart, so one family has a separate
        // answer for each weight and slant.
        const std::string key = family + '\n' + std::to_string(style.weight) + '\n' + std::to_string(style.slant);
        const auto known = m_answers.find(key);
        if (known != m_answers.end()) return known->second;
        // When loading fails the pointer stays null, and the next name without a stored answer
        // tries again.
        if (!m_config) m_config = FcInitLoadConfigAndFonts();
        const std::string file = m_config ? Lookup(family, style) : std::string();
        // Empty answers are stored too: a family that was not found stays so until Reload.
        m_answers.emplace(key, file);
        return file;
    }

    void Reload() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_config) FcConfigDestroy(m_config);
        // Null makes the next unanswered lookup load the configuration afresh. The answers go as
        // well, since they came from the old one.
        m_config = nullptr;
        m_answers.clear();
    }

private:
    FontConfiguration() = default;
    // Some of a configuration's blocks are referred to only from fontconfig's mapped cache
    // files: give them back at exit rather than leave them to look lost.
    ~FontConfiguration() { Reload(); }

    // The families the configuration treats as the name itself: the name and what it binds to
    // it strongly. Empty when the name itself did not survive substitution (a generic name).
    static std::vector<std::string> EqualFamilies(FcPattern* pattern, const std::string& family) {
        std::vector<std::string> out;
        FcPatternIter it;
        FcPatternIterStart(pattern, &it);
        if (!FcPatternFindIter(pattern, &it, FC_FAMILY)) return out;
        const int count = FcPatternIterValueCount(pattern, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern, &it, i, &value, &binding) != FcResultMatch) continue;
            // Weakly bound families are mere substitutes, and a face of one must not pass for the
            // family asked for.
            if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
            out.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
        // The name must come first among the strongly bound families; otherwise the list is
        // cleared and Lookup accepts any family.
        const bool named = !out.empty() && SameFamilyName(out[0].c_str(), family.c_str());
        if (!named) out.clear();
        return out;
    }

    static bool HasFamily(FcPattern* match, const std::vector<std::string>& families) {
        FcChar8* name = nullptr;
        // A face can carry several family names, for instance in several languages, so each is
        // compared until the index runs out.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            for (const std::string& f : families)
                if (SameFamilyName(reinterpret_cast<const char*>(name), f.c_str())) return true;
        }
        return false;
    }

    // Expects the mutex to be held and m_config to be loaded. Asks fontconfig for the best match,
    // then rejects it unless it is scalable, readable and of an acceptable family.
    std::string Lookup(const std::string& family, const FaceStyle& style) {
        if (family.empty()) return std::string();
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return std::string();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, style.weight);
        FcPatternAddInteger(pattern, FC_SLANT, style.slant);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Both substitutions have to precede FcFontMatch, and EqualFamilies needs the first one
        // done to see the families the configuration added.
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        const std::vector<std::string> equals = EqualFamilies(pattern, family);
        const bool generic = equals.empty();

        std::string file;
        FcResult result = FcResultNoMatch;
        // The nearest face, not an exact one: fontconfig may answer with an unrelated family or a
        // bitmap font, hence the checks below.
        FcPattern* match = FcFontMatch(m_config, pattern, &result);
        if (match) {
            FcChar8* path = nullptr;
            FcBool scalable = FcFalse;
            const bool usable = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
                                FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
            // Copies the path, which belongs to match and goes away with it.
            if (usable && (generic || HasFamily(match, equals))) file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        // Font caches can name a file that has since been removed or cannot be read.
        return IsReadableRegularFile(file) ? file : std::string();
    }

    // Guards both members below.
    std::mutex m_mutex;
    // Owned here; null before the first lookup and after Reload.
    FcConfig* m_config = nullptr;
    std::map<std::string, std::string> m_answers;
};

}  // namespace

std::string FindFamilyFontFile(const std::string& family) { return FontConfiguration::Shared().FamilyFile(family); }

std::string FallbackFontFile() {
    const char* setting = std::getenv(kFallbackFontSetting);
    // A variable set to nothing counts as not set.
    if (setting && *setting) return setting;
    for (const char* path : kDefaultFallbackFonts)
        if (IsReadableRegularFile(path)) return path;
    const std::string matched = FindFamilyFontFile(kGenericSans);
    // The last resort is a path already found unreadable, so that the answer is never empty.
    return matched.empty() ? kDefaultFallbackFonts[0] : matched;
}

// When the family is itself "Arial" and has no file, the second request is answered from the
// stored answers.
std::string FontFileForFamily(const std::string& family) {
    std::string file = FindFamilyFontFile(family);
    if (file.empty()) file = FindFamilyFontFile(kSecondChoiceFamily);
    if (file.empty()) file = FallbackFontFile();
    return file;
}

std::string FontFileForName(const std::string& name) {
    std::string family;
    FaceStyle style;
    if (!ParsePostScriptName(name, &family, &style)) return FontFileForFamily(name);
    std::string file = FontConfiguration::Shared().FamilyFile(family, style);
    // The style is kept for the second choice, so a missing bold family becomes bold Arial; only
    // the fallback font ignores it.
    if (file.empty()) file = FontConfiguration::Shared().FamilyFile(kSecondChoiceFamily, style);
    if (file.empty()) file = FallbackFontFile();
    return file;
}

void ReloadFontConfiguration() { FontConfiguration::Shared().Reload(); }

}  // namespace media
