// Sprite frames and their cache: sprite sheets of the four format versions, aliases, which frame
// of a name wins, reloading after removals, and sheets whose entries are of the wrong kind (a
// sprite sheet is outside input) skipped without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TempDir.h"
#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Builds sprite sheets as property list text, writes them to a temporary directory, loads them
// into the shared frame cache and checks which frames come out. The small string helpers nest:
// str() and dict() wrap values, key() puts a name before one, and plist() closes the document
// around them. Tests that only care about frames go through load(), which supplies a ready
// texture; the others write a tiny PVR file and let the sheet or the frame name it. The cache is a
// shared object, so checks on the number of frames need it to be empty when a test starts.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "\n</dict>\n</plist>\n";
}

// Nothing is escaped here or in str(), so names and texts must not contain XML markup characters
// such as < or &.
std::string key(const std::string& k, const std::string& valueXml) { return "<key>" + k + "</key>" + valueXml; }

std::string str(const std::string& s) { return "<string>" + s + "</string>"; }

std::string dict(const std::string& body) { return "<dict>" + body + "</dict>"; }

// Without a file name the key is left out altogether, and the texture has to come from the caller,
// as it does in load().
std::string metadata(int format, const std::string& textureFileName = "") {
    std::string body = key("format", "<integer>" + std::to_string(format) + "</integer>");
    if (!textureFileName.empty()) {
        body += key("textureFileName", str(textureFileName));
    }
    return key("metadata", dict(body));
}

// A one-level 8 x 8 RGBA8888 PVR (version 3) file.
std::vector<unsigned char> tinyPVR() {
    // The header is 52 bytes, zero except for the pairs below, each a byte offset and the 32-bit
    // value stored there.
    std::vector<unsigned char> file(52, 0);
    const uint32_t fields[][2] = {{0, 0x03525650}, {8, 0x61626772}, {12, 0x08080808}, {24, 8}, {28, 8},
                                  {32, 1},         {36, 1},         {40, 1},          {44, 1}};
    for (auto& f : fields) {
        // Copies the value in the byte order of the host, so the file comes out right on a
        // little-endian machine.
        std::memcpy(&file[f[0]], &f[1], 4);
    }
    // 8 x 8 pixels of 4 bytes are 256 bytes, all 0xFF, which makes a file of 308 bytes.
    file.insert(file.end(), 8 * 8 * 4, 0xFF);
    return file;
}

class SpriteFrameCacheTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        tex = solidTexture(256, 256, 0xFFFFFFFF);
    }

    std::string write(const std::string& name, const std::string& content) {
        std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Each call overwrites the same sheet.plist. Tests load several sheets in a row this way, so
    // they depend on the call with a texture reading the file every time, unlike the call by name
    // alone, which remembers what it has loaded.
    void load(const std::string& content) {
        std::string path = write("sheet.plist", content);
        cache->addSpriteFramesWithFile(path.c_str(), tex);
    }

    CCSpriteFrameCache* cache = nullptr;
    CCTexture2D* tex = nullptr;
    pelorin_test::TempDir dir;
};

}  // namespace

