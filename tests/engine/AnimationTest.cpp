// Animations and the animation cache: timing of frames (including frames and units of length
// 0), copies, the cache's replace and purge, both property-list formats, lists whose values are
// of the wrong kind or out of range (an animation list is outside input) and a sprite showing a
// frame of a cached animation by name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TempDir.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Builds animations in code or from small XML property lists and checks their timing, copying and
// caching. Code-built animations start from three sprite frames cut out of one texture. Lists are
// written to a temporary directory, loaded through the shared animation cache and looked up by
// name. They refer to the sprite frames as f0, f1 and f2, so SetUp registers those names in the
// sprite frame cache before a test loads anything. Both caches are shared objects, so a test that
// purges the animation cache has to fetch it again before using it.
class AnimationTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        tex = solidTexture(64, 64, 0xFFFFFFFF);
        for (int i = 0; i < 3; ++i) {
            // The rectangles start at x = 0, 16 and 32, so a frame can be recognised by its
            // rectangle even where only a copy of it is at hand.
            frames[i] = CCSpriteFrame::createWithTexture(tex, CCRect(static_cast<float>(i * 16), 0, 16, 16));
            // Lists can resolve only names registered here; "missing" is deliberately left out and
            // stands for an unknown frame.
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frames[i], ("f" + std::to_string(i)).c_str());
        }
        cache = CCAnimationCache::sharedAnimationCache();
    }

    // An animation frame of the sprite frame with the units, autoreleased.
    static CCAnimationFrame* frameOf(CCSpriteFrame* spriteFrame, float units) {
        // The new object starts with one reference, which autorelease hands to the pool, so
        // callers must not release the result.
        CCAnimationFrame* frame = new CCAnimationFrame();
        frame->initWithSpriteFrame(spriteFrame, units, NULL);
        frame->autorelease();
        return frame;
    }

    // Frame i shows sprite frame i % 3, so a list of units may be longer than the three sprite
    // frames. The animation plays one loop.
    CCAnimation* animationOfUnits(const std::vector<float>& units, float delayPerUnit) {
        CCArray* list = CCArray::create();
        for (size_t i = 0; i < units.size(); ++i) {
            list->addObject(frameOf(frames[i % 3], units[i]));
        }
        return CCAnimation::create(list, delayPerUnit, 1);
    }

    // Loads a property list written as XML text.
    void loadList(const std::string& body) {
        // Every call writes the same file name, and opening the stream truncates it, so a second
        // call in one test replaces the earlier list on disk. Animations already in the cache are
        // not touched by that.
        std::string path = dir.file("animations.plist");
        // The stream is a temporary that is flushed and closed at the end of this statement. A
        // named stream still open at the load below could leave the cache reading an incomplete
        // file.
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << body << "\n</dict>\n</plist>\n";
        cache->addAnimationsWithFile(path.c_str());
    }

    // The fixture neither retains nor releases the texture and the sprite frames; it only keeps
    // their pointers for the tests.
    CCTexture2D* tex = nullptr;
    CCSpriteFrame* frames[3] = {};
    // Refers to the shared cache as it was at SetUp; after a purge it has to be fetched again.
    CCAnimationCache* cache = nullptr;
    pelorin_test::TempDir dir;
};

// Gives one key and its value, so joined results form the body of a dictionary. These helpers
// insert text without escaping, so a name with an ampersand or an angle bracket would break the
// XML.
std::string key(const std::string& k, const std::string& value) { return "<key>" + k + "</key>" + value; }
std::string str(const std::string& s) { return "<string>" + s + "</string>"; }
std::string dict(const std::string& body) { return "<dict>" + body + "</dict>"; }
std::string array(const std::string& body) { return "<array>" + body + "</array>"; }

// Gives the entry that selects a list's format; it goes beside the "animations" key, at the top
// level of the list.
std::string properties(int format) {
    return key("properties", dict(key("format", "<integer>" + std::to_string(format) + "</integer>")));
}

}  // namespace

// Each sprite frame counts as one unit, so three frames at 0.1 seconds a unit last 0.3 seconds.
TEST_F(AnimationTest, SpriteFramesMakeFramesOfOneUnit) {
    CCArray* list = CCArray::create(frames[0], frames[1], frames[2], NULL);
    CCAnimation* animation = CCAnimation::createWithSpriteFrames(list, 0.1f);
    ASSERT_EQ(animation->getFrames()->count(), 3u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    EXPECT_EQ(animation->getLoops(), 1u);
    // The sprite frame given is used itself, hence the pointer comparison; animations loaded from
    // a list hold copies instead.
    EXPECT_EQ(static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(2))->getSpriteFrame(), frames[2]);

    CCAnimation* empty = CCAnimation::create();
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_FLOAT_EQ(empty->getDuration(), 0.0f);
}

