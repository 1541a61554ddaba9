// Font set-ups that do not depend on what the machine has installed: a private fontconfig
// configuration that holds only the fonts a test names (copied from the ones scripts/deps
// installs), with or without the rule that makes Liberation Sans the equal of "Arial".
//
// Header only: the tests that include it link the media module (through libkestrum or pel2d).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "TempDir.h"
#include "media/FontLookup.h"

namespace pelorin_test {

// Font files scripts/deps installs.
inline const char* DejaVuSansFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
inline const char* DejaVuSansMonoFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"; }
inline const char* LiberationSansFile() { return "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"; }

// While it lives, fontconfig sees only the given font files (copied into a private folder) and,
// when arialIsLiberation is set, the one rule that binds Liberation Sans to "Arial".
class PrivateFontConfiguration {
public:
    PrivateFontConfiguration(const std::vector<std::string>& fonts, bool arialIsLiberation)
        : setting_("FONTCONFIG_FILE", nullptr) {
        namespace fs = std::filesystem;
        fs::create_directories(dir_.file("fonts"));
        for (const std::string& font : fonts) {
            const fs::path copy = fs::path(dir_.file("fonts")) / fs::path(font).filename();
            fs::copy_file(font, copy);
            files_.push_back(copy.string());
        }
        std::ofstream conf(dir_.file("fonts.conf"));
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << dir_.file("fonts") << "</dir>\n"
             << "  <cachedir>" << dir_.file("cache") << "</cachedir>\n";
        if (arialIsLiberation)
            conf << "  <alias binding=\"same\"><family>Arial</family>"
                    "<accept><family>Liberation Sans</family></accept></alias>\n";
        conf << "</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", dir_.file("fonts.conf").c_str(), 1);
        media::ReloadFontConfiguration();
    }
    // The configuration is read again at the next lookup, after the setting is restored.
    ~PrivateFontConfiguration() { media::ReloadFontConfiguration(); }
    PrivateFontConfiguration(const PrivateFontConfiguration&) = delete;
    PrivateFontConfiguration& operator=(const PrivateFontConfiguration&) = delete;

    // The private copy of the i-th font given.
    const std::string& file(size_t i) const { return files_[i]; }

private:
    TempDir dir_;
    EnvSetting setting_;
    std::vector<std::string> files_;
};

}  // namespace pelorin_test
