/*
 * Turns text bitmap-font descriptions into configurations and keeps them in a process-wide
 * dictionary keyed by file name. On a cache miss FNTConfigLoadFile goes through create and
 * initWithFNTfile to parseConfigFile, which cuts the text into lines and picks a parser by each
 * line's prefix. The line parsers find "key=value" tokens, check them against a range and store
 * them only once the whole line has passed. Glyphs and kerning pairs end up in two uthash tables
 * that the configuration owns and frees through its purge methods.
 */
#include "CCBMFontConfiguration.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <limits>

#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"

NS_CC_BEGIN

namespace {

// Line kinds, told by the first characters of a line, tested in this order.
const char* const kInfoLine = "info face";
const char* const kCommonLine = "common lineHeight";
const char* const kPageLine = "page id";
// Has to be tested before the next prefix: "chars count=95" also starts with "char" and would
// otherwise be handed to the glyph parser.
const char* const kCharCountLine = "chars c";
const char* const kCharLine = "char";
const char* const kKerningLine = "kerning first";

// Created by the first FNTConfigLoadFile and null again after FNTConfigRemoveCache, so a later
// load simply builds a new cache.
CCDictionary* s_pConfigurations = NULL;

// compare stops at the end of the line, so a line shorter than the prefix is unequal and is not
// read past its end.
bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The value of the first space-separated token of the line that starts with key ("x=").
bool findValue(const std::string& line, const char* key, std::string& value) {
    // Matching only at token starts keeps "x=" from being found inside a token such as "max=3". In
    // "char id=65 x=10 width=20", the key "x=" skips "char" and "id=65" and yields "10".
    const size_t keyLength = std::char_traits<char>::length(key);
    size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        if (line.compare(pos, keyLength, key) == 0) {
            // A key without spaces that matched lies wholly inside the token, so this length
            // cannot go below zero. For "x=" with nothing behind it the value is empty and the
            // function still returns true; the number readers then reject it.
            value = line.substr(pos + keyLength, end - pos - keyLength);
            return true;
        }
        pos = end;
    }
    return false;
}

// A whole decimal integer in [low, high]; numbers are read in the C locale.
bool toInteger(const std::string& text, long long low, long long high, long long& out) {
    // from_chars accepts neither leading blanks nor a plus sign, and r.ptr must reach the end, so
    // "12" passes while "12px" and "" fail. The result is written only on success.
    long long v = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
    out = v;
    return true;
}

// A whole finite decimal number in [low, high].
bool toFloat(const std::string& text, float low, float high, float& out) {
    // from_chars also reads "inf" and "nan". The isfinite test is needed because a NaN compares
    // false with both bounds and would pass the range check.
    float v = 0.0f;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

// A missing key and an unusable value both give false, and out then keeps its old value.
bool integerValue(const std::string& line, const char* key, long long low, long long high, long long& out) {
    std::string value;
    return findValue(line, key, value) && toInteger(value, low, high, out);
}

bool floatValue(const std::string& line, const char* key, float low, float high, float& out) {
    std::string value;
    return findValue(line, key, value) && toFloat(value, low, high, out);
}

// A page image named inside the description's own folder: not absolute, no "..".
bool isContainedName(const std::string& name) {
    // Checks the name part by part between slashes, so "a/../b.png" is refused while "a..b.png"
    // passes. After a trailing slash the last part is empty, with pos equal to the size, which
    // compare still allows.
    if (name.empty() || name[0] == '/') return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        if (name.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
        pos = end + 1;
    }
    return true;
}

}  // namespace

// The cache key is the name as given, so two spellings of one path get two configurations. create
// returns an autoreleased object; setObject retains it, which keeps it alive after the pool
// drains. A holder that must outlive FNTConfigRemoveCache needs its own retain.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile) {
    if (fntFile == NULL) return NULL;
    if (s_pConfigurations == NULL) {
        s_pConfigurations = new CCDictionary();
    }
    CCBMFontConfiguration* pRet = static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(fntFile));
    if (pRet == NULL) {
        pRet = CCBMFontConfiguration::create(fntFile);
        if (pRet) {
            s_pConfigurations->setObject(pRet, fntFile);
        }
    }
    return pRet;
}

