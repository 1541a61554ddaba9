#ifndef PEL2D_CCAPPLICATIONPROTOCOL_H
#define PEL2D_CCAPPLICATIONPROTOCOL_H

// The interface of the engine's application object, without its platform. The platform's
// application class (the one the program derives its own application from) implements it and
// drives the frames; the director reaches it through currentApplication() to change the frame
// period.

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Languages getCurrentLanguage answers; any language not listed counts as English.
enum ccLanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic
};

/// Platform codes answered by getTargetPlatform.
enum TargetPlatform { kTargetLinux = 1, kTargetMacOS = 2 };

class CC_DLL CCApplicationProtocol {
public:
    /// The newest application object becomes the current one.
    CCApplicationProtocol();
    /// Stops being the current application when it was.
    virtual ~CCApplicationProtocol();

    /// Sets up the director and the first scene; false means nothing is run.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    /// Rebuilds the frame timer with the period for the requested seconds
    /// (frameTimerSixtieths).
    virtual void setAnimationInterval(double interval) = 0;
    virtual ccLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;

    /// The application object constructed last that still exists, or null.
    static CCApplicationProtocol* currentApplication();

    /// The frame timer's period, in whole sixtieths of a second, for a requested interval:
    /// rounded down, and never below one sixtieth (a period of 0 would spin the run loop).
    static int frameTimerSixtieths(double interval);
    /// That period in seconds, computed in single precision (2 / 60 for 1/30 s).
    static double frameTimerPeriod(double interval);
};

NS_CC_END

#endif  // PEL2D_CCAPPLICATIONPROTOCOL_H
