#ifndef PEL2D_CCBMFONTCONFIGURATION_H
#define PEL2D_CCBMFONTCONFIGURATION_H

#include <set>
#include <string>

#include <uthash.h>

#include "CCGeometry.h"
#include "CCObject.h"

// Bitmap-font description files (the text ".fnt" format) parsed into a configuration that
// bitmap-font labels share: glyph records by character code, kerning amounts by character pair,
// the line height, the padding, the page image and the set of defined characters. One
// configuration per file name lives in a process-wide cache (FNTConfigLoadFile).
//
// A description file is outside input: a line that lacks a value the parser reads, or whose
// values do not scan or lie out of range, is skipped; a glyph or pair defined twice keeps its
// last definition; a page name that leaves the description's folder is ignored.
//
// Main thread only; nothing is locked.

NS_CC_BEGIN

/// The picture and metrics of one glyph, in pixels of the page image.
typedef struct _BMFontDef {
    unsigned int charID;  ///< character code, a UTF-16 unit
    CCRect rect;          ///< the glyph's picture in the page image
    short xOffset;        ///< from the pen position to the picture's left
    short yOffset;        ///< from the line's top to the picture's top
    short xAdvance;       ///< how far the pen moves after the glyph

    _BMFontDef() : charID(0), rect(0, 0, 0, 0), xOffset(0), yOffset(0), xAdvance(0) {}
} ccBMFontDef;

/// Padding around the glyph pictures, in pixels.
typedef struct _BMFontPadding {
    int left;
    int top;
    int right;
    int bottom;
} ccBMFontPadding;

/// An entry of the glyph table, keyed by character code.
typedef struct _FontDefHashElement {
    unsigned int key;
    ccBMFontDef fontDef;
    UT_hash_handle hh;
} tCCFontDefHashElement;

/// An entry of the kerning table, keyed by (first << 16) | (second & 0xFFFF).
typedef struct _KerningHashElement {
    int key;
    int amount;
    UT_hash_handle hh;
} tCCKerningHashElement;

class CC_DLL CCBMFontConfiguration : public CCObject {
public:
    /// Largest character code, page coordinate and picture side accepted.
    static constexpr unsigned int kMaxCharacterID = 0xFFFF;
    static constexpr int kMaxPageSide = 65535;

    // Read directly by the bitmap-font label.
    tCCFontDefHashElement* m_pFontDefDictionary;
    int m_nCommonHeight;
    ccBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    tCCKerningHashElement* m_pKerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;

    CCBMFontConfiguration();
    virtual ~CCBMFontConfiguration();

    /// "<CCBMFontConfiguration = address | Glphys:glyphs Kernings:pairs | Image = atlas>", the
    /// text of an autoreleased string.
    const char* description();

    /// A parsed configuration, autoreleased; null when the file cannot be read.
    static CCBMFontConfiguration* create(const char* FNTfile);

    /// Parses the file; false when it cannot be read.
    bool initWithFNTfile(const char* FNTfile);

    const char* getAtlasName() { return m_sAtlasName.c_str(); }
    std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }

    /// Key of a kerning pair: the first code in the high 16 bits, the second in the low ones.
    static unsigned int kerningKey(unsigned int first, unsigned int second) {
        return (first << 16) | (second & 0xFFFF);
    }

private:
    /// The set of the glyphs' character codes (owned by the configuration), or null when the
    /// file cannot be read.
    std::set<unsigned int>* parseConfigFile(const char* controlFile);
    // Each line parser answers whether the line was well formed; a malformed line changes
    // nothing.
    bool parseInfoArguments(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const char* fntFile);
    bool parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition);
    bool parseKerningEntry(const std::string& line);
    void addCharacter(const ccBMFontDef& definition);
    void purgeKerningDictionary();
    void purgeFontDefDictionary();

    CCBMFontConfiguration(const CCBMFontConfiguration&);
    CCBMFontConfiguration& operator=(const CCBMFontConfiguration&);
};

/// The cached configuration of the file, exactly as named; parsed and cached on first use.
/// Null (and nothing cached) when the file cannot be read. The cache owns the result.
CC_DLL CCBMFontConfiguration* FNTConfigLoadFile(const char* file);
/// Releases every cached configuration and the cache itself.
CC_DLL void FNTConfigRemoveCache();

NS_CC_END

#endif  // PEL2D_CCBMFONTCONFIGURATION_H
