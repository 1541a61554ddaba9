#ifndef PEL2D_LINUX_CCAPPLICATION_H
#define PEL2D_LINUX_CCAPPLICATION_H

// The engine's application object on the desktop. The program derives its own application
// from it (supplying applicationDidFinishLaunching and the background and foreground calls),
// constructs one, and calls run() once its Qt application and the GL view's window exist and
// the window is shown. run() does not run an event loop: Qt's, started by the program, drives
// the frame timer.

#include <string>

#include "platform/CCApplicationProtocol.h"

NS_CC_BEGIN

class CC_DLL CCApplication : public CCApplicationProtocol {
public:
    /// The newest application object becomes the shared one. Touches nothing of Qt, so the
    /// program may construct it before its Qt application.
    CCApplication();
    virtual ~CCApplication();

    /// The application constructed last that still exists, or null.
    static CCApplication* sharedApplication();

    /// applicationDidFinishLaunching with the GL view's context current (when the view's
    /// window has been shown), then, when it returned true, the frame driver. Returns 0.
    int run();

    /// Rebuilds the frame timer for the interval (whole sixtieths of a second).
    virtual void setAnimationInterval(double interval);
    /// The user's most preferred interface language.
    virtual ccLanguageType getCurrentLanguage();
    virtual TargetPlatform getTargetPlatform();

    /// Stores the path with a trailing "/" and searches it before every other search path.
    /// An empty path changes nothing.
    void setResourceRootPath(const std::string& rootResDir);
    const std::string& getResourceRootPath() { return m_resourceRootPath; }
    /// Stores the name with forward slashes for backslashes.
    void setStartupScriptFilename(const std::string& startupScriptFile);
    const std::string& getStartupScriptFilename() { return m_startupScriptFilename; }

    /// The language of a language identifier ("en-GB", "zh_Hans_CN", "pt-BR"): its language
    /// code compared with those the engine knows; English for any other.
    static ccLanguageType languageFromIdentifier(const std::string& identifier);

private:
    std::string m_resourceRootPath;
    std::string m_startupScriptFilename;
};

NS_CC_END

#endif  // PEL2D_LINUX_CCAPPLICATION_H
