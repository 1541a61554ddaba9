// Font files for family names, through fontconfig: the one lookup behind the library's text
// layers and the engine's text images.
//
// The application names fonts by family ("Arial", "Helvetica"). Which installed face serves a
// family is the system's font configuration's choice: fontconfig answers with the family itself
// or with a face its configuration binds to the family as an equal (the metric-compatible
// Liberation Sans for "Arial", for instance). When a family has no such face the lookup falls
// back to "Arial" and, last, to the fallback font (DejaVu Sans unless PELORIN_FALLBACK_FONT
// names another file).
//
// Any thread; the configuration is read once and kept until ReloadFontConfiguration.
#ifndef PELORIN_MEDIA_FONTLOOKUP_H
#define PELORIN_MEDIA_FONTLOOKUP_H

#include <string>

namespace media {

// The file of a scalable, readable face (regular, upright where the family has one) of the
// family or of a face fontconfig binds to it as an equal; "" when only an unrelated substitute
// would answer. A generic name ("sans-serif", "serif", "monospace") answers with fontconfig's
// choice for it.
std::string FindFamilyFontFile(const std::string& family);

// The font to fall back on: the file PELORIN_FALLBACK_FONT names when it is set (whether or not
// it exists), else DejaVu Sans, else Liberation Sans, else fontconfig's "sans-serif".
std::string FallbackFontFile();

// The family's file, else the file for "Arial", else FallbackFontFile().
std::string FontFileForFamily(const std::string& family);

// A font as the application names it: a family ("Arial") or a PostScript name, the family
// followed by a hyphen and the style ("Arial-BoldMT", "Helvetica-BoldOblique"; a foundry's "MT" or
// "PS" after it is ignored). For a PostScript name the file of the family's face in that weight and
// slant (the nearest the family has), else that face of "Arial", else FallbackFontFile(); a name
// whose part after the hyphen is no style is a family name (FontFileForFamily).
std::string FontFileForName(const std::string& name);

// Drops the configuration and the answers given so far: the next lookup reads the system's
// configuration again (FONTCONFIG_FILE included), and sees fonts installed since.
void ReloadFontConfiguration();

}  // namespace media

#endif  // PELORIN_MEDIA_FONTLOOKUP_H
