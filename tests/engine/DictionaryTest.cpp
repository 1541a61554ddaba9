// CCDictionary, CCString and the value boxes.

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "TempDir.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

using namespace pel2d;
using pel2d_test::EngineTest;
using pel2d_test::Probe;

namespace {

class DictionaryTest : public EngineTest {
protected:
    static std::vector<std::string> keys(CCDictionary* dict) {
        std::vector<std::string> out;
        CCArray* all = dict->allKeys();
        CCObject* key = nullptr;
        CCARRAY_FOREACH(all, key) { out.push_back(static_cast<CCString*>(key)->getCString()); }
        return out;
    }
};

TEST_F(DictionaryTest, ReplacingAValueReleasesTheOldOneAndMovesTheKeyToTheEnd) {
    CCDictionary* dict = CCDictionary::create();
    Probe* a = new Probe(&deaths, 1);
    Probe* b = new Probe(&deaths, 2);
    dict->setObject(a, "k");
    dict->setObject(CCString::create("v"), "other");
    a->release();
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"k", "other"}));

    dict->setObject(b, "k");
    EXPECT_EQ(deaths, 1);  // a was held by the dictionary only
    EXPECT_EQ(b->retainCount(), 2u);
    EXPECT_EQ(dict->objectForKey("k"), b);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"other", "k"}));

    dict->setObject(b, "k");  // the same object again changes nothing
    EXPECT_EQ(b->retainCount(), 2u);
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"other", "k"}));
    b->release();
}

TEST_F(DictionaryTest, EmptyDictionariesAnswerNullAndKeepTheirKeyKind) {
    CCDictionary* dict = CCDictionary::create();
    EXPECT_EQ(dict->objectForKey("x"), nullptr);
    EXPECT_EQ(dict->objectForKey(3L), nullptr);
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->allKeysForObject(dict), nullptr);
    EXPECT_EQ(dict->randomObject(), nullptr);
    dict->removeObjectForKey("x");

    dict->setObject(CCString::create("1"), "a");
    dict->setObject(CCString::create("2"), "b");
    dict->removeAllObjects();
    EXPECT_EQ(dict->m_eDictType, CCDictionary::kCCDictStr);
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->count(), 0u);
    dict->setObject(CCString::create("3"), "c");
    EXPECT_EQ(dict->count(), 1u);
    EXPECT_EQ(dict->randomObject(), dict->objectForKey("c"));
}

TEST_F(DictionaryTest, LongKeysAreKeptWhole) {
    CCDictionary* dict = CCDictionary::create();
    std::string longKey(300, 'x');
    longKey[0] = 'A';
    longKey[299] = 'Z';
    std::string tail = longKey.substr(44);
    CCString* value = CCString::create("v");
    dict->setObject(value, longKey);
    EXPECT_EQ(dict->objectForKey(longKey), value);
    EXPECT_EQ(dict->objectForKey(tail), nullptr);
    EXPECT_EQ(keys(dict), std::vector<std::string>{longKey});
    dict->removeObjectForKey(longKey);
    EXPECT_EQ(dict->count(), 0u);
}

TEST_F(DictionaryTest, ValueForKeyGivesAStringOrAnEmptyOne) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCInteger::create(4), "int");
    dict->setObject(CCString::create("text"), "str");
    const CCString* fromInt = dict->valueForKey("int");
    ASSERT_NE(fromInt, nullptr);
    EXPECT_EQ(fromInt->length(), 0u);
    EXPECT_STREQ(dict->valueForKey("str")->getCString(), "text");
    EXPECT_STREQ(dict->valueForKey("missing")->getCString(), "");
}

