// Resource lookup, whole-file reading and the file-name lookup dictionary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCAutoreleasePool.h"
#include "CCCommon.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCFileUtilsLinux.h"
#include "CCString.h"
#include "TempDir.h"

using pel2d::CCFileUtils;
using pel2d::CCFileUtilsLinux;
namespace fs = std::filesystem;

namespace {

// Checks how names become paths and contents, using a small resource tree written afresh in a
// temporary folder for each test. The resource root and the shared file utilities object are
// global, so SetUp sets the root before it asks for a new object, and TearDown undoes both. That
// object remembers names it has resolved, so tests that change files or search paths purge its
// cache before they expect a new answer. The log tests at the end use no files; they compare
// captured output and the text handed to a message box handler.
void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The version is left as %d for snprintf, so one text yields both an accepted and a refused
// dictionary. Its single entry renames a.png to b.png.
const char* kLookupPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>\n"
    "  <key>metadata</key><dict><key>version</key><integer>%d</integer></dict>\n"
    "  <key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>\n"
    "</dict></plist>\n";

// A resource folder of our own:
//   res/a.png  res/b.png  res/empty.bin  res/dir/a.png  res/dir/hd/a.png  res/folder/
// and a file beside it, outside.txt, that relative names must never reach.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pel2d::CCPoolManager::purgePoolManager();
        root_ = (tmp_.path() / "res").string();
        // Each file holds different text, so the contents alone tell which of several files called
        // a.png was read.
        writeText(root_ + "/a.png", "A");
        writeText(root_ + "/b.png", "BB");
        writeText(root_ + "/empty.bin", "");
        writeText(root_ + "/dir/a.png", "dir A");
        writeText(root_ + "/dir/hd/a.png", "dir hd A");
        fs::create_directories(root_ + "/folder");
        writeText(tmp_.file("outside.txt"), "secret");
        CCFileUtilsLinux::setResourceRoot(root_);
        // Dropping the old object after the root is set means the next one starts with this root
        // and without cached paths from an earlier test.
        CCFileUtils::purgeFileUtils();
        fu_ = CCFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        CCFileUtilsLinux::setResourceRoot("");
        pel2d::CCPoolManager::purgePoolManager();
    }

    // Reads a file by name and returns its text. A failed read gives "<null>", so it cannot be
    // mistaken for an empty file, which gives "". The buffer belongs to the caller, hence the
    // delete[].
    std::string readAll(const char* name) {
        unsigned long size = 0;
        unsigned char* data = fu_->getFileData(name, "rb", &size);
        if (data == nullptr) return "<null>";
        std::string text(reinterpret_cast<char*>(data), size);
        delete[] data;
        return text;
    }

    pelorin_test::TempDir tmp_;
    std::string root_;
    CCFileUtils* fu_ = nullptr;
};

}  // namespace

TEST_F(FileUtilsTest, RelativeNamesResolveInResourcesAndAreCached) {
    EXPECT_EQ(fu_->fullPathForFilename("a.png"), root_ + "/a.png");
    EXPECT_EQ(readAll("a.png"), "A");

    // The cached answer survives a change of search paths until the cache is purged.
    const std::string other = (tmp_.path() / "other").string();
    // The new folder really holds an a.png, so getting the old path back below is the work of the
    // cache and not of a missing file.
    writeText(other + "/a.png", "other A");
    fu_->setSearchPaths({other});
    EXPECT_EQ(fu_->fullPathForFilename("a.png"), root_ + "/a.png");
    fu_->purgeCachedEntries();
    EXPECT_EQ(fu_->fullPathForFilename("a.png"), other + "/a.png");
    // The resource root was appended after the given paths.
    EXPECT_EQ(fu_->fullPathForFilename("b.png"), root_ + "/b.png");

    // A miss resolves to nothing and is not cached.
    EXPECT_EQ(fu_->fullPathForFilename("late.png"), "");
    writeText(root_ + "/late.png", "L");
    EXPECT_EQ(fu_->fullPathForFilename("late.png"), root_ + "/late.png");

    // Absolute names are used as they are, existing or not.
    const std::string absent = root_ + "/absent.png";
    EXPECT_EQ(fu_->fullPathForFilename(absent.c_str()), absent);
    writeText(absent, "now");
    EXPECT_EQ(readAll(absent.c_str()), "now");
}

