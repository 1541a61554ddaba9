// XML property lists into engine containers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CCArray.h"
#include "CCAutoreleasePool.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCFileUtilsLinux.h"
#include "CCString.h"
#include "TempDir.h"

using namespace pel2d;

namespace {

// Writes small property lists to files and checks the containers the file utilities build from
// them. plist() wraps a body in the XML header and root element, write() puts it on disk, and
// readDict() or readArray() loads it; text() turns a leaf back into a string to compare.
// Containers from those two readers carry one reference that the test has to release, while the
// createWithContentsOfFile forms belong to the autorelease pool. The shared file utilities and the
// pool manager are purged after each test, so neither carries state into the next.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A null object and an object of another kind both fail the cast and give the marker. An absent
// key therefore fails a comparison instead of crashing, and stays distinct from an empty string.
std::string text(CCObject* object) {
    CCString* s = dynamic_cast<CCString*>(object);
    return s != nullptr ? s->getCString() : "<not a string>";
}

class PlistTest : public ::testing::Test {
protected:
    void SetUp() override { CCPoolManager::purgePoolManager(); }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        CCPoolManager::purgePoolManager();
    }

    // Returns the path, so a call can be nested straight in a reader's. The unnamed stream dies at
    // the end of its statement, which flushes and closes the file before the path is handed out.
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The caller owns the one reference of the result, and must release it even when the file was
    // bad and the container is empty.
    CCDictionary* readDict(const std::string& path) {
        return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(path);
    }
    CCArray* readArray(const std::string& path) {
        return CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(path);
    }

    pelorin_test::TempDir dir_;
};

}  // namespace

TEST_F(PlistTest, DictionaryValuesBecomeEngineObjects) {
    const std::string path = write("frames.plist", plist(R"(<dict>
  <key>name</key><string>brush &amp; pen</string>
  <key>count</key><integer>42</integer>
  <key>negative</key><integer>-7</integer>
  <key>ratio</key><real>0.25</real>
  <key>whole</key><real>3.0</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>when</key><date>2013-07-18T10:09:20Z</date>
  <key>blob</key><data>AAEC</data>
  <key>empty</key><string/>
  <key>frames</key>
  <dict>
    <key>a.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string></dict>
  </dict>
  <key>list</key><array><string>x</string><integer>1</integer><array/></array>
</dict>)"));

    CCDictionary* dict = readDict(path);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->retainCount(), 1u);
    // Twelve keys are written: eight leaves, two containers, the date and the data. Without the
    // last two, 10 are left.
    EXPECT_EQ(dict->count(), 10u);  // the date and the data are left out
    // Leaves come back as strings whatever their XML kind: the real 3.0 as "3", true as "1", false
    // as "0", and the escaped ampersand as a plain one.
    struct Case {
        const char* key;
        const char* value;
    } leaves[] = {{"name", "brush & pen"}, {"count", "42"}, {"negative", "-7"}, {"ratio", "0.25"},
                  {"whole", "3"},          {"yes", "1"},    {"no", "0"},        {"empty", ""}};
    for (const Case& c : leaves) EXPECT_EQ(text(dict->objectForKey(std::string(c.key))), c.value) << c.key;
    EXPECT_EQ(dict->objectForKey(std::string("when")), nullptr);
    EXPECT_EQ(dict->objectForKey(std::string("blob")), nullptr);

    CCDictionary* frames = dynamic_cast<CCDictionary*>(dict->objectForKey(std::string("frames")));
    ASSERT_NE(frames, nullptr);
    // A count of 2 would mean the reader kept the reference it made the child with, and the child
    // would outlive the release of its parent.
    EXPECT_EQ(frames->retainCount(), 1u);  // held by its parent only
    CCDictionary* a = dynamic_cast<CCDictionary*>(frames->objectForKey(std::string("a.png")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(text(a->objectForKey(std::string("frame"))), "{{0,0},{16,16}}");

    CCArray* list = dynamic_cast<CCArray*>(dict->objectForKey(std::string("list")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(text(list->objectAtIndex(0)), "x");
    EXPECT_EQ(text(list->objectAtIndex(1)), "1");
    // An empty array element is a value like the others: it keeps its place at index 2 instead of
    // being dropped.
    CCArray* inner = dynamic_cast<CCArray*>(list->objectAtIndex(2));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->count(), 0u);
    EXPECT_EQ(inner->retainCount(), 1u);
    dict->release();
}

// Five elements go in and the date and data drop out without leaving gaps, so the real moves from
// index 3 to 1 and the dictionary from 4 to 2.
TEST_F(PlistTest, ArraysSkipUnknownKindsAndKeepOrder) {
    const std::string path =
        write("list.plist", plist("<array><string>first</string><date>2001-01-01T00:00:00Z</date><data>AA==</data>"
                                  "<real>-1.5</real><dict><key>k</key><string>v</string></dict></array>"));
    CCArray* array = readArray(path);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->retainCount(), 1u);
    ASSERT_EQ(array->count(), 3u);
    EXPECT_EQ(text(array->objectAtIndex(0)), "first");
    EXPECT_EQ(text(array->objectAtIndex(1)), "-1.5");
    CCDictionary* d = dynamic_cast<CCDictionary*>(array->objectAtIndex(2));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d->objectForKey(std::string("k"))), "v");
    array->release();

    // The wrong top-level kind gives an empty container of the asked kind.
    CCDictionary* dict = readDict(path);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 0u);
    dict->release();
}

