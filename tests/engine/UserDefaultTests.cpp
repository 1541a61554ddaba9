// The engine's settings store and the one-way move out of the older XML settings file.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CCFileUtils.h"
#include "GuardedFifo.h"
#include "TempDir.h"
#include "user_default/CCUserDefault.h"

using pel2d::CCUserDefault;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, so a search for missing text also succeeds when the file is gone.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Points the shared store at two paths in a temporary folder, one for the current settings and one
// for the older XML file, so that the tests do not touch the user's own settings.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults_ = dir_.file("config/pelorin/pel2d-defaults.conf");
        legacy_ = dir_.file("UserDefault.xml");
        // The shared object is dropped before the paths change, so the next sharedUserDefault()
        // call starts from the new files and not from values in memory.
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault::setStorageLocation(defaults_, legacy_);
    }
    void TearDown() override {
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault::setStorageLocation("", "");
        pel2d::CCFileUtils::purgeFileUtils();
    }

    // The children go in as raw XML without escaping, and an existing file is replaced. The stream
    // is a temporary that closes at the end of the statement, so the file is complete on return.
    void writeLegacy(const std::string& children) {
        std::ofstream(legacy_) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" << children
                               << "</userDefaultRoot>\n";
    }

    // Drops everything in memory and reads the file again, as a new process would.
    void reopen() {
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault::setStorageLocation(defaults_, legacy_);
    }

    pelorin_test::TempDir dir_;
    std::string defaults_, legacy_;
};

}  // namespace

// Writes one value of each kind and reads them all back twice, first from memory and then from the
// file.
TEST_F(UserDefaultTest, ValuesRoundTripThroughTheFileAndSurvivePurge) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getIntegerForKey("never"), 0);
    EXPECT_EQ(ud->getIntegerForKey("never", 5), 5);
    EXPECT_EQ(ud->getStringForKey("never", "dflt"), "dflt");
    // Reading missing keys gives defaults but must not create the file.
    EXPECT_FALSE(fs::exists(defaults_));

    ud->setBoolForKey("flag", true);
    ud->setIntegerForKey("count", -123456);
    ud->setFloatForKey("ratio", 0.1f);
    ud->setDoubleForKey("precise", 0.1);
    // The file holds one entry per line, so line breaks, edge spaces and percent signs in keys and
    // values have to be written escaped. The key with "%41" checks that the percent sign itself is
    // escaped; otherwise it would come back as "A".
    ud->setStringForKey("name", "a <b> & \"c\"\n  two lines");
    ud->setStringForKey("blank", "");
    ud->setStringForKey("spaces", "   ");
    ud->setStringForKey("odd key %41\t", "100% \r\n");
    ud->flush();
    EXPECT_TRUE(fs::exists(defaults_));

    // Numbers go to the file in the C locale whatever the process locale.
    const char* oldLocale = setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string savedLocale = oldLocale != nullptr ? oldLocale : "C";
    // Where this locale is missing the call fails and changes nothing, so the check below still
    // holds but shows less.
    setlocale(LC_ALL, "de_DE.UTF-8");  // where installed, its decimal point is a comma
    ud->setDoubleForKey("half", 0.5);
    setlocale(LC_ALL, savedLocale.c_str());
    // No flush comes in between, so this also shows that setting a value writes the file.
    EXPECT_NE(slurp(defaults_).find("double half 0.5\n"), std::string::npos);

    for (int pass = 0; pass < 2; ++pass) {
        ud = CCUserDefault::sharedUserDefault();
        EXPECT_TRUE(ud->getBoolForKey("flag"));
        EXPECT_EQ(ud->getIntegerForKey("count"), -123456);
        EXPECT_EQ(ud->getFloatForKey("ratio"), 0.1f);
        EXPECT_EQ(ud->getDoubleForKey("precise"), 0.1);
        EXPECT_EQ(ud->getDoubleForKey("half"), 0.5);
        EXPECT_EQ(ud->getStringForKey("name"), "a <b> & \"c\"\n  two lines");
        EXPECT_EQ(ud->getStringForKey("blank", "dflt"), "");
        EXPECT_EQ(ud->getStringForKey("spaces"), "   ");
        EXPECT_EQ(ud->getStringForKey("odd key %41\t"), "100% \r\n");
        // Values read as other kinds the way the platform converts them.
        EXPECT_EQ(ud->getStringForKey("count"), "-123456");
        // 0.1 is cut to 0 as an integer, and in the next line any number other than 0 reads as
        // true.
        EXPECT_EQ(ud->getIntegerForKey("ratio"), 0);
        EXPECT_TRUE(ud->getBoolForKey("count"));
        reopen();  // the second pass reads everything back from the file
    }

    // A null key is ignored.
    ud = CCUserDefault::sharedUserDefault();
    ud->setIntegerForKey(nullptr, 3);
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 9), 9);
}