TEST_F(DictionaryTest, IntegerKeys) {
    CCDictionary* dict = CCDictionary::create();
    CCString* one = CCString::create("one");
    CCString* two = CCString::create("two");
    dict->setObject(one, 1L);
    dict->setObject(two, -2L);
    dict->setObject(one, 7L);
    EXPECT_EQ(dict->objectForKey(-2L), two);
    EXPECT_EQ(dict->objectForKey(5L), nullptr);

    CCArray* all = dict->allKeys();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->count(), 3u);
    EXPECT_EQ(static_cast<CCInteger*>(all->objectAtIndex(1))->getValue(), -2);

    CCArray* forOne = dict->allKeysForObject(one);
    ASSERT_EQ(forOne->count(), 2u);
    EXPECT_EQ(static_cast<CCInteger*>(forOne->objectAtIndex(0))->getValue(), 1);
    EXPECT_EQ(static_cast<CCInteger*>(forOne->objectAtIndex(1))->getValue(), 7);
    EXPECT_EQ(dict->allKeysForObject(CCString::create("one"))->count(), 0u);

    dict->removeObjectForKey(1L);
    EXPECT_EQ(dict->objectForKey(1L), nullptr);
    EXPECT_EQ(dict->count(), 2u);

    CCDictionary* copy = CCDictionary::createWithDictionary(dict);
    EXPECT_STREQ(static_cast<CCString*>(copy->objectForKey(7L))->getCString(), "one");
    EXPECT_NE(copy->objectForKey(7L), one);
}

TEST_F(DictionaryTest, DeepCopyKeepsKeysOrderAndCopiesValues) {
    CCDictionary* dict = CCDictionary::create();
    CCString* first = CCString::create("first value");
    CCString* second = CCString::create("second value");
    dict->setObject(first, "b");
    dict->setObject(second, "a");

    CCDictionary* copy = static_cast<CCDictionary*>(dict->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(keys(copy), (std::vector<std::string>{"b", "a"}));
    CCString* copiedFirst = static_cast<CCString*>(copy->objectForKey("b"));
    EXPECT_NE(copiedFirst, first);
    EXPECT_TRUE(copiedFirst->isEqual(first));
    EXPECT_EQ(copiedFirst->retainCount(), 1u);
    EXPECT_EQ(first->retainCount(), 2u);
    copy->release();

    CCDictionary* empty = static_cast<CCDictionary*>(CCDictionary::create()->copy());
    EXPECT_EQ(empty->count(), 0u);
    empty->release();
}

TEST_F(DictionaryTest, WalkMayRemoveTheCurrentElement) {
    CCDictionary* dict = CCDictionary::create();
    for (int i = 0; i < 6; ++i) {
        dict->setObject(CCInteger::create(i), std::to_string(i));
    }
    std::vector<int> seen;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        int v = static_cast<CCInteger*>(element->getObject())->getValue();
        seen.push_back(v);
        if (v % 2 == 0) {
            dict->removeObjectForElememt(element);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"1", "3", "5"}));

    dict->removeObjectsForKeys(CCArray::create(CCString::create("3"), CCString::create("absent"), nullptr));
    dict->removeObjectsForKeys(nullptr);
    EXPECT_EQ(keys(dict), (std::vector<std::string>{"1", "5"}));
}

