// The application object: run, the frame period, the language and the resource root.
#include "CCApplication.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

#include "CCDirectorCaller.h"
#include "EAGLView.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

// Connects the program's application object to the frame driver, the system's locale settings and
// the file search paths. run() performs the launch step first and starts the frame driver only if
// that step succeeds; ticks then come from the Qt event loop. The resource root and script name
// are normalised when they are stored, so the getters return the adjusted form rather than the
// caller's text.
NS_CC_BEGIN

CCApplication::CCApplication() {}

CCApplication::~CCApplication() {}

CCApplication* CCApplication::sharedApplication() {
    // The cast gives null when there is no current application or when it is not a CCApplication.
    return dynamic_cast<CCApplication*>(CCApplicationProtocol::currentApplication());
}

int CCApplication::run() {
    // Qt makes no context current outside the view's own calls: the director's GL set-up in
    // applicationDidFinishLaunching needs the view's
    EAGLView* view = EAGLView::sharedEGLView();
    // Remembers whether the lock was obtained, so that the unlock below is paired with a
    // successful lock only.
    const bool locked = view != nullptr && view->lockOpenGLContext();
    if (view != nullptr && !locked) {
        CCLog("CCApplication: the GL view has no context yet (show its window before run)");
    }
    const bool launched = applicationDidFinishLaunching();
    if (locked) {
        view->unlockOpenGLContext();
    }
    if (launched) {
        CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    return 0;
}

void CCApplication::setAnimationInterval(double interval) {
    // This also starts the frame driver, so a call from applicationDidFinishLaunching arms the
    // timer before run() does; the later startMainLoop restarts the schedule from that moment.
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

TargetPlatform CCApplication::getTargetPlatform() { return kTargetLinux; }

ccLanguageType CCApplication::getCurrentLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? kLanguageEnglish : languageFromIdentifier(languages.first().toStdString());
}

ccLanguageType CCApplication::languageFromIdentifier(const std::string& identifier) {
    static const struct {
        const char* code;
        ccLanguageType language;
    } kLanguages[] = {
        {"zh", kLanguageChinese},  {"en", kLanguageEnglish},   {"fr", kLanguageFrench},     {"it", kLanguageItalian},
        {"de", kLanguageGerman},   {"es", kLanguageSpanish},   {"ru", kLanguageRussian},    {"ko", kLanguageKorean},
        {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    // Without a separator find_first_of gives npos and the whole identifier is kept. "zh_Hans_CN"
    // is cut to "zh"; the comparison is case-sensitive, so "FR" matches no entry and gives
    // English.
    const std::string code = identifier.substr(0, identifier.find_first_of("-_.@"));
    for (const auto& entry : kLanguages) {
        if (code == entry.code) {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

void CCApplication::setResourceRootPath(const std::string& rootResDir) {
    if (rootResDir.empty()) {
        return;
    }
    m_resourceRootPath = rootResDir;
    if (m_resourceRootPath.back() != '/') {
        m_resourceRootPath += '/';
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    // Goes in front of the existing paths, so after a second call the newer root is searched first
    // and the older one is still in the list.
    searchPaths.insert(searchPaths.begin(), m_resourceRootPath);
    fileUtils->setSearchPaths(searchPaths);
}

void CCApplication::setStartupScriptFilename(const std::string& startupScriptFile) {
    m_startupScriptFilename = startupScriptFile;
    std::replace(m_startupScriptFilename.begin(), m_startupScriptFilename.end(), '\\', '/');
}

NS_CC_END