TEST_F(SpriteFrameCacheTest, EachFormatVersionReadsItsOwnKeys) {
    // Format 0 spreads a frame over separate number keys. The original width is given as -40 and
    // is expected as 40: the sign is dropped for the original size, but kept for the offset.
    load(plist(key("frames", dict(key("zero", dict(key("x", str("1")) + key("y", str("2")) + key("width", str("3")) +
                                                   key("height", str("4")) + key("offsetX", str("0.5")) +
                                                   key("offsetY", str("-1")) + key("originalWidth", str("-40")) +
                                                   key("originalHeight", str("50")))))) +
               metadata(0)));
    load(plist(key("frames", dict(key("one", dict(key("frame", str("{{10,20},{30,40}}")) + key("offset", str("{1,2}")) +
                                                  key("sourceSize", str("{32,42}")) + key("rotated", "<true/>"))))) +
               metadata(1)));
    // The same entry as in the sheet before under another name, rotated flag included, so only the
    // format number can explain why one frame is rotated and the other is not.
    load(plist(key("frames", dict(key("two", dict(key("frame", str("{{10,20},{30,40}}")) + key("offset", str("{1,2}")) +
                                                  key("sourceSize", str("{32,42}")) + key("rotated", "<true/>"))))) +
               metadata(2)));
    // In format 3 the rectangle takes its origin from textureRect and its size from spriteSize.
    // The 99 x 99 is there to be ignored: the expected result is (10, 20, 30, 40).
    load(plist(
        key("frames",
            dict(key("three", dict(key("spriteSize", str("{30,40}")) + key("spriteOffset", str("{0,0}")) +
                                   key("spriteSourceSize", str("{30,40}")) +
                                   key("textureRect", str("{{10,20},{99,99}}")) + key("textureRotated", "<false/>") +
                                   key("aliases", "<array>" + str("a1") + str("a2") + "</array>"))))) +
        metadata(3)));

    CCSpriteFrame* zero = cache->spriteFrameByName("zero");
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->getRect().equals(CCRect(1, 2, 3, 4)));
    EXPECT_TRUE(zero->getOffset().equals(CCPoint(0.5f, -1)));
    EXPECT_TRUE(zero->getOriginalSize().equals(CCSize(40, 50)));

    ASSERT_NE(cache->spriteFrameByName("one"), nullptr);
    EXPECT_FALSE(cache->spriteFrameByName("one")->isRotated());  // format 1 has no rotation
    ASSERT_NE(cache->spriteFrameByName("two"), nullptr);
    EXPECT_TRUE(cache->spriteFrameByName("two")->isRotated());

    CCSpriteFrame* three = cache->spriteFrameByName("three");
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->getRect().equals(CCRect(10, 20, 30, 40)));
    // An alias gives the very same frame object, not an equal copy.
    EXPECT_EQ(cache->spriteFrameByName("a1"), three);
    EXPECT_EQ(cache->spriteFrameByName("a2"), three);
    EXPECT_EQ(three->getTexture(), tex);

    // Sprites can be made by alias too, and then show the frame that the alias stands for.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("a2");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(three));
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("missing"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TheFirstFrameOfANameStays) {
    load(plist(key("frames", dict(key("f", dict(key("frame", str("{{1,1},{2,2}}")) + key("offset", str("{0,0}")) +
                                                key("sourceSize", str("{2,2}")))))) +
               metadata(1)));
    load(plist(key("frames", dict(key("f", dict(key("frame", str("{{9,9},{2,2}}")) + key("offset", str("{0,0}")) +
                                                key("sourceSize", str("{2,2}")))))) +
               metadata(1)));
    // Both sheets define f, at x = 1 and then at x = 9. The later one neither replaces the frame
    // nor adds a second.
    EXPECT_EQ(cache->spriteFrameByName("f")->getRect().origin.x, 1.0f);
}

TEST_F(SpriteFrameCacheTest, EntriesOfTheWrongKindAreSkipped) {
    const std::string good = key("good", dict(key("frame", str("{{1,1},{2,2}}")) + key("offset", str("{0,0}")) +
                                              key("sourceSize", str("{2,2}"))));
    // "frames" that is not a dictionary, a metadata that is not one, an unknown format
    load(plist(key("frames", str("oops")) + metadata(1)));
    load(plist(key("frames", dict(good)) + key("metadata", str("2"))));
    load(plist(key("frames", dict(good)) + metadata(7)));
    // Two of these sheets contain the good frame, and it is not loaded either: a sheet with a bad
    // header is refused as a whole.
    EXPECT_EQ(cache->frameCount(), 0u);

    // in one sheet: a frame that is a string, a frame whose rectangle is an array, one whose
    // offset is missing, one whose aliases are a string, one with a non-finite size; the good
    // frame still loads
    load(plist(
        key("frames", dict(key("text", str("x")) +
                           key("array", dict(key("frame", "<array>" + str("1") + "</array>") +
                                             key("offset", str("{0,0}")) + key("sourceSize", str("{2,2}")))) +
                           key("partial", dict(key("frame", str("{{1,1},{2,2}}")) + key("sourceSize", str("{2,2}")))) +
                           key("nan", dict(key("frame", str("{{1,1},{nan,2}}")) + key("offset", str("{0,0}")) +
                                           key("sourceSize", str("{2,2}")))) +
                           good)) +
        metadata(1)));
    // Aliases belong to format 3, so this entry needs a sheet of its own.
    load(plist(key("frames",
                   dict(key("badAliases", dict(key("spriteSize", str("{3,3}")) + key("spriteOffset", str("{0,0}")) +
                                               key("spriteSourceSize", str("{3,3}")) +
                                               key("textureRect", str("{{0,0},{3,3}}")) + key("aliases", str("a")))))) +
               metadata(3)));
    // Only the good frame counts. The entry with bad aliases is dropped entirely, although its
    // rectangle and sizes are well formed.
    EXPECT_EQ(cache->frameCount(), 1u);
    EXPECT_NE(cache->spriteFrameByName("good"), nullptr);

    // removing by a dictionary without frames, or by a missing file, changes nothing
    cache->removeSpriteFramesFromDictionary(CCDictionary::create());
    cache->removeSpriteFramesFromFile(dir.file("missing.plist").c_str());
    EXPECT_EQ(cache->frameCount(), 1u);
}

