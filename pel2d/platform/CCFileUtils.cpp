/*
 * Finds resource files by name and reads them whole, from disk or out of a zip archive. A relative
 * name goes through the path cache, then the optional replacement dictionary, then each search
 * path combined with each resolution folder, and the first file that exists is cached and
 * returned. The search lists and the dictionary can be changed at run time, but names already
 * found keep their cached path until purgeCachedEntries is called. One shared object holds all
 * this state, and its platform class decides whether a file exists.
 */
#include "CCFileUtils.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include <unzip.h>

#include "CCDictionary.h"
#include "CCFileUtilsLinux.h"
#include "CCString.h"
#include "zip_support/ZipUtils.h"

NS_CC_BEGIN

namespace {

// Whether a relative name climbs above the folder it is looked up in ("../x", "a/../../x").
bool climbsOutOfFolder(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    // Works on the text alone, without looking at the disk. After normalising, a relative path can
    // have ".." only at its front: "a/../x" becomes "x" and stays inside, while "a/../../x"
    // becomes "../x" and climbs out.
    const std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
    return normal.begin() != normal.end() && *normal.begin() == "..";
}

}  // namespace

CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;
bool CCFileUtils::s_bPopupNotify = true;

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new CCFileUtilsLinux();
        // init is a separate step because it should run once the whole derived object has been
        // built.
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

// The search lists, the cache and the lookup dictionary go with the object. The next
// sharedFileUtils call builds a fresh one, so pointers obtained earlier must not be used again.
void CCFileUtils::purgeFileUtils() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

CCFileUtils::CCFileUtils() : m_pFilenameLookupDict(nullptr) {}

CCFileUtils::~CCFileUtils() { CC_SAFE_RELEASE(m_pFilenameLookupDict); }

uint32_t CCFileUtils::getClassTypeInfo() {
    // The class's type name as the platform's type information spells it.
    static const uint32_t id = getHashCodeByString("N5pel2d11CCFileUtilsE");
    return id;
}

bool CCFileUtils::init() {
    // The root path is copied into the list, so it has to be set before this runs. Together with
    // the empty resolution folder it makes a lookup try exactly one place, the root itself.
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

void CCFileUtils::purgeCachedEntries() { m_fullPathCache.clear(); }

// On success the caller owns the buffer and frees it with delete[]. No terminating zero is added,
// so text has to be handled by its size. Null means failure, and the size is then 0.
unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    if (pszFileName == nullptr || pszMode == nullptr) return nullptr;

    const std::string fullPath = fullPathForFilename(pszFileName);
    // The joined path is checked as well as the name, because a relative search path may itself
    // start with "..".
    if (fullPath.empty() || climbsOutOfFolder(fullPath)) return nullptr;

    FILE* fp = fopen(fullPath.c_str(), pszMode);
    if (fp == nullptr) return nullptr;

    // Only regular files are read: a folder opens on this platform but has no bytes, and its
    // reported size is meaningless.
    struct stat st;
    // The question is put to the open file, not to its path, so type and size belong to the very
    // file that is read below. The upper limit is there because the size is reported as an
    // unsigned long.
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > ULONG_MAX) {
        fclose(fp);
        return nullptr;
    }

    const size_t size = static_cast<size_t>(st.st_size);
    // Running out of memory gives null here instead of an exception. An empty file still gets a
    // buffer, so callers can tell it from a failure.
    unsigned char* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (buffer == nullptr) {
        fclose(fp);
        return nullptr;
    }
    const size_t read = size > 0 ? fread(buffer, 1, size, fp) : 0;
    fclose(fp);
    // Reports the bytes really read, which can be fewer than the size asked for if the read stops
    // early.
    if (pSize != nullptr) *pSize = static_cast<unsigned long>(read);
    return buffer;
}

unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    if (pszZipFilePath == nullptr || pszFileName == nullptr || pszZipFilePath[0] == '\0') {
        return nullptr;
    }

    // The archive path is opened as given, without the search that getFileData does.
    unzFile file = unzOpen(pszZipFilePath);
    if (file == nullptr) return nullptr;

    unsigned char* buffer = nullptr;
    // The 1 asks for a case-sensitive match. If the entry is missing, the buffer stays null and
    // the archive is still closed below.
    if (unzLocateFile(file, pszFileName, 1) == UNZ_OK) {
        unz_file_info fileInfo;
        char filePathA[260];
        if (unzGetCurrentFileInfo(file, &fileInfo, filePathA, sizeof(filePathA), nullptr, 0, nullptr, 0) == UNZ_OK) {
            unsigned long size = 0;
            // The archive's stated size is passed in, but the size handed to the caller is the one
            // the helper reports.
            buffer = ZipUtils::readCurrentZipEntry(file, fileInfo.uncompressed_size, &size);
            if (buffer != nullptr && pSize != nullptr) *pSize = size;
        }
    }
    unzClose(file);
    return buffer;
}

// Replaces a name once and does not follow chains: with a.png mapped to b.png and b.png to c.png,
// a.png gives b.png. A missing entry, an empty one or one that is not a string leaves the name
// unchanged.
std::string CCFileUtils::getNewFilename(const char* pszFileName) {
    if (pszFileName == nullptr) return std::string();
    if (m_pFilenameLookupDict != nullptr) {
        CCString* replacement = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(std::string(pszFileName)));
        if (replacement != nullptr && replacement->length() > 0) {
            return replacement->getCString();
        }
    }
    return pszFileName;
}

