/*
 * Finds resources inside one folder and turns XML property lists into engine containers. Relative
 * lookups from getFullPathForDirectoryAndFilename and isFileExist go through resourcePath, which
 * normalises the name, joins it to the resource root and tests the result with stat; absolute
 * paths go straight to the stat test. For a property list, readPropertyList loads and parses the
 * file, then convertValue recurses with fillDictionary and fillArray, and one invalid element
 * refuses the whole list. The resource root is shared by all instances and read at each lookup;
 * set it before the first one, because the base class caches resolved paths.
 */
#include "CCFileUtilsLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <tinyxml2.h>

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCString.h"

NS_CC_BEGIN

namespace fs = std::filesystem;

namespace {

// Empty means that no folder has been set, which makes getResourceRoot fall back to the folder
// beside the executable.
std::string s_resourceRoot;

// stat follows symbolic links, so a link to a regular file counts as one, while folders, devices
// and dangling links do not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An executable at /opt/game/bin/app gives /opt/game/bin/Resources. The error_code overload
// reports a failed read without throwing, and the empty result then makes resourcePath find
// nothing.
std::string executableResourceFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::string();
    return (exe.parent_path() / "Resources").string();
}

// The resource at a relative path inside the resource folder, or "" when there is none, when
// the path would climb out of the folder, or when it is not a regular file.
std::string resourcePath(const std::string& relativePath) {
    if (relativePath.empty()) return std::string();
    const fs::path normal = fs::path(relativePath).lexically_normal();
    if (normal.empty() || normal.is_absolute()) return std::string();
    // Normalising leaves ".." in a relative path only at its front, so testing the first component
    // is enough: "a/../b.png" becomes "b.png" and passes, "a/../../b.png" becomes "../b.png" and
    // is refused.
    if (normal.begin() != normal.end() && *normal.begin() == "..") return std::string();
    // Names that denote a folder, such as "a/" (empty last component) or "a/.." (normalised to
    // "."), stop here.
    if (normal.filename().empty() || normal.filename() == "." || normal.filename() == "..") {
        return std::string();
    }

    const std::string root = CCFileUtilsLinux::getResourceRoot();
    if (root.empty()) return std::string();
    const std::string full = (fs::path(root) / normal).string();
    return isRegularFile(full) ? full : std::string();
}

// ---- XML property lists -----------------------------------------------------------------------

enum class PlistResult {
    Value,    // *out holds a new object (one reference)
    Skipped,  // a kind that has no engine counterpart (date, data)
    Invalid,  // malformed or too deep: the whole list is refused
};

std::string numberText(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.10 gives "0.1". It adds no terminator, so the string is built from
    // res.ptr.
    auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (res.ec != std::errc()) return std::string("0");
    return std::string(buffer, res.ptr);
}

// GetText returns null for an empty element such as <string/>; the parsers and std::string need a
// real C string.
const char* elementText(const tinyxml2::XMLElement* element) {
    const char* text = element->GetText();
    return text != nullptr ? text : "";
}

// Rewrites the number in canonical decimal form: " +42 " and "042" both give "42". Blanks and a
// leading '+' are stripped first because from_chars accepts neither.
bool parseInteger(const char* text, std::string* out) {
    const char* begin = text;
    const char* end = text + strlen(text);
    while (begin < end && isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(end[-1]))) --end;
    if (begin < end && *begin == '+') ++begin;
    long long value = 0;
    auto res = std::from_chars(begin, end, value);
    // The pointer test refuses trailing characters, as in "12px", and the error test refuses empty
    // text and values beyond long long.
    if (res.ec != std::errc() || res.ptr != end) return false;
    *out = std::to_string(value);
    return true;
}

bool parseReal(const char* text, std::string* out) {
    const char* begin = text;
    const char* end = text + strlen(text);
    while (begin < end && isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(end[-1]))) --end;
    if (begin < end && *begin == '+') ++begin;
    double value = 0.0;
    auto res = std::from_chars(begin, end, value);
    if (res.ec != std::errc() || res.ptr != end) return false;
    *out = numberText(value);
    return true;
}

// Declared ahead because it and the two fill functions call each other.
PlistResult convertValue(const tinyxml2::XMLElement* element, int depth, CCObject** out);

// Consumes the children as key and value pairs. A value without a key before it, or a last key
// without a value, fails the whole dictionary.
bool fillDictionary(const tinyxml2::XMLElement* element, int depth, CCDictionary* dict) {
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (strcmp(child->Name(), "key") != 0) return false;
        const std::string key = elementText(child);
        const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
        if (valueElement == nullptr) return false;
        // Steps onto the value, so that the loop's own advance lands on the next key.
        child = valueElement;

        CCObject* value = nullptr;
        switch (convertValue(valueElement, depth, &value)) {
        case PlistResult::Invalid:
            return false;
        case PlistResult::Skipped:
            // The key is dropped together with its value.
            break;
        case PlistResult::Value:
            dict->setObject(value, key);
            // Gives up the reference from creation, leaving the dictionary as the owner.
            value->release();
            break;
        }
    }
    return true;
}

bool fillArray(const tinyxml2::XMLElement* element, int depth, CCArray* array) {
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        CCObject* value = nullptr;
        switch (convertValue(child, depth, &value)) {
        case PlistResult::Invalid:
            return false;
        // A skipped element leaves no gap: string, date, string gives an array of two, with the
        // second string at index 1.
        case PlistResult::Skipped:
            break;
        case PlistResult::Value:
            array->addObject(value);
            value->release();
            break;
        }
    }
    return true;
}