// An entry with an empty key must not be stored, and reading one gives the caller's default. The
// valid entry written next to it has to survive the reopen.
TEST_F(UserDefaultTest, AnEmptyKeyIsRefusedAndTheFileStaysReadable) {
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setIntegerForKey("kept", 7);
    ud->setStringForKey("", "lost");
    ud->setBoolForKey("", true);
    ud->setIntegerForKey("", 3);
    ud->setFloatForKey("", 1.5f);
    ud->setDoubleForKey("", 2.5);
    ud->flush();
    EXPECT_EQ(ud->getStringForKey("", "none"), "none");
    EXPECT_EQ(ud->getIntegerForKey("", 9), 9);

    reopen();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("kept"), 7);
    // A file with a line that cannot be read is kept under this name, so its absence shows that
    // the refused keys left nothing broken behind.
    EXPECT_FALSE(fs::exists(defaults_ + ".unreadable"));
}

// Reading a key moves it: the value is copied to the new file and its element leaves the XML. Keys
// that have not been touched stay in the older file until they are read or written.
TEST_F(UserDefaultTest, OlderFileMovesKeyByKey) {
    writeLegacy("<a>42</a><flag>True</flag><hollow></hollow><text>old</text><pi>3.25</pi>");
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ASSERT_TRUE(CCUserDefault::isXMLFileExist());

    EXPECT_EQ(ud->getIntegerForKey("a"), 42);
    EXPECT_EQ(slurp(legacy_).find("<a>"), std::string::npos);
    EXPECT_NE(slurp(defaults_).find("42"), std::string::npos);
    EXPECT_EQ(ud->getIntegerForKey("a"), 42);  // now from the user defaults

    // The default is true, so false here comes from the stored "True" and not from a missing key.
    EXPECT_FALSE(ud->getBoolForKey("flag", true));  // only "true" reads as true
    EXPECT_FLOAT_EQ(ud->getFloatForKey("pi"), 3.25f);

    // An element without content goes away and the read falls through to the default.
    EXPECT_EQ(ud->getIntegerForKey("hollow", 17), 17);
    EXPECT_EQ(slurp(legacy_).find("hollow"), std::string::npos);

    // Writing drops the old value for good.
    ud->setStringForKey("text", "new");
    // The file has to exist for the next check to mean anything, since slurp() gives an empty
    // string for a missing one.
    ASSERT_TRUE(fs::exists(legacy_));
    EXPECT_EQ(slurp(legacy_).find("text"), std::string::npos);

    // The root is empty now: the next lookup of any key deletes the file.
    EXPECT_EQ(ud->getStringForKey("text"), "new");
    // The value of "a" must still be there once the older file is gone, because it was moved when
    // it was first read.
    EXPECT_FALSE(fs::exists(legacy_));
    EXPECT_EQ(ud->getIntegerForKey("a"), 42);
}

// Covers three kinds of damage: an older file that is not XML, a settings file that is garbage as
// a whole, and one with a few bad lines.
TEST_F(UserDefaultTest, UnreadableFilesLoseNothing) {
    // A broken older file is ignored.
    std::ofstream(legacy_) << "<<< not xml";
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getIntegerForKey("a", 4), 4);

    // A broken defaults file is set aside, not overwritten by the next change.
    fs::create_directories(fs::path(defaults_).parent_path());
    std::ofstream(defaults_) << "garbage that was once settings";
    reopen();
    ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getIntegerForKey("x", 2), 2);
    // This change writes a new settings file, while the garbage has to remain whole under the
    // ".unreadable" name.
    ud->setIntegerForKey("x", 8);
    EXPECT_EQ(slurp(defaults_ + ".unreadable"), "garbage that was once settings");
    reopen();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("x"), 8);

    // A damaged line costs only itself: the readable entries stay, the file is kept aside.
    const std::string damaged = "# pel2d user defaults 1\ninteger x 8\nnonsense\nstring s %ZZ\nstring t ok\n";
    // Of the four entry lines two are good: x and t. "nonsense" has no kind or key, and "%ZZ" is
    // no valid escape because ZZ are not hex digits, so s falls back to its default.
    std::ofstream(defaults_) << damaged;
    reopen();
    ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getIntegerForKey("x"), 8);
    EXPECT_EQ(ud->getStringForKey("t"), "ok");
    EXPECT_EQ(ud->getStringForKey("s", "none"), "none");
    // The copy is the whole damaged file, including the lines that could be read, so nothing is
    // lost for a later repair by hand.
    EXPECT_EQ(slurp(defaults_ + ".unreadable"), damaged);
    reopen();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("t"), "ok");
}

