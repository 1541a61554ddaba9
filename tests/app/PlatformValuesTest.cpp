// What the desktop platform layer answers without a window: virtual key codes and modifier
// flags of Qt keys, the language of a language identifier, the frame driver's period.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "CCApplication.h"
#include "CCDirectorCaller.h"
#include "CCQtEventTranslation.h"
#include "EngineWindow.h"
#include "platform/CCFileUtils.h"

using namespace pel2d;

// One key press and the code expected for it. The name also becomes the last part of the test's
// name, so it must be unique in the list and hold only letters, digits and underscores.
struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    unsigned short keyCode;
};

// GoogleTest finds this overload by the argument's type and prints the name on a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, QtKeyGivesTheVirtualKeyCodeOfItsKey) {
    EXPECT_EQ(ccKeyCodeFromQt(GetParam().qtKey, GetParam().modifiers), GetParam().keyCode);
}

// The modifiers matter for some keys: Key_1 gives 0x53 with KeypadModifier and 0x12 without. Shift
// changes what Qt reports, Key_Exclam in place of Key_1, yet the answer is again 0x12, because the
// code stands for the key and not for the character. The arrow carries KeypadModifier and still
// gives its own code, 0x7B. The last case fixes the answer for a key outside the table. 53 is
// decimal, 0x35 in the notation of the others.
INSTANTIATE_TEST_SUITE_P(Translation, KeyCodes,
                         ::testing::Values(KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 53},
                                           KeyCase{"LetterA", Qt::Key_A, Qt::NoModifier, 0x00},
                                           KeyCase{"LetterZ", Qt::Key_Z, Qt::ShiftModifier, 0x06},
                                           KeyCase{"ShiftedDigitIsItsDigitKey", Qt::Key_Exclam, Qt::ShiftModifier,
                                                   0x12},
                                           KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 0x24},
                                           KeyCase{"BackspaceIsDelete", Qt::Key_Backspace, Qt::NoModifier, 0x33},
                                           KeyCase{"DeleteIsForwardDelete", Qt::Key_Delete, Qt::NoModifier, 0x75},
                                           KeyCase{"DigitOnTheKeypad", Qt::Key_1, Qt::KeypadModifier, 0x53},
                                           KeyCase{"DigitOnTheMainKeys", Qt::Key_1, Qt::NoModifier, 0x12},
                                           KeyCase{"LeftArrow", Qt::Key_Left, Qt::KeypadModifier, 0x7B},
                                           KeyCase{"CtrlIsCommand", Qt::Key_Control, Qt::ControlModifier, 0x37},
                                           KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, 0x7A},
                                           KeyCase{"NoSuchKey", Qt::Key_Launch0, Qt::NoModifier, kCCKeyCodeUnknown}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Exact equality also catches surplus bits: one Qt modifier must give one flag, two must give the
// two flags joined by OR, and none must give zero.
TEST(ModifierFlags, CtrlIsCommandMetaIsControlAltIsOption) {
    EXPECT_EQ(ccModifierFlagsFromQt(Qt::ControlModifier), kCCEventModifierCommand);
    EXPECT_EQ(ccModifierFlagsFromQt(Qt::MetaModifier), kCCEventModifierControl);
    EXPECT_EQ(ccModifierFlagsFromQt(Qt::AltModifier | Qt::ShiftModifier),
              kCCEventModifierOption | kCCEventModifierShift);
    EXPECT_EQ(ccModifierFlagsFromQt(Qt::KeypadModifier), kCCEventModifierNumericPad);
    EXPECT_EQ(ccModifierFlagsFromQt(Qt::NoModifier), 0u);
}

struct LanguageCase {
    const char* identifier;
    ccLanguageType language;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << '"' << c.identifier << '"'; }

class Languages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Languages, IdentifierGivesItsLanguage) {
    EXPECT_EQ(CCApplication::languageFromIdentifier(GetParam().identifier), GetParam().language);
}

