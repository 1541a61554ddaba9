#ifndef PEL2D_CCFILEUTILS_H
#define PEL2D_CCFILEUTILS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CCPlatformMacros.h"
#include "TypeInfo.h"

NS_CC_BEGIN

class CCDictionary;
class CCArray;

/// Resolves resource names to files and reads files whole. One process-wide instance, made by
/// sharedFileUtils and destroyed by purgeFileUtils. Main thread only (nothing is locked).
///
/// A relative name is looked up under every search path (outer loop) and every resolution order
/// (inner loop) inside the application's resources; the first hit is cached under the requested
/// name. An absolute name is used as it is. A relative name found nowhere, or one that climbs
/// out of the folder it is looked up in ("../x"), resolves to the empty string: it is never
/// opened from the process's current folder.
class CC_DLL CCFileUtils : public TypeInfo {
public:
    virtual uint32_t getClassTypeInfo();

    static CCFileUtils* sharedFileUtils();
    static void purgeFileUtils();

    virtual ~CCFileUtils();

    /// Forgets every resolved path.
    virtual void purgeCachedEntries();

    /// The whole file, in a new array the caller frees with delete[]; *pSize is its length.
    /// Null and size 0 when the file cannot be opened or is not a regular file.
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);

    /// One entry of a zip archive (the archive path is used as it is), in a new array the caller
    /// frees with delete[]. Null and size 0 on any failure, a short read or a bad checksum
    /// included.
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    /// The file a resource name stands for: an absolute name as it is, a relative one as found
    /// in the search paths, or "" when it is not there (a null name too).
    virtual std::string fullPathForFilename(const char* pszFileName);

    /// Reads a property list with "metadata" (a dictionary whose "version" is 1) and "filenames"
    /// (requested name -> replacement name); the latter becomes the lookup dictionary.
    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    /// Retains the new dictionary and releases the previous one.
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);

    /// The referring file's folder (up to its last '/') followed by the looked-up name; the text
    /// belongs to an autoreleased CCString. No search is made.
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);

    /// Sub-folders tried inside every search path ("hd" becomes "hd/"); an empty order is added
    /// at the end unless the list holds one.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    /// Folders searched in order; relative ones are taken inside the resources. The default root
    /// (the resources themselves) is added at the end unless the list names it.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths();

    /// The folder the engine may write to, ending with '/'.
    virtual std::string getWritablePath() = 0;
    virtual bool isFileExist(const std::string& strFilePath) = 0;
    virtual bool isAbsolutePath(const std::string& strPath);

    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    virtual bool init();

    /// The lookup dictionary's replacement for the name when it has a non-empty one, else the
    /// name itself.
    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    /// The file at directory + filename when it exists, else "".
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    /// The property list's top-level dictionary (owned by the caller; base class: null).
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    /// The property list's top-level array (owned by the caller; base class: null).
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    /// Appends one search path (relative ones inside the resources), with no duplicate test.
    void addSearchPath(const char* path);

protected:
    CCFileUtils();

    CCDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;

    static CCFileUtils* s_sharedFileUtils;
    static bool s_bPopupNotify;
};

NS_CC_END

#endif  // PEL2D_CCFILEUTILS_H