// A fault anywhere rejects the whole document: unclosed.plist holds a complete pair before its
// missing end tags, yet its count is 0. An unknown element is such a fault, unlike a date or data,
// which is only skipped.
TEST_F(PlistTest, BadFilesGiveEmptyContainers) {
    // nested(2) gives two arrays, one inside the other, around a single string. The depth of
    // 100000 is there because a reader recursing without a limit could exhaust the stack on it.
    auto nested = [](int depth) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += "<array>";
        body += "<string>deep</string>";
        for (int i = 0; i < depth; ++i) body += "</array>";
        return body;
    };
    // The limit counts the top dictionary too: nested(maxDepth) inside it makes maxDepth + 1
    // containers and is refused, nested(maxDepth - 1) makes exactly maxDepth and loads.
    const int maxDepth = CCFileUtilsLinux::kMaxPlistDepth;
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"notxml.plist", "this is not a property list"},
        {"unclosed.plist", "<plist><dict><key>a</key><string>b</string>"},
        {"lonekey.plist", plist("<dict><key>a</key></dict>")},
        {"valuefirst.plist", plist("<dict><string>a</string><string>b</string></dict>")},
        {"badint.plist", plist("<dict><key>a</key><integer>12abc</integer></dict>")},
        {"badreal.plist", plist("<dict><key>a</key><real>one</real></dict>")},
        {"unknown.plist", plist("<dict><key>a</key><colour>red</colour></dict>")},
        // The top dictionary and maxDepth arrays: one container too many.
        {"toodeep.plist", plist("<dict><key>a</key>" + nested(maxDepth) + "</dict>")},
        {"abyss.plist", plist("<dict><key>a</key>" + nested(100000) + "</dict>")},
        {"empty.plist", ""},
    };
    for (const Case& c : cases) {
        CCDictionary* dict = readDict(write(c.name, c.content));
        ASSERT_NE(dict, nullptr) << c.name;
        EXPECT_EQ(dict->count(), 0u) << c.name;
        EXPECT_EQ(dict->retainCount(), 1u) << c.name;
        dict->release();
    }

    // A file that was never written behaves like a broken one: an empty container, not null.
    CCDictionary* missing = readDict(dir_.file("missing.plist"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0u);
    missing->release();
    CCArray* missingArray = readArray(dir_.file("missing.plist"));
    ASSERT_NE(missingArray, nullptr);
    EXPECT_EQ(missingArray->count(), 0u);
    EXPECT_EQ(missingArray->retainCount(), 1u);
    missingArray->release();

    // Exactly the deepest nesting allowed still loads.
    CCDictionary* deep = readDict(write("deep.plist", plist("<dict><key>a</key>" + nested(maxDepth - 1) + "</dict>")));
    EXPECT_EQ(deep->count(), 1u);
    deep->release();
}

TEST_F(PlistTest, ContainerFactoriesReadThroughTheFileUtilities) {
    const std::string dictPath = write("d.plist", plist("<dict><key>k</key><string>v</string></dict>"));
    const std::string arrayPath = write("a.plist", plist("<array><integer>5</integer></array>"));

    // The thread-safe form bypasses the pool and hands its one reference to the caller, hence the
    // release below.
    CCDictionary* owned = CCDictionary::createWithContentsOfFileThreadSafe(dictPath.c_str());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->retainCount(), 1u);
    EXPECT_EQ(text(owned->objectForKey(std::string("k"))), "v");
    owned->release();

    // The autoreleased forms go with the pool (a leak would show under the sanitizers).
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(dictPath.c_str());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(text(dict->objectForKey(std::string("k"))), "v");
    CCArray* array = CCArray::createWithContentsOfFile(arrayPath.c_str());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 1u);
    EXPECT_EQ(text(array->objectAtIndex(0)), "5");
    // Popping the pool drops its references, so dict and array must not be touched after this.
    CCPoolManager::sharedPoolManager()->pop();
}