// Converts one value element into a new engine object. depth counts the containers around it.
PlistResult convertValue(const tinyxml2::XMLElement* element, int depth, CCObject** out) {
    const char* name = element->Name();
    std::string text;

    if (strcmp(name, "dict") == 0 || strcmp(name, "array") == 0) {
        // The top container has depth 0, so 64 nested containers are accepted and the 65th is
        // refused. This also bounds the recursion.
        if (depth >= CCFileUtilsLinux::kMaxPlistDepth) return PlistResult::Invalid;
        if (name[0] == 'd') {
            CCDictionary* dict = new CCDictionary();
            if (!fillDictionary(element, depth + 1, dict)) {
                // Frees the partly filled container along with the values already added to it.
                dict->release();
                return PlistResult::Invalid;
            }
            *out = dict;
        } else {
            CCArray* array = new CCArray();
            array->init();
            if (!fillArray(element, depth + 1, array)) {
                array->release();
                return PlistResult::Invalid;
            }
            *out = array;
        }
        return PlistResult::Value;
    }

    if (strcmp(name, "string") == 0) {
        text = elementText(element);
    } else if (strcmp(name, "integer") == 0) {
        if (!parseInteger(elementText(element), &text)) return PlistResult::Invalid;
    } else if (strcmp(name, "real") == 0) {
        if (!parseReal(elementText(element), &text)) return PlistResult::Invalid;
    } else if (strcmp(name, "true") == 0) {
        text = "1";
    } else if (strcmp(name, "false") == 0) {
        text = "0";
    } else if (strcmp(name, "date") == 0 || strcmp(name, "data") == 0) {
        return PlistResult::Skipped;
    } else {
        return PlistResult::Invalid;
    }
    *out = new CCString(text);
    return PlistResult::Value;
}

// Reads the property list at a name (resolved through the file utilities) and converts its top
// level value when it is an element named topName. Null on any failure.
CCObject* readPropertyList(const std::string& filename, const char* topName) {
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    const std::string fullPath = utils->fullPathForFilename(filename.c_str());
    unsigned long size = 0;
    unsigned char* data = utils->getFileData(fullPath.c_str(), "rb", &size);
    if (data == nullptr) return nullptr;

    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLError parsed = doc.Parse(reinterpret_cast<const char*>(data), size);
    // Parse works on its own copy of the text, so the buffer can go before the elements are
    // walked.
    delete[] data;
    if (parsed != tinyxml2::XML_SUCCESS) return nullptr;

    const tinyxml2::XMLElement* top = doc.RootElement();
    // The plist wrapper is optional: a document whose root is already the dict or array works too.
    if (top != nullptr && strcmp(top->Name(), "plist") == 0) top = top->FirstChildElement();
    // The callers' static_casts rely on this name test: "dict" can yield nothing but a
    // CCDictionary, "array" nothing but a CCArray.
    if (top == nullptr || strcmp(top->Name(), topName) != 0) return nullptr;

    CCObject* result = nullptr;
    if (convertValue(top, 0, &result) != PlistResult::Value) return nullptr;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CCFileUtilsLinux::CCFileUtilsLinux() {}

CCFileUtilsLinux::~CCFileUtilsLinux() {}

void CCFileUtilsLinux::setResourceRoot(const std::string& path) {
    // Fixed to a full path now: the resources found under it are opened by that path later,
    // whatever the current folder is by then.
    std::error_code ec;
    // An empty path stays empty and so restores the default folder. If the path cannot be made
    // absolute, it is kept as given.
    const fs::path full = path.empty() ? fs::path() : fs::absolute(path, ec);
    s_resourceRoot = ec ? path : full.string();
}

std::string CCFileUtilsLinux::getResourceRoot() {
    if (!s_resourceRoot.empty()) return s_resourceRoot;
    return executableResourceFolder();
}

std::string CCFileUtilsLinux::getWritablePath() {
    std::string base;
    const char* cacheHome = getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as if it were unset.
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        base = cacheHome;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.cache";
    }
    const std::string folder = base + "/pelorin";
    std::error_code ec;
    // Creates missing parents too and accepts an existing folder. Errors do not throw, and the
    // path is returned either way.
    fs::create_directories(folder, ec);
    return folder + "/";
}

bool CCFileUtilsLinux::isAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

bool CCFileUtilsLinux::isFileExist(const std::string& strFilePath) {
    if (strFilePath.empty()) return false;
    if (strFilePath[0] == '/') return isRegularFile(strFilePath);
    // A bare name is not looked up; a name with a folder is looked for in the resources.
    if (strFilePath.find('/') == std::string::npos) return false;
    return !resourcePath(strFilePath).empty();
}

std::string CCFileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                                 const std::string& strFilename) {
    if (!strDirectory.empty() && strDirectory[0] == '/') {
        // The two parts are joined as they are, so the directory must bring its own trailing '/':
        // "/data/" and "a.png" give "/data/a.png".
        const std::string fullPath = strDirectory + strFilename;
        return isRegularFile(fullPath) ? fullPath : std::string();
    }
    return resourcePath(strDirectory + strFilename);
}

CCDictionary* CCFileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    CCObject* result = readPropertyList(filename, "dict");
    return result != nullptr ? static_cast<CCDictionary*>(result) : new CCDictionary();
}

CCArray* CCFileUtilsLinux::createCCArrayWithContentsOfFile(const std::string& filename) {
    CCObject* result = readPropertyList(filename, "array");
    if (result != nullptr) return static_cast<CCArray*>(result);
    CCArray* empty = new CCArray();
    empty->init();
    return empty;
}

NS_CC_END
