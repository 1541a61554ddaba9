// Family names to font files through fontconfig, with the fallback order of FontLookup.h.
#include "media/FontLookup.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace media {

namespace {

const char* const kFallbackFontSetting = "PELORIN_FALLBACK_FONT";
const char* const kDefaultFallbackFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};
const char* const kSecondChoiceFamily = "Arial";
const char* const kGenericSans = "sans-serif";

bool IsReadableRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

// Family names compare as fontconfig compares them: ignoring case and blanks.
bool SameFamilyName(const char* a, const char* b) {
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

// The configuration, read on first use, and the answers it gave.
class FontConfiguration {
public:
    static FontConfiguration& Shared() {
        static FontConfiguration shared;
        return shared;
    }

    std::string FamilyFile(const std::string& family) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto known = m_answers.find(family);
        if (known != m_answers.end()) return known->second;
        if (!m_config) m_config = FcInitLoadConfigAndFonts();
        const std::string file = m_config ? Lookup(family) : std::string();
        m_answers.emplace(family, file);
        return file;
    }

    void Reload() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_config) FcConfigDestroy(m_config);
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
            if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
            out.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
        const bool named = !out.empty() && SameFamilyName(out[0].c_str(), family.c_str());
        if (!named) out.clear();
        return out;
    }

    static bool HasFamily(FcPattern* match, const std::vector<std::string>& families) {
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            for (const std::string& f : families)
                if (SameFamilyName(reinterpret_cast<const char*>(name), f.c_str())) return true;
        }
        return false;
    }

    std::string Lookup(const std::string& family) {
        if (family.empty()) return std::string();
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return std::string();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        const std::vector<std::string> equals = EqualFamilies(pattern, family);
        const bool generic = equals.empty();

        std::string file;
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(m_config, pattern, &result);
        if (match) {
            FcChar8* path = nullptr;
            FcBool scalable = FcFalse;
            const bool usable = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
                                FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
            if (usable && (generic || HasFamily(match, equals))) file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return IsReadableRegularFile(file) ? file : std::string();
    }

    std::mutex m_mutex;
    FcConfig* m_config = nullptr;
    std::map<std::string, std::string> m_answers;
};

}  // namespace

std::string FindFamilyFontFile(const std::string& family) { return FontConfiguration::Shared().FamilyFile(family); }

std::string FallbackFontFile() {
    const char* setting = std::getenv(kFallbackFontSetting);
    if (setting && *setting) return setting;
    for (const char* path : kDefaultFallbackFonts)
        if (IsReadableRegularFile(path)) return path;
    const std::string matched = FindFamilyFontFile(kGenericSans);
    return matched.empty() ? kDefaultFallbackFonts[0] : matched;
}

std::string FontFileForFamily(const std::string& family) {
    std::string file = FindFamilyFontFile(family);
    if (file.empty()) file = FindFamilyFontFile(kSecondChoiceFamily);
    if (file.empty()) file = FallbackFontFile();
    return file;
}

void ReloadFontConfiguration() { FontConfiguration::Shared().Reload(); }

}  // namespace media