TEST_F(SpriteFrameCacheTest, ASheetLoadedByNameIsReadOnceUntilAFrameIsRemoved) {
    // Both tinyPVR() results are temporaries that live until the end of the statement, so the
    // pointer stays valid during the write. The unnamed stream is destroyed there as well, which
    // closes the file before the sheet is loaded.
    std::ofstream(dir.file("atlas.pvr"), std::ios::binary)
        .write(reinterpret_cast<const char*>(tinyPVR().data()), static_cast<std::streamsize>(tinyPVR().size()));
    std::string sheet =
        write("sheet.plist",
              plist(key("frames", dict(key("f", dict(key("frame", str("{{0,0},{4,4}}")) + key("offset", str("{0,0}")) +
                                                     key("sourceSize", str("{4,4}")))))) +
                    metadata(1, "atlas.pvr")));

    cache->addSpriteFramesWithFile(sheet.c_str());
    CCSpriteFrame* f = cache->spriteFrameByName("f");
    ASSERT_NE(f, nullptr);
    // The sheet names only "atlas.pvr". The texture is looked for beside the sheet, and the
    // resulting full path is its key in the texture cache.
    CCTexture2D* atlas = CCTextureCache::sharedTextureCache()->textureForKey(dir.file("atlas.pvr").c_str());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(f->getTexture(), atlas);

    // already loaded: a second call does not read the file (now gone) again
    std::remove(sheet.c_str());
    cache->addSpriteFramesWithFile(sheet.c_str());
    EXPECT_EQ(cache->spriteFrameByName("f"), f);

    // after a removal the name is read again (and is missing now)
    cache->removeSpriteFrameByName("f");
    EXPECT_EQ(cache->spriteFrameByName("f"), nullptr);
    cache->addSpriteFramesWithFile(sheet.c_str());
    EXPECT_EQ(cache->spriteFrameByName("f"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FramesGoByTextureAndWhenUnused) {
    CCTexture2D* other = solidTexture(8, 8, 0xFFFFFFFF);
    cache->addSpriteFrame(CCSpriteFrame::createWithTexture(tex, CCRect(0, 0, 2, 2)), "mine");
    cache->addSpriteFrame(CCSpriteFrame::createWithTexture(other, CCRect(0, 0, 2, 2)), "other");
    // Drops the pool's references to the two new frames, so that the cache is their only owner.
    // Otherwise "mine" would still count as used at the last check, after the test has released
    // it.
    CCPoolManager::sharedPoolManager()->pop();

    // Frames are chosen by their texture, not by name: "mine" lies on tex and is still found
    // below.
    cache->removeSpriteFramesFromTexture(other);
    EXPECT_EQ(cache->spriteFrameByName("other"), nullptr);

    CCSpriteFrame* mine = cache->spriteFrameByName("mine");
    // A reference from outside the cache is what makes a frame used; while it is held, the sweep
    // must pass the frame over.
    mine->retain();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->spriteFrameByName("mine"), mine);
    mine->release();
    // With the cache as sole owner again, the same call now removes the frame.
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->spriteFrameByName("mine"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AFrameMadeFromAFileNameLoadsItsTextureOnDemand) {
    std::vector<unsigned char> pvr = tinyPVR();
    std::ofstream(dir.file("lazy.pvr"), std::ios::binary)
        .write(reinterpret_cast<const char*>(pvr.data()), static_cast<std::streamsize>(pvr.size()));
    CCSpriteFrame* frame = CCSpriteFrame::create(dir.file("lazy.pvr").c_str(), CCRect(0, 0, 4, 4));
    // Creating the frame only notes the file name; nothing reaches the texture cache until
    // getTexture() is called.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(dir.file("lazy.pvr").c_str()), nullptr);
    CCTexture2D* loaded = frame->getTexture();
    ASSERT_NE(loaded, nullptr);
    // The frame is autoreleased, so it needs a reference of its own to outlive the pop. The pop is
    // needed to clear temporary references from the texture's count.
    frame->retain();
    CCPoolManager::sharedPoolManager()->pop();
    // The frame keeps no reference to a texture it has looked up, so the texture's life depends on
    // the cache.
    EXPECT_EQ(loaded->retainCount(), 1u);  // held by the cache only
    // Hands the reference taken above to the current pool; the frame stays valid for the rest of
    // the test and needs no release at the end.
    frame->autorelease();

    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_TRUE(copy->getRect().equals(frame->getRect()));
    // The copy finds the same texture object, so the file is not loaded a second time under
    // another texture.
    EXPECT_EQ(copy->getTexture(), loaded);
    // copy() returns an object that the caller owns, unlike the create functions, so it is
    // released here.
    copy->release();
}