// Opening a FIFO for reading normally blocks until a writer comes, which would hang the program at
// start-up. The store has to see what kind of file it is before it waits on it.
TEST_F(UserDefaultTest, FilesThatAreNoRegularFileOrTooLargeAreNotReadAndTheDefaultsAreKeptAside) {
    fs::create_directories(fs::path(defaults_).parent_path());
    const std::string aside = defaults_ + ".unreadable";
    {
        pelorin_test::GuardedFifo fifo(defaults_);
        ASSERT_TRUE(fifo.made());
        int x = 0;
        const bool waited = fifo.readerWaited([&] {
            reopen();
            x = CCUserDefault::sharedUserDefault()->getIntegerForKey("x", 3);
        });
        EXPECT_FALSE(waited) << "the reader waited on the FIFO";
        EXPECT_EQ(x, 3);
        // The FIFO itself was moved aside, which leaves the settings path free for a new file.
        EXPECT_TRUE(fs::is_fifo(aside));
        EXPECT_FALSE(fs::exists(defaults_));
    }
    // Frees the name, because the oversized file below has to be moved to the same place.
    fs::remove(aside);
    // A comment line of 2 << 20 = 2097152 characters stands before a valid entry. Getting the
    // default 3 and not 8 shows that the file was turned down for its size.
    std::ofstream(defaults_) << "# pel2d user defaults 1\n" << std::string(2 << 20, '#') << "\ninteger x 8\n";
    reopen();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("x", 3), 3);
    EXPECT_GT(fs::file_size(aside), 2u << 20);

    // the older XML file as a FIFO is not there at all
    pelorin_test::GuardedFifo legacy(legacy_);
    ASSERT_TRUE(legacy.made());
    // Starts as true, so the false expected below has to come from the call inside the lambda.
    bool there = true;
    std::string y;
    const bool waited = legacy.readerWaited([&] {
        reopen();
        there = CCUserDefault::isXMLFileExist();
        y = CCUserDefault::sharedUserDefault()->getStringForKey("y", "none");
    });
    EXPECT_FALSE(waited) << "the reader waited on the FIFO";
    EXPECT_FALSE(there);
    EXPECT_EQ(y, "none");
}

// Both variables are pointed into the temporary folder while the paths are worked out, and then
// put back before anything is checked.
TEST_F(UserDefaultTest, PlatformPlacesFollowTheXdgFolders) {
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    } saved[] = {{"XDG_CONFIG_HOME", false, ""}, {"XDG_CACHE_HOME", false, ""}};
    // Remembers whether a variable was set at all, since an unset one has to be unset again and
    // not left empty. The value is copied because setenv may invalidate the pointer from getenv.
    for (Saved& s : saved) {
        const char* v = getenv(s.name);
        s.had = v != nullptr;
        s.value = s.had ? v : "";
    }
    setenv("XDG_CONFIG_HOME", dir_.file("cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);

    CCUserDefault::setStorageLocation("", "");
    // Works out both paths from the environment, so it has to run while the two variables still
    // point into the temporary folder.
    CCUserDefault::initXMLFilePath();
    const std::string defaultsFile = CCUserDefault::getDefaultsFilePath();
    const std::string legacyFile = CCUserDefault::getXMLFilePath();

    for (const Saved& s : saved) {
        if (s.had)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
    // The current settings belong under the config folder, while the older XML file is looked for
    // under the cache folder.
    EXPECT_EQ(defaultsFile, dir_.file("cfg") + "/pelorin/pel2d-defaults.conf");
    EXPECT_EQ(legacyFile, dir_.file("cache") + "/pelorin/UserDefault.xml");
}