// Drops only the cache's references. A configuration that a label has retained lives on, and the
// next load of the same name parses the file again.
void FNTConfigRemoveCache() {
    if (s_pConfigurations) {
        s_pConfigurations->removeAllObjects();
        CC_SAFE_RELEASE_NULL(s_pConfigurations);
    }
}

// A failed object is deleted directly, since nothing else holds a reference to it yet.
CCBMFontConfiguration* CCBMFontConfiguration::create(const char* FNTfile) {
    CCBMFontConfiguration* pRet = new CCBMFontConfiguration();
    if (pRet->initWithFNTfile(FNTfile)) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

// uthash takes a null head pointer as an empty table, so both table pointers must be null before
// the first lookup, insertion or purge.
CCBMFontConfiguration::CCBMFontConfiguration()
    : m_pFontDefDictionary(NULL), m_nCommonHeight(0), m_pKerningDictionary(NULL), m_pCharacterSet(NULL) {
    m_tPadding.left = m_tPadding.top = m_tPadding.right = m_tPadding.bottom = 0;
}

CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    CC_SAFE_DELETE(m_pCharacterSet);
}

// Empties both tables and the character set first, so a second call on the same object neither
// leaks nor mixes two fonts' glyphs. After a failure the set is null and the tables are empty.
bool CCBMFontConfiguration::initWithFNTfile(const char* FNTfile) {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    CC_SAFE_DELETE(m_pCharacterSet);
    m_pCharacterSet = parseConfigFile(FNTfile);
    return m_pCharacterSet != NULL;
}

const char* CCBMFontConfiguration::description() {
    return CCString::createWithFormat("<CCBMFontConfiguration = %08" PRIXPTR " | Glphys:%d Kernings:%d | Image = %s>",
                                      reinterpret_cast<uintptr_t>(this),
                                      static_cast<int>(HASH_COUNT(m_pFontDefDictionary)),
                                      static_cast<int>(HASH_COUNT(m_pKerningDictionary)), m_sAtlasName.c_str())
        ->getCString();
}

void CCBMFontConfiguration::purgeKerningDictionary() {
    tCCKerningHashElement* current;
    tCCKerningHashElement* tmp;
    // HASH_ITER fetches the next entry into tmp before the body runs, which is what allows
    // deleting current. Removing the last entry sets the head back to null, so the table can be
    // filled again.
    HASH_ITER(hh, m_pKerningDictionary, current, tmp) {
        HASH_DEL(m_pKerningDictionary, current);
        delete current;
    }
}

void CCBMFontConfiguration::purgeFontDefDictionary() {
    tCCFontDefHashElement* current;
    tCCFontDefHashElement* tmp;
    HASH_ITER(hh, m_pFontDefDictionary, current, tmp) {
        HASH_DEL(m_pFontDefDictionary, current);
        delete current;
    }
}

// Returns null only for a null name or unreadable contents; a file without a single recognised
// line still gives an empty set. The caller takes ownership of the set, while the tables and
// metrics are filled as a side effect.
std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    if (controlFile == NULL) return NULL;
    const std::string fullpath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
    CCString* contents = CCString::createWithContentsOfFile(fullpath.c_str());
    if (contents == NULL) return NULL;

    std::set<unsigned int>* validCharsString = new std::set<unsigned int>();
    const std::string& text = contents->m_sString;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a line end this goes one past the size, which ends the loop.
        pos = end + 1;
        // Windows line ends.
        if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);

        if (startsWith(line, kInfoLine)) {
            parseInfoArguments(line);
        } else if (startsWith(line, kCommonLine)) {
            parseCommonArguments(line);
        } else if (startsWith(line, kPageLine)) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, kCharCountLine)) {
            // The glyph count is not needed.
        } else if (startsWith(line, kCharLine)) {
            ccBMFontDef definition;
            if (parseCharacterDefinition(line, &definition)) {
                // Table and set are filled together, so each code in the set also has a glyph
                // record.
                addCharacter(definition);
                validCharsString->insert(definition.charID);
            }
        } else if (startsWith(line, kKerningLine)) {
            parseKerningEntry(line);
        }
    }
    return validCharsString;
}