// Identifiers come with a hyphen or an underscore, with a script or an encoding after the
// language, or as the bare language. Dutch, which has no expected value of its own here, and the
// empty identifier both fall back to English.
INSTANTIATE_TEST_SUITE_P(Application, Languages,
                         ::testing::Values(LanguageCase{"en-GB", kLanguageEnglish},
                                           LanguageCase{"zh-Hans-CN", kLanguageChinese},
                                           LanguageCase{"pt-BR", kLanguagePortuguese},
                                           LanguageCase{"de_DE.UTF-8", kLanguageGerman},
                                           LanguageCase{"ar", kLanguageArabic}, LanguageCase{"nl-NL", kLanguageEnglish},
                                           LanguageCase{"", kLanguageEnglish}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "de_DE.UTF-8" becomes "de_DE_UTF_8", and the empty identifier needs
                             // a word of its own. Two identifiers differing only in punctuation,
                             // such as "en-GB" and "en_GB", would end up with the same name, which
                             // GoogleTest rejects.
                             std::string name = info.param.identifier;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for a negative char.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name.empty() ? std::string("Empty") : name;
                         });

// An interval asked for in seconds and the whole number of sixtieths the driver should make of it.
struct PeriodCase {
    const char* name;
    double seconds;
    int sixtieths;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }

class FramePeriods : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FramePeriods, IntervalIsWholeSixtiethsInSinglePrecision) {
    pelorin_test::qtApplication();  // the timer's event loop
    CCDirectorCaller* driver = CCDirectorCaller::sharedDirectorCaller();
    driver->setAnimationInterval(GetParam().seconds);
    EXPECT_EQ(driver->getInterval(), GetParam().sixtieths);
    // The expected value is divided in float and only then widened. Dividing in double would give
    // a slightly different number for 2/60, and this exact comparison would fail.
    EXPECT_EQ(driver->getPeriod(), static_cast<double>(static_cast<float>(GetParam().sixtieths) / 60.0f));
    EXPECT_TRUE(driver->isRunning());
    // After end() no driver exists, as the next line checks, so the following case starts with a
    // new one and not with this interval.
    driver->end();
    EXPECT_EQ(CCDirectorCaller::existingDirectorCaller(), nullptr);
    CCFileUtils::purgeFileUtils();
}

// Seconds times 60, with the fraction dropped: 0.04 gives 2.4 and so 2, and 0.25 gives 15. 1/120
// gives 0.5, which would drop to 0, so the lower limit of 1 applies.
INSTANTIATE_TEST_SUITE_P(Driver, FramePeriods,
                         ::testing::Values(PeriodCase{"ThirtyAFrame", 1.0 / 30, 2}, PeriodCase{"RoundedDown", 0.04, 2},
                                           PeriodCase{"Paused", 0.25, 15}, PeriodCase{"Sixtieth", 1.0 / 60, 1},
                                           PeriodCase{"BelowASixtiethIsOne", 1.0 / 120, 1}),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

TEST(Application, ResourceRootGetsATrailingSlashAndIsSearchedFirst) {
    // The smallest application that can be created: the overrides do nothing, and the false from
    // launching is what makes run() below return at once.
    struct App : CCApplication {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    // Nothing registers app explicitly, so constructing it must have made it the shared
    // application.
    EXPECT_EQ(CCApplication::sharedApplication(), &app);
    app.setResourceRootPath("/opt/pelorin/Resources");
    EXPECT_EQ(app.getResourceRootPath(), "/opt/pelorin/Resources/");
    // The search path must hold the root with its slash added, at the front, so that it is looked
    // in before any other folder.
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->getSearchPaths().front(), "/opt/pelorin/Resources/");
    // The literal holds a single backslash, which must come back as a forward slash.
    app.setStartupScriptFilename("scripts\\start.lua");
    EXPECT_EQ(app.getStartupScriptFilename(), "scripts/start.lua");
    EXPECT_EQ(app.run(), 0);  // launching failed: no frame driver
    EXPECT_EQ(CCDirectorCaller::existingDirectorCaller(), nullptr);
    CCFileUtils::purgeFileUtils();
}