// The duration is the sum of the units times the delay per unit: (1 + 2 + 3) * 0.5 = 3 seconds. It
// covers a single loop, so the two loops asked for do not double it.
TEST_F(AnimationTest, AnimationFramesAreCopiedAndSummed) {
    CCAnimationFrame* given = frameOf(frames[0], 1.0f);
    CCArray* list = CCArray::create(given, frameOf(frames[1], 2.0f), frameOf(frames[2], 3.0f), NULL);
    CCAnimation* animation = CCAnimation::create(list, 0.5f, 2);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 6.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 3.0f);
    EXPECT_EQ(animation->getLoops(), 2u);

    // Changing the frame after the animation was made must not reach the animation, whose own copy
    // stays at 1 unit and keeps the total of 6 valid.
    given->setDelayUnits(10.0f);
    CCAnimationFrame* kept = static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(0));
    EXPECT_NE(kept, given);
    EXPECT_FLOAT_EQ(kept->getDelayUnits(), 1.0f);

    animation->setRestoreOriginalFrame(true);
    // The caller owns what copy() returns, which is why it is released at the end. The copy is
    // deep: it takes over the flag and the timing but has animation frames of its own.
    CCAnimation* copy = static_cast<CCAnimation*>(animation->copy());
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    EXPECT_NE(copy->getFrames()->objectAtIndex(1), animation->getFrames()->objectAtIndex(1));
    copy->release();
}