void CCBMFontConfiguration::addCharacter(const ccBMFontDef& definition) {
    tCCFontDefHashElement* element = NULL;
    unsigned int key = definition.charID;
    // HASH_FIND_INT compares the bytes of an int, so the key variable must have that size. A
    // repeated code finds its entry here and only has its record overwritten, as HASH_ADD_INT does
    // not check for duplicates.
    HASH_FIND_INT(m_pFontDefDictionary, &key, element);
    if (element == NULL) {
        element = new tCCFontDefHashElement();
        // The key must be set before HASH_ADD_INT, which computes the hash from it.
        element->key = key;
        HASH_ADD_INT(m_pFontDefDictionary, key, element);
    }
    element->fontDef = definition;
}

bool CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile) {
    // The name is whatever stands between the first two quotes: page id=0 file="font.png" gives
    // font.png. With several page lines, the last accepted one sets the atlas name.
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) return false;
    const std::string page = line.substr(open + 1, close - open - 1);
    if (!isContainedName(page)) return false;
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(page.c_str(), fntFile);
    return true;
}

bool CCBMFontConfiguration::parseInfoArguments(const std::string& line) {
    // padding=top,right,bottom,left
    std::string value;
    if (!findValue(line, "padding=", value)) return false;
    long long v[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = value.find(',', pos);
        // The first three numbers must be followed by a comma and the fourth must not. "1,2,3"
        // fails at i = 2 and "1,2,3,4,5" at i = 3. The values wait in v until all four have
        // passed.
        if ((end == std::string::npos) != (i == 3)) return false;
        if (end == std::string::npos) end = value.size();
        if (!toInteger(value.substr(pos, end - pos), -kMaxPageSide, kMaxPageSide, v[i])) return false;
        pos = end + 1;
    }
    m_tPadding.top = static_cast<int>(v[0]);
    m_tPadding.right = static_cast<int>(v[1]);
    m_tPadding.bottom = static_cast<int>(v[2]);
    m_tPadding.left = static_cast<int>(v[3]);
    return true;
}

bool CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    long long height = 0;
    if (!integerValue(line, "lineHeight=", 0, kMaxPageSide, height)) return false;
    m_nCommonHeight = static_cast<int>(height);
    return true;
}

bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition) {
    const float side = static_cast<float>(kMaxPageSide);
    // Offsets and advance are stored as short, so their range is checked before the casts below.
    // An xoffset of 40000 exceeds 32767 and drops the whole glyph instead of wrapping round.
    const long long shortMin = std::numeric_limits<short>::min(), shortMax = std::numeric_limits<short>::max();
    long long id = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
    float x = 0, y = 0, width = 0, height = 0;
    // Each lookup scans the line from its start, so the order of the keys does not matter. The
    // first missing or bad value ends the chain before characterDefinition is touched.
    if (!integerValue(line, "id=", 0, kMaxCharacterID, id) || !floatValue(line, "x=", 0, side, x) ||
        !floatValue(line, "y=", 0, side, y) || !floatValue(line, "width=", 0, side, width) ||
        !floatValue(line, "height=", 0, side, height) || !integerValue(line, "xoffset=", shortMin, shortMax, xOffset) ||
        !integerValue(line, "yoffset=", shortMin, shortMax, yOffset) ||
        !integerValue(line, "xadvance=", shortMin, shortMax, xAdvance)) {
        return false;
    }
    characterDefinition->charID = static_cast<unsigned int>(id);
    characterDefinition->rect.setRect(x, y, width, height);
    characterDefinition->xOffset = static_cast<short>(xOffset);
    characterDefinition->yOffset = static_cast<short>(yOffset);
    characterDefinition->xAdvance = static_cast<short>(xAdvance);
    return true;
}

bool CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    long long first = 0, second = 0, amount = 0;
    if (!integerValue(line, "first=", 0, kMaxCharacterID, first) ||
        !integerValue(line, "second=", 0, kMaxCharacterID, second) ||
        !integerValue(line, "amount=", -kMaxPageSide, kMaxPageSide, amount)) {
        return false;
    }
    // For first=65 and second=86 the key is 65 * 65536 + 86 = 4259926. First codes from 0x8000 up
    // turn negative in the cast, so a lookup must apply the same cast to find the pair.
    int key = static_cast<int>(kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second)));
    tCCKerningHashElement* element = NULL;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    if (element == NULL) {
        element = new tCCKerningHashElement();
        element->key = key;
        HASH_ADD_INT(m_pKerningDictionary, key, element);
    }
    element->amount = static_cast<int>(amount);
    return true;
}

NS_CC_END
