#ifndef PEL2D_CCUSERDEFAULT_H
#define PEL2D_CCUSERDEFAULT_H

#include <string>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// The engine's typed key-value settings. Values live in the user defaults of this platform: the
/// file "pel2d-defaults.conf" under $XDG_CONFIG_HOME/pelorin/ (default ~/.config/pelorin/), one
/// line per key, rewritten whole through a temporary file on every change. The older settings
/// file "UserDefault.xml" in the writable (cache) folder is emptied key by key: the first read
/// of a key found there moves its value into the user defaults, and the first write drops it.
/// Main thread only.
class CC_DLL CCUserDefault {
public:
    ~CCUserDefault();

    /// A missing key (or a null or empty one) gives the default.
    bool getBoolForKey(const char* pKey, bool defaultValue = false);
    int getIntegerForKey(const char* pKey, int defaultValue = 0);
    float getFloatForKey(const char* pKey, float defaultValue = 0.0f);
    double getDoubleForKey(const char* pKey, double defaultValue = 0.0);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue = std::string());

    /// A null key is ignored; an empty one is refused (with a message) and nothing is stored.
    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    /// Makes sure every change is in the file.
    void flush();

    static CCUserDefault* sharedUserDefault();
    /// Destroys the shared instance; the stored values stay, and the next sharedUserDefault
    /// makes a new instance.
    static void purgeSharedUserDefault();

    static void initXMLFilePath();
    /// Whether the older settings file can be opened for reading.
    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();
    /// The older file is never created: does nothing, false.
    static bool createXMLFile();

    /// Where the user defaults and the older settings file are kept, for hosts and tests that keep
    /// settings elsewhere. An empty text keeps the platform's place. The values in memory are
    /// dropped and read again from the new file on the next use.
    static void setStorageLocation(const std::string& defaultsFile, const std::string& legacyXmlFile);
    static std::string getDefaultsFilePath();

private:
    CCUserDefault();
    CCUserDefault(const CCUserDefault&) = delete;
    CCUserDefault& operator=(const CCUserDefault&) = delete;

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

NS_CC_END

#endif  // PEL2D_CCUSERDEFAULT_H