// A frame starts at the sum of the units before it divided by the total of all units. For 1, 2, 1
// the total is 4, so the starts are 0, 1/4 and 3/4.
TEST_F(AnimationTest, EveryFrameWithAShareGetsItsPlaceInTheLoop) {
    struct Case {
        const char* name;
        std::vector<float> units;
        float delayPerUnit;
        std::vector<float> starts;
    };
    // The fractions depend on the units alone, so a delay of 0 per unit changes nothing. With 1,
    // 0, 1 the total is 2 and the last two frames both start at 1/2; -5 counts as 0 and gives the
    // same result. When the total is 0, every start is 0 instead of the result of a division by
    // zero.
    const Case cases[] = {
        {"units 1 2 1", {1, 2, 1}, 0.1f, {0.0f, 0.25f, 0.75f}},
        {"no delay per unit", {1, 2, 1}, 0.0f, {0.0f, 0.25f, 0.75f}},
        {"a frame of 0 units starts with the next", {1, 0, 1}, 0.1f, {0.0f, 0.5f, 0.5f}},
        {"no units at all", {0, 0}, 0.1f, {0.0f, 0.0f}},
        {"negative units count as none", {1, -5, 1}, 0.1f, {0.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> starts = animationOfUnits(c.units, c.delayPerUnit)->frameStartFractions();
        // Stops the test on a different size, since the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(starts.size(), c.starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_FLOAT_EQ(starts[i], c.starts[i]) << "frame " << i;
        }
    }
}

TEST_F(AnimationTest, CacheReplacesRemovesAndPurges) {
    CCAnimation* first = CCAnimation::create();
    CCAnimation* second = CCAnimation::create();
    cache->addAnimation(first, "walk");
    // Adding under a name in use replaces the entry and gives up the cache's reference to the old
    // animation, as the retain count of first shows below.
    cache->addAnimation(second, "walk");
    EXPECT_EQ(cache->animationByName("walk"), second);
    EXPECT_EQ(first->retainCount(), 1u);  // only the pool holds it
    cache->removeAnimationByName("walk");
    // A null name is accepted and removes nothing.
    cache->removeAnimationByName(NULL);
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
    EXPECT_EQ(cache->animationByName("never"), nullptr);

    // The earlier replacement did not destroy first, because the pool still holds it, so it can be
    // added again.
    cache->addAnimation(first, "run");
    CCAnimationCache::purgeSharedAnimationCache();
    // The pointer from SetUp belongs to the purged cache, so the shared one is fetched anew before
    // the lookup.
    cache = CCAnimationCache::sharedAnimationCache();
    EXPECT_EQ(cache->animationByName("run"), nullptr);
}

// A list without a "properties" entry is read as format 1, where "frames" holds plain names and
// "delay" is the time of one unit.
TEST_F(AnimationTest, FormatOneListsFramesByNameOfOneUnitEach) {
    loadList(key("animations", dict(key("walk", dict(key("frames", array(str("f0") + str("missing") + str("f2"))) +
                                                     key("delay", "<real>0.25</real>"))) +
                                    key("ghost", dict(key("frames", array(str("missing"))))))));
    CCAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    // Three names are listed, but the unknown one is skipped and leaves no gap, so f2 moves up to
    // index 1.
    ASSERT_EQ(walk->getFrames()->count(), 2u);
    // the animation holds copies of the sprite frames
    CCSpriteFrame* second = static_cast<CCAnimationFrame*>(walk->getFrames()->objectAtIndex(1))->getSpriteFrame();
    EXPECT_TRUE(second->getRect().equals(frames[2]->getRect()));
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_EQ(cache->animationByName("ghost"), nullptr);  // only unknown frames: not added
}

TEST_F(AnimationTest, FormatTwoReadsUnitsLoopsRestoreAndNotifications) {
    std::string frameList = array(dict(key("spriteframe", str("f1")) + key("delayUnits", "<real>2</real>") +
                                       key("notification", dict(key("sound", str("step"))))) +
                                  dict(key("spriteframe", str("f0")) + key("delayUnits", "<real>1</real>")));
    // "once" leaves out the loops, which then default to 1, and gives the restore flag as the text
    // "false". That text has to be read for its meaning: taking any present value as true would
    // fail the check below.
    loadList(properties(2) +
             key("animations",
                 dict(key("jump", dict(key("frames", frameList) + key("delayPerUnit", "<real>0.5</real>") +
                                       key("loops", "<integer>3</integer>") + key("restoreOriginalFrame", "<true/>"))) +
                      key("once", dict(key("frames", frameList) + key("restoreOriginalFrame", str("false")))) +
                      key("ghost", dict(key("frames", array(dict(key("spriteframe", str("missing"))))))))));
    CCAnimation* jump = cache->animationByName("jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_EQ(jump->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(jump->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(jump->getDuration(), 1.5f);
    EXPECT_EQ(jump->getLoops(), 3u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    CCAnimationFrame* first = static_cast<CCAnimationFrame*>(jump->getFrames()->objectAtIndex(0));
    // The notification dictionary of a frame arrives as its user info; the assertion guards the
    // access that follows.
    ASSERT_NE(first->getUserInfo(), nullptr);
    EXPECT_STREQ(static_cast<CCString*>(first->getUserInfo()->objectForKey(std::string("sound")))->getCString(),
                 "step");

    CCAnimation* once = cache->animationByName("once");
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->getLoops(), 1u);
    EXPECT_FALSE(once->getRestoreOriginalFrame());
    CCAnimation* ghost = cache->animationByName("ghost");
    ASSERT_NE(ghost, nullptr);  // format 2 keeps an animation whose frames are all unknown
    EXPECT_EQ(ghost->getFrames()->count(), 0u);
}

// The same valid entry is put into three lists that must be refused as a whole: one without a
// format number, one of format 3 and one with the entry at the top level, outside "animations".
TEST_F(AnimationTest, ListsWithoutAnimationsOrOfUnknownFormatAddNothing) {
    const std::string walk = key("walk", dict(key("frames", array(str("f0")))));
    const std::string lists[] = {
        key("properties", dict("")) + key("animations", dict(walk)),  // properties without format: 0
        properties(3) + key("animations", dict(walk)),
        walk,
    };
    for (const std::string& list : lists) {
        // The cache is not emptied between the lists, so an animation added by one of them would
        // also fail the checks after it.
        loadList(list);
        EXPECT_EQ(cache->animationByName("walk"), nullptr) << list;
    }
    // A file that does not exist and a null dictionary are both ignored and leave the cache as it
    // was.
    cache->addAnimationsWithFile(dir.file("absent.plist").c_str());
    cache->addAnimationsWithDictionary(NULL);
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
}

// One bad list. The name becomes part of the test's name, so it must be unique and consist of
// letters and digits only.
struct MalformedList {
    const char* name;
    std::string body;
};

// Joins the fixture with the parameter, so each list runs as a test of its own with its own SetUp.
class MalformedAnimationListTest : public AnimationTest, public ::testing::WithParamInterface<MalformedList> {};

// All the bodies describe an animation called "a". A test passes when the load returns normally
// and nothing was stored under that name.
TEST_P(MalformedAnimationListTest, LoadsNothing) {
    loadList(GetParam().body);
    EXPECT_EQ(cache->animationByName("a"), nullptr);
}

namespace {

// Wraps an entry as animation "a" in format 1, by leaving "properties" out; v2 puts the format
// number in front, and v2Frame narrows it down to a single frame.
std::string v1(const std::string& entry) { return key("animations", dict(key("a", entry))); }
std::string v2(const std::string& entry) { return properties(2) + v1(entry); }
std::string v2Frame(const std::string& frame) { return v2(dict(key("frames", array(frame)))); }
// A frame name that resolves, so that in the lists using it only the value under test can be the
// reason for refusal.
const std::string kFrame = key("spriteframe", str("f0"));

}  // namespace

// Each list has one value of the wrong kind or range among otherwise usable ones, so a new case
// should keep the rest valid too. A wrong kind is treated more strictly than an unknown name:
// V1FrameNameNotAText has the good name f0 ahead of the dictionary, yet the whole animation is
// refused rather than loaded with one frame. Numbers may be written as text, which is how "inf"
// and "nan" get as far as the check for finite values.
INSTANTIATE_TEST_SUITE_P(
    AnimationLists, MalformedAnimationListTest,
    ::testing::Values(
        MalformedList{"AnimationsNotADictionary", key("animations", array(str("a")))},
        MalformedList{"PropertiesNotADictionary",
                      key("properties", str("2")) + v1(dict(key("frames", array(str("f0")))))},
        MalformedList{"FormatNotANumber",
                      key("properties", dict(key("format", dict("")))) + v1(dict(key("frames", array(str("f0")))))},
        MalformedList{"SheetNotAText",
                      key("properties", dict(key("format", str("1")) + key("spritesheets", array(dict(""))))) +
                          v1(dict(key("frames", array(str("f0")))))},
        MalformedList{"EntryNotADictionary", v1(str("f0"))},
        MalformedList{"V1FramesNotAnArray", v1(dict(key("frames", str("f0"))))},
        MalformedList{"V1FrameNameNotAText", v1(dict(key("frames", array(str("f0") + dict("")))))},
        MalformedList{"V1DelayNotANumber", v1(dict(key("frames", array(str("f0"))) + key("delay", array(""))))},
        MalformedList{"V1DelayNegative", v1(dict(key("frames", array(str("f0"))) + key("delay", "<real>-1</real>")))},
        MalformedList{"V1DelayNotFinite", v1(dict(key("frames", array(str("f0"))) + key("delay", str("inf"))))},
        MalformedList{"V2FramesOfTexts", v2(dict(key("frames", array(str("f0")))))},
        MalformedList{"V2NameNotAText", v2Frame(dict(key("spriteframe", array(str("f0")))))},
        MalformedList{"V2UnitsNotANumber", v2Frame(dict(kFrame + key("delayUnits", dict(""))))},
        MalformedList{"V2UnitsNotFinite", v2Frame(dict(kFrame + key("delayUnits", str("nan"))))},
        MalformedList{"V2NotificationNotADictionary", v2Frame(dict(kFrame + key("notification", str("x"))))},
        MalformedList{"V2LoopsNegative",
                      v2(dict(key("frames", array(dict(kFrame))) + key("loops", "<integer>-3</integer>")))},
        MalformedList{"V2LoopsNotANumber", v2(dict(key("frames", array(dict(kFrame))) + key("loops", array(""))))},
        MalformedList{"V2DelayPerUnitNegative",
                      v2(dict(key("frames", array(dict(kFrame))) + key("delayPerUnit", "<real>-0.5</real>")))},
        MalformedList{"V2RestoreNotAFlag",
                      v2(dict(key("frames", array(dict(kFrame))) + key("restoreOriginalFrame", dict(""))))}),
    [](const ::testing::TestParamInfo<MalformedList>& info) { return std::string(info.param.name); });

TEST_F(AnimationTest, SpriteShowsAFrameOfACachedAnimationByName) {
    CCArray* list = CCArray::create(frames[0], frames[1], frames[2], NULL);
    cache->addAnimation(CCAnimation::createWithSpriteFrames(list, 0.1f), "walk");
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frames[0]);

    // Index 2 is the last of the three frames. The sprite started with frames[0], so the check
    // proves that the picture really changed.
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2]));
    // An index one past the end, a negative one, a name not in the cache and a null name follow
    // each other. A single check afterwards is enough, because a fallback to the first frame would
    // show frames[0] instead of frames[2].
    sprite->setDisplayFrameWithAnimationName("walk", 3);
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    sprite->setDisplayFrameWithAnimationName("run", 0);
    sprite->setDisplayFrameWithAnimationName(NULL, 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2]));  // unknown names and indexes change nothing
}

TEST_F(AnimationTest, TheDirectorsPurgeEmptiesTheAnimationCache) {
    cache->addAnimation(CCAnimation::create(NULL, 0.1f, 1), "walk");  // a null list counts as empty
    ASSERT_NE(cache->animationByName("walk"), nullptr);
    EXPECT_EQ(cache->animationByName("walk")->getFrames()->count(), 0u);
    endDirector();
    // Asks for the shared cache again instead of using the member, which was fetched before the
    // director ended.
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("walk"), nullptr);
    // The lookup above obtained a shared cache after the director's own purge, so it is purged
    // here and not left behind for later tests.
    CCAnimationCache::purgeSharedAnimationCache();
}