std::string CCFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    std::string file = filename;
    std::string filePath;
    const size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        // The slash stays with the folder part, so images/a.png splits into images/ and a.png and
        // the pieces can simply be joined.
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    // The resolution folder goes after the name's own folders: images/a.png with the search
    // path S/ and the order hd/ is looked for as a.png in S/images/hd/.
    const std::string path = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(path, file);
}

std::string CCFileUtils::fullPathForFilename(const char* pszFileName) {
    if (pszFileName == nullptr) return std::string();
    const std::string name(pszFileName);
    // An absolute name is returned without checking that the file exists. For a relative name, an
    // empty result means it was not found.
    if (isAbsolutePath(name)) return name;

    // The key is the name as asked for, before replacement. Only hits are stored, so a file that
    // appears later can still be found.
    auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end()) return cached->second;

    const std::string newFilename = getNewFilename(pszFileName);
    // Resource names stay inside the folders they are searched in.
    if (climbsOutOfFolder(newFilename)) return std::string();
    // Search paths take priority over resolutions. With paths A/ and B/ and the orders hd/ and
    // empty, the places tried are A/hd/, A/, B/hd/ and B/.
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            const std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                m_fullPathCache.insert(std::make_pair(name, fullPath));
                return fullPath;
            }
        }
    }
    // Not in the resources: never the same name taken from the process's current folder.
    return std::string();
}

// Puts the name into the folder of the other file: a.png relative to ui/menu.plist gives ui/a.png.
// Nothing is searched or checked for existence.
const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile) {
    std::string relativeFile = pszRelativeFile != nullptr ? pszRelativeFile : "";
    const size_t pos = relativeFile.find_last_of('/');
    std::string result = pos != std::string::npos ? relativeFile.substr(0, pos + 1) : std::string();
    result += getNewFilename(pszFilename);
    CCString* text = CCString::create(result);
    // The characters belong to the CCString, not to the caller, so they have to be copied if they
    // are to be kept.
    return text->getCString();
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    bool existDefault = false;
    m_searchResolutionsOrderArray.clear();
    // Each entry is taken by copy because a slash may be added. The list {"hd"} becomes {"hd/",
    // ""}, where the final empty entry makes the plain folder the last resort.
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) {
            existDefault = true;
        } else if (order.back() != '/') {
            order += "/";
        }
        m_searchResolutionsOrderArray.push_back(order);
    }
    if (!existDefault) m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
    m_searchResolutionsOrderArray.push_back(order != nullptr ? order : "");
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder() { return m_searchResolutionsOrderArray; }

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    bool existDefaultRootPath = false;
    // The list is emptied before the argument is read, so the argument must not be the reference
    // that getSearchPaths returns.
    m_searchPathArray.clear();
    for (const std::string& entry : searchPaths) {
        // With the root res/, the list {"ui", "/data"} becomes res/ui/, /data/ and res/. The root
        // is added at the end unless an entry already resolves to it.
        std::string path = (isAbsolutePath(entry) ? std::string() : m_strDefaultResRootPath) + entry;
        // An empty path stays empty, since adding a slash would turn it into the root of the file
        // system.
        if (!path.empty() && path.back() != '/') path += "/";
        if (path == m_strDefaultResRootPath) existDefaultRootPath = true;
        m_searchPathArray.push_back(path);
    }
    if (!existDefaultRootPath) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

void CCFileUtils::addSearchPath(const char* path) {
    const std::string entry = path != nullptr ? path : "";
    std::string fullPath = (isAbsolutePath(entry) ? std::string() : m_strDefaultResRootPath) + entry;
    if (!fullPath.empty() && fullPath.back() != '/') fullPath += "/";
    // The new path goes to the end and is tried after those already listed, including the default
    // root.
    m_searchPathArray.push_back(fullPath);
}

const std::vector<std::string>& CCFileUtils::getSearchPaths() { return m_searchPathArray; }

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {
    // Retaining first keeps the dictionary alive when the same one is set again. Null clears the
    // lookup.
    CC_SAFE_RETAIN(pFilenameLookupDict);
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
    m_pFilenameLookupDict = pFilenameLookupDict;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;

    CCDictionary* dict = createCCDictionaryWithContentsOfFile(fullPath);
    if (dict == nullptr) return;
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey(std::string("metadata")));
    CCString* version =
        metadata != nullptr ? dynamic_cast<CCString*>(metadata->objectForKey(std::string("version"))) : nullptr;
    // A file with another version, or with none, leaves the current lookup as it was.
    if (version != nullptr && version->intValue() == 1) {
        // A file without a "filenames" dictionary clears the lookup.
        setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey(std::string("filenames"))));
    }
    // The lookup retained its inner dictionary above, so that part outlives the release of the
    // outer one.
    dict->release();
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename) {
    // Plain joining, so the directory has to bring its own trailing slash.
    const std::string ret = strDirectory + strFilename;
    return isFileExist(ret) ? ret : std::string();
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

void CCFileUtils::setPopupNotify(bool bNotify) { s_bPopupNotify = bNotify; }

bool CCFileUtils::isPopupNotify() { return s_bPopupNotify; }

// Null is the answer on which loadFilenameLookupDictionaryFromFile stops and keeps the lookup it
// has.
CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string& filename) { return nullptr; }

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string& filename) { return nullptr; }

NS_CC_END
