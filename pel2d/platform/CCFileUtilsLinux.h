#ifndef PEL2D_CCFILEUTILSLINUX_H
#define PEL2D_CCFILEUTILSLINUX_H

#include <string>

#include "CCFileUtils.h"

NS_CC_BEGIN

/// The file utilities of this platform. The application's resources are the folder "Resources"
/// next to the executable, unless setResourceRoot names another. Relative names never leave
/// that folder ("..", once normalised, may not climb above it) and only regular files are
/// found. The writable folder is $XDG_CACHE_HOME/pelorin/ (default ~/.cache/pelorin/).
/// Property lists are XML property lists.
class CC_DLL CCFileUtilsLinux : public CCFileUtils {
public:
    CCFileUtilsLinux();
    virtual ~CCFileUtilsLinux();

    virtual std::string getWritablePath();
    virtual bool isFileExist(const std::string& strFilePath);
    virtual bool isAbsolutePath(const std::string& strPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    /// A new dictionary owned by the caller, never null: empty when the file cannot be read, is
    /// malformed, nests deeper than kMaxPlistDepth or does not hold a dictionary. Strings,
    /// numbers and booleans become CCString (numbers as decimal text, booleans "1" or "0"),
    /// dictionaries CCDictionary, arrays CCArray; dates and data are left out.
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    /// The same for a property list holding an array.
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    /// Deepest nesting of dictionaries and arrays accepted in a property list.
    static const int kMaxPlistDepth = 64;

    /// The folder relative names are looked up in. Empty: "Resources" next to the executable. A
    /// relative folder is taken from the current folder at the time it is set.
    static void setResourceRoot(const std::string& path);
    static std::string getResourceRoot();
};

NS_CC_END

#endif  // PEL2D_CCFILEUTILSLINUX_H