TEST_F(FileUtilsTest, ResolutionOrdersComeAfterTheNamesOwnFolder) {
    fu_->setSearchResolutionsOrder({"hd"});
    // The setter adds the missing slash and appends an empty entry, which stands for the name's
    // own folder without a subfolder.
    EXPECT_EQ(fu_->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    // The entry goes between folder and file name: dir/ + hd/ + a.png, not hd/dir/a.png.
    EXPECT_EQ(fu_->fullPathForFilename("dir/a.png"), root_ + "/dir/hd/a.png");
    EXPECT_EQ(fu_->fullPathForFilename("a.png"), root_ + "/a.png");  // no hd/ copy at the top

    fs::remove(root_ + "/dir/hd/a.png");
    // Without the purge the cached path of the deleted file would still be returned.
    fu_->purgeCachedEntries();
    EXPECT_EQ(fu_->fullPathForFilename("dir/a.png"), root_ + "/dir/a.png");

    fu_->addSearchResolutionsOrder("sd");
    // Adding differs from setting: the text is appended as given, without a slash, and lands after
    // the empty entry.
    EXPECT_EQ(fu_->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", "", "sd"}));
    // The list already has an empty entry, so none is appended and the given order stays.
    fu_->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(fu_->getSearchResolutionsOrder(), (std::vector<std::string>{"", "hd/"}));

    fu_->setSearchPaths({"/abs", "rel"});
    // Search paths follow the same rule: slashes are completed and an empty entry, the resource
    // root, ends the list. Unlike the resolution order, addSearchPath completes the slash as well.
    EXPECT_EQ(fu_->getSearchPaths(), (std::vector<std::string>{"/abs/", "rel/", ""}));
    fu_->addSearchPath("more");
    EXPECT_EQ(fu_->getSearchPaths().back(), "more/");
    fu_->setSearchPaths({"x/", ""});
    EXPECT_EQ(fu_->getSearchPaths(), (std::vector<std::string>{"x/", ""}));
}

TEST_F(FileUtilsTest, NamesNeverLeaveTheResourceFolderAndFoldersAreNotFiles) {
    const std::string outsideAbs = tmp_.file("outside.txt");
    EXPECT_EQ(readAll(outsideAbs.c_str()), "secret");  // absolute paths are the caller's choice

    const char* escaping[] = {"../outside.txt", "dir/../../outside.txt", "./../outside.txt"};
    for (const char* name : escaping) {
        EXPECT_EQ(fu_->fullPathForFilename(name), "") << name;
        EXPECT_EQ(readAll(name), "<null>") << name;
        EXPECT_FALSE(fu_->isFileExist(name)) << name;
    }
    // Also through an absolute search path.
    fu_->setSearchPaths({root_ + "/dir"});
    // Seen from res/dir, two steps up is the folder that holds outside.txt.
    EXPECT_EQ(readAll("../../outside.txt"), "<null>");
    // An empty list leaves just the resource root, which the next lookups need.
    fu_->setSearchPaths({});

    // Climbing and coming back down stays inside.
    EXPECT_EQ(readAll("dir/../b.png"), "BB");

    EXPECT_EQ(fu_->fullPathForFilename("folder"), "");
    EXPECT_EQ(readAll((root_ + "/folder").c_str()), "<null>");
    EXPECT_FALSE(fu_->isFileExist(root_ + "/folder"));
}

TEST_F(FileUtilsTest, NamesMissingFromTheResourcesAreNeverTakenFromTheCurrentFolder) {
    // The process stands in a folder holding files the resources lack, with one more a level up.
    const std::string cwd = tmp_.file("cwd/sub");
    writeText(tmp_.file("cwd/above.txt"), "above");
    writeText(cwd + "/here.txt", "current folder");
    writeText(cwd + "/a.png", "not the resource");
    // This dictionary is well formed and has the accepted version, so only its location can keep
    // it from being loaded.
    writeText(cwd + "/lookup.plist",
              "<plist><dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict>"
              "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict></dict></plist>");
    // Restores the working folder when the test body is left, early returns included. That happens
    // before the fixture's members, the temporary folder among them, are destroyed. The old path
    // is read in the initialiser, before the constructor body changes it.
    struct CurrentFolder {
        explicit CurrentFolder(const std::string& path) : before(fs::current_path()) { fs::current_path(path); }
        ~CurrentFolder() { fs::current_path(before); }
        fs::path before;
    } inside(cwd);

    for (const char* name : {"here.txt", "./here.txt", "../above.txt", "lookup.plist"}) {
        EXPECT_EQ(fu_->fullPathForFilename(name), "") << name;
        EXPECT_EQ(readAll(name), "<null>") << name;
        // Building a string from a file must obey the same limit as the other two calls.
        EXPECT_EQ(pel2d::CCString::createWithContentsOfFile(name), nullptr) << name;
    }
    // The resource of the same name is the one found, and a lookup dictionary that is only in
    // the current folder is not read.
    EXPECT_EQ(readAll("a.png"), "A");
    fu_->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(fu_->getNewFilename("a.png"), "a.png");
}

TEST_F(FileUtilsTest, ExistenceTestsAndWholeFiles) {
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {"a.png", false},  // bare names are not looked up
        {"dir/a.png", true},      {"dir/none.png", false},      {"", false},
        {root_ + "/b.png", true}, {root_ + "/none.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(fu_->isFileExist(c.path), c.exists) << c.path;

    // The 7 is a marker: reading 0 afterwards proves that the call wrote the size itself, both for
    // an empty file and for a missing one.
    unsigned long size = 7;
    unsigned char* data = fu_->getFileData("empty.bin", "rb", &size);
    // An empty file still yields a buffer that must be deleted; only a failed read returns null.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
    size = 7;
    EXPECT_EQ(fu_->getFileData("missing.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fu_->getFileData(nullptr, "rb", &size), nullptr);
}

TEST_F(FileUtilsTest, RelativeFilesAndWritablePath) {
    // The result is the second name up to its last slash, followed by the first name. Without a
    // slash the first name stands alone. The files need not exist: there is no dir/sub in the
    // tree.
    struct Case {
        const char* name;
        const char* relativeTo;
        const char* expected;
    } cases[] = {
        {"b.png", "dir/sub/a.plist", "dir/sub/b.png"},
        {"b.png", "a.plist", "b.png"},
        {"b.png", "/abs/a.plist", "/abs/b.png"},
    };
    for (const Case& c : cases) EXPECT_STREQ(fu_->fullPathFromRelativeFile(c.name, c.relativeTo), c.expected);

    const char* saved = getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedText = saved != nullptr ? saved : "";
    const std::string cache = (tmp_.path() / "cache").string();
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string writable = fu_->getWritablePath();
    // The environment is restored before the checks. A variable that was unset is removed again,
    // since setting it to an empty text would not be the same.
    if (saved != nullptr)
        setenv("XDG_CACHE_HOME", savedText.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(writable, cache + "/pelorin/");
    // The test never created this folder, so getWritablePath must have done it.
    EXPECT_TRUE(fs::is_directory(writable));

    // The text is the Itanium ABI spelling of pel2d::CCFileUtils, where 5 and 11 are the lengths
    // of the two names. The check therefore relies on a compiler that uses that ABI.
    EXPECT_EQ(fu_->getClassTypeInfo(), pel2d::getHashCodeByString("N5pel2d11CCFileUtilsE"));
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesRequests) {
    pel2d::CCDictionary* lookup = new pel2d::CCDictionary();
    lookup->setObject(pel2d::CCString::create("b.png"), std::string("a.png"));
    lookup->setObject(pel2d::CCString::create(""), std::string("dir/a.png"));
    fu_->setFilenameLookupDictionary(lookup);
    fu_->setFilenameLookupDictionary(lookup);  // the same one again stays set
    // One reference is the test's and one is held by the file utilities. Setting the same
    // dictionary twice must neither add a third nor lose the second.
    EXPECT_EQ(lookup->retainCount(), 2u);
    // From here on the dictionary lives only through the reference held by the file utilities.
    lookup->release();

    EXPECT_EQ(fu_->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(fu_->getNewFilename("dir/a.png"), "dir/a.png");  // empty replacement ignored
    // Renaming comes before the search, so asking for a.png finds and reads b.png although a.png
    // exists too.
    EXPECT_EQ(fu_->fullPathForFilename("a.png"), root_ + "/b.png");
    EXPECT_EQ(readAll("a.png"), "BB");
    EXPECT_EQ(fu_->fullPathForFilename("dir/a.png"), root_ + "/dir/a.png");
    // Only the file name is replaced; the folder still comes from the second argument.
    EXPECT_STREQ(fu_->fullPathFromRelativeFile("a.png", "x/y.plist"), "x/b.png");

    fu_->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ(fu_->getNewFilename("a.png"), "a.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFileNeedsVersionOne) {
    char text[1024];
    snprintf(text, sizeof text, kLookupPlist, 2);
    writeText(root_ + "/lookup2.plist", text);
    snprintf(text, sizeof text, kLookupPlist, 1);
    writeText(root_ + "/lookup1.plist", text);

    // The order matters: the refused version and the missing file are tried while no dictionary is
    // set, and the refused one again after a good load, to show that a failure neither sets nor
    // clears anything.
    fu_->loadFilenameLookupDictionaryFromFile("lookup2.plist");
    EXPECT_EQ(fu_->getNewFilename("a.png"), "a.png");
    fu_->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(fu_->getNewFilename("a.png"), "a.png");
    fu_->loadFilenameLookupDictionaryFromFile("lookup1.plist");
    EXPECT_EQ(fu_->getNewFilename("a.png"), "b.png");
    fu_->loadFilenameLookupDictionaryFromFile("lookup2.plist");  // ignored: the old one stays
    EXPECT_EQ(fu_->getNewFilename("a.png"), "b.png");
}

// The platform's diagnostics, which live beside the file utilities.
TEST(PlatformLog, PrefixesAndCutsLongMessages) {
    testing::internal::CaptureStdout();
    pel2d::CCLog("%s %d", "value", 7);
    pel2d::CCLog("%s", std::string(20000, 'x').c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // The limit applies to the message alone: the prefix and the newline come on top of
    // kMaxLogLength characters.
    const std::string expected = "Pel2d: value 7\nPel2d: " + std::string(pel2d::kMaxLogLength, 'x') + "\n";
    EXPECT_EQ(out, expected);

    // Static, because a lambda without captures can still reach it.
    static std::string shown;
    pel2d::CCSetMessageBoxHandler(
        [](const char* message, const char* title) { shown = std::string(message) + "|" + title; });
    // The null message must arrive as empty text, since the handler builds a std::string from it
    // and a null pointer is not allowed there.
    pel2d::CCMessageBox(nullptr, "Edit the playing Layer!");
    // Takes the handler out again so that later tests do not write into shown.
    pel2d::CCSetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "|Edit the playing Layer!");
}

TEST(PlatformLog, ScriptLinesAreWrittenAsTheyAre) {
    testing::internal::CaptureStdout();
    // The percent signs must come out unchanged, so the line cannot be used as a format string.
    pel2d::CCLuaLog("100% %s");
    pel2d::CCLuaLog(nullptr);
    fflush(stdout);
    // The first newline ends the script line; the second is all that the null call writes.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% %s\n\n");
}