TEST_F(DictionaryTest, StringConversions) {
    struct Case {
        const char* text;
        bool boolValue;
        int intValue;
        double doubleValue;
    };
    const Case cases[] = {
        {"", false, 0, 0.0},       {"0", false, 0, 0.0},     {"false", false, 0, 0.0}, {"FALSE", true, 0, 0.0},
        {"False", true, 0, 0.0},   {"00", true, 0, 0.0},     {" 0", true, 0, 0.0},     {"1", true, 1, 1.0},
        {"12abc", true, 12, 12.0}, {"1e3", true, 1, 1000.0}, {"-2.5", true, -2, -2.5}, {"  7", true, 7, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCString s(c.text);
        EXPECT_EQ(s.boolValue(), c.boolValue);
        EXPECT_EQ(s.intValue(), c.intValue);
        EXPECT_DOUBLE_EQ(s.doubleValue(), c.doubleValue);
        EXPECT_FLOAT_EQ(s.floatValue(), static_cast<float>(c.doubleValue));
    }
    EXPECT_EQ(CCString("-1").uintValue(), 4294967295u);
}

TEST_F(DictionaryTest, NumbersAreReadAndWrittenInTheCLocale) {
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_FLOAT_EQ(CCString("1.5").floatValue(), 1.5f);
    EXPECT_STREQ(CCString::createWithFormat("%.2f", 2.25)->getCString(), "2.25");
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(DictionaryTest, FormattingAndRawData) {
    EXPECT_STREQ(CCString::createWithFormat("%d-%s", 42, "x")->getCString(), "42-x");

    std::string longText(200000, 'q');
    CCString* cut = CCString::createWithFormat("%s", longText.c_str());
    EXPECT_EQ(cut->length(), 102399u);

    CCString s("keep");
    EXPECT_TRUE(s.initWithFormat("%s", "new"));
    EXPECT_STREQ(s.getCString(), "new");

    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    CCString* fromData = CCString::createWithData(bytes, 5);
    ASSERT_NE(fromData, nullptr);
    EXPECT_EQ(fromData->length(), 2u);
    EXPECT_STREQ(fromData->getCString(), "ab");
    EXPECT_EQ(CCString::createWithData(nullptr, 3), nullptr);
    CCString* empty = CCString::createWithData(bytes, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
}

TEST_F(DictionaryTest, StringIdentityCopyAndComparison) {
    CCString withZero(std::string("ab\0cd", 5));
    EXPECT_EQ(withZero.length(), 5u);

    CCString copied(withZero);  // a new object, text up to the first zero byte
    EXPECT_EQ(copied.length(), 2u);
    EXPECT_EQ(copied.retainCount(), 1u);
    EXPECT_NE(copied.m_uID, withZero.m_uID);

    CCString assigned("zz");
    unsigned int id = assigned.m_uID;
    assigned.retain();
    assigned = withZero;  // the whole text; identity and counts untouched
    EXPECT_EQ(assigned.length(), 5u);
    EXPECT_EQ(assigned.m_uID, id);
    EXPECT_EQ(assigned.retainCount(), 2u);
    assigned.release();

    EXPECT_TRUE(assigned.isEqual(&withZero));
    EXPECT_FALSE(copied.isEqual(&withZero));  // lengths differ
    CCInteger number(3);
    EXPECT_FALSE(CCString("3").isEqual(&number));

    EXPECT_EQ(CCString("abc").compare("abc"), 0);
    EXPECT_LT(CCString("abc").compare("abd"), 0);

    CCString* dup = static_cast<CCString*>(CCString("text").copy());
    EXPECT_STREQ(dup->getCString(), "text");
    dup->release();
}

TEST_F(DictionaryTest, ValueBoxesHoldTheirValues) {
    EXPECT_EQ(CCInteger::create(-3)->getValue(), -3);
    EXPECT_FLOAT_EQ(CCFloat::create(0.25f)->getValue(), 0.25f);
    EXPECT_TRUE(CCBool::create(true)->getValue());
    EXPECT_EQ(CCFloat::create(1.0f)->copy(), nullptr);
    EXPECT_EQ(CCBool::create(false)->copy(), nullptr);
}

TEST_F(DictionaryTest, ContainersAndStringsFromFiles) {
    pelorin_test::TempDir dir;
    const std::string dictPath = dir.file("values.plist");
    const std::string arrayPath = dir.file("list.plist");
    const std::string textPath = dir.file("text.bin");
    std::ofstream(dictPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict>"
                               "<key>name</key><string>brush</string>"
                               "<key>size</key><integer>12</integer>"
                               "<key>list</key><array><string>a</string><string>b</string></array>"
                               "</dict></plist>\n";
    std::ofstream(arrayPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<plist version=\"1.0\"><array><string>x</string><string>y</string></array></plist>\n";
    std::ofstream(textPath, std::ios::binary).write("ab\0cd", 5);

    CCDictionary* dict = CCDictionary::createWithContentsOfFile(dictPath.c_str());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->retainCount(), 1u);  // the pool's reference
    EXPECT_STREQ(dict->valueForKey("name")->getCString(), "brush");
    EXPECT_EQ(dict->valueForKey("size")->intValue(), 12);
    CCArray* list = dynamic_cast<CCArray*>(dict->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2u);

    CCDictionary* owned = CCDictionary::createWithContentsOfFileThreadSafe(dictPath.c_str());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->count(), 3u);
    drain();
    EXPECT_EQ(owned->retainCount(), 1u);  // survives the drain: the caller owns it
    owned->release();

    CCDictionary* missing = CCDictionary::createWithContentsOfFile(dir.file("absent.plist").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0u);

    CCArray* arr = CCArray::createWithContentsOfFile(arrayPath.c_str());
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(arr->objectAtIndex(1))->getCString(), "y");

    CCString* text = CCString::createWithContentsOfFile(textPath.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "ab");
    EXPECT_EQ(CCString::createWithContentsOfFile(dir.file("absent.txt").c_str()), nullptr);
}

}  // namespace
