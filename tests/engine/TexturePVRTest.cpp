// PVR containers: files of both versions, made here, load with all their mipmap levels in every
// readable format; headers that lie about lengths or levels and files cut short fail cleanly,
// through the reader, the texture and the texture cache alike.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TempDir.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// The helpers build PVR files byte by byte in memory, the fixture writes them to a temporary
// folder, and the tests load them through CCTexturePVR, CCTexture2D and the texture cache. put32
// overwrites four bytes in little-endian order and needs a buffer that already reaches that far.
// The builders do not compare the lengths and level counts in a header with the data that follows,
// so the same helpers make sound files and lying ones. Two tables drive the parameterised tests,
// one of files that must load and one of files that must be refused.
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Bytes a level counts in a file: sides raised to at least 2.
size_t levelBytes(uint32_t w, uint32_t h, unsigned int bpp) {
    // Widened to size_t before multiplying, so the product is not limited to 32 bits. A 1 x 1
    // level at 32 bits counts as 2 x 2 and takes 16 bytes.
    return size_t(std::max(w, 2u)) * std::max(h, 2u) * bpp / 8;
}

// Level data for `levels` levels, each byte of level i equal to `fill` + i.
std::vector<unsigned char> chain(uint32_t w, uint32_t h, unsigned int bpp, unsigned int levels, unsigned char fill) {
    std::vector<unsigned char> data;
    for (unsigned int i = 0; i < levels; ++i) {
        data.insert(data.end(), levelBytes(w, h, bpp), static_cast<unsigned char>(fill + i));
        // Sides halve with rounding down and stop at 1; only levelBytes raises them to 2. A 5 x 3
        // image is followed by 2 x 1, which at 24 bits is stored as 2 x 2 in 12 bytes.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return data;
}

// Wraps the level data in a version 2 header. The length is passed separately from the data so
// that a case can declare more bytes than it supplies.
std::vector<unsigned char> pvr2(uint32_t w, uint32_t h, uint32_t code, const std::vector<unsigned char>& data,
                                uint32_t dataLength, uint32_t alphaMask = 0xFF) {
    // Fields not set below stay zero, among them the mipmap count at offset 12. The number of
    // levels a reader finds must therefore come from the data length.
    std::vector<unsigned char> file(52, 0);
    put32(file, 0, 52);
    // Height comes before width in the header, the reverse of the parameters. The version 3 header
    // has the same order.
    put32(file, 4, h);
    put32(file, 8, w);
    put32(file, 16, code);
    put32(file, 20, dataLength);
    put32(file, 40, alphaMask);
    std::memcpy(&file[44], "PVR!", 4);
    put32(file, 48, 1);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Wraps the level data in a version 3 header, which states its level count directly.
// metadataLength is what the header claims and metadataWritten is what the file gets; the default
// size_t(-1) makes them equal.
std::vector<unsigned char> pvr3(uint32_t w, uint32_t h, uint64_t format, uint32_t levels,
                                const std::vector<unsigned char>& data, uint32_t metadataLength = 0, uint32_t flags = 0,
                                size_t metadataWritten = size_t(-1)) {
    std::vector<unsigned char> file(52, 0);
    put32(file, 0, 0x03525650);
    put32(file, 4, flags);
    // The 64-bit format goes in as two words, the low one first, which equals eight little-endian
    // bytes.
    put32(file, 8, static_cast<uint32_t>(format));
    put32(file, 12, static_cast<uint32_t>(format >> 32));
    put32(file, 24, h);
    put32(file, 28, w);
    // Depth, surface count and face count are all one: a single flat image.
    put32(file, 32, 1);
    put32(file, 36, 1);
    put32(file, 40, 1);
    put32(file, 44, levels);
    put32(file, 48, metadataLength);
    // Metadata sits between the header and the first level. Its bytes are mere filler, so a reader
    // has to skip them by length.
    file.insert(file.end(), metadataWritten == size_t(-1) ? metadataLength : metadataWritten, 0xAB);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Takes the file by value, so the caller's copy stays whole.
std::vector<unsigned char> cut(std::vector<unsigned char> file, size_t length) {
    file.resize(length);
    return file;
}

const uint64_t kV3RGBA8888 = 0x0808080861626772ULL;

class TexturePVRTest : public RenderTest {
protected:
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string path = dir.file(name);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps bytes that look like line ends
        // unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    static GLint texParameter(GLuint name, GLenum parameter) {
        GLint value = 0;
        ccGLBindTexture2D(name);
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    }

    // GL reports width 0 for a level that was never uploaded, so this also shows whether the level
    // exists.
    static GLint levelWidth(GLuint name, GLint level) {
        GLint value = 0;
        ccGLBindTexture2D(name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
        return value;
    }

    // Belongs to the fixture, which gtest builds anew for each test, so the cases can share a file
    // name such as image.pvr.
    pelorin_test::TempDir dir;
};

// A file with the values expected after loading; width and height are those of level 0.
struct LoadCase {
    const char* name;
    std::vector<unsigned char> file;
    CCTexture2DPixelFormat format;
    unsigned int width, height, levels;
};

// The parameter is added in a subclass so that TexturePVRTest itself still works with plain
// TEST_F.
class PVRLoads : public TexturePVRTest, public ::testing::WithParamInterface<LoadCase> {};

// Carries no expected values, because every refused file must fail in the same way.
struct BadCase {
    const char* name;
    std::vector<unsigned char> file;
};

class PVRRefused : public TexturePVRTest, public ::testing::WithParamInterface<BadCase> {};

// The result becomes part of a gtest name, so case names need to be unique within their table and
// use only letters, digits and underscores.
std::string caseName(const char* name) { return name; }

}  // namespace

TEST_P(PVRLoads, WithEveryLevelInTheFile) {
    const LoadCase& c = GetParam();
    std::string path = write("image.pvr", c.file);

    // The reader comes from create and is not released here, unlike the texture below, which the
    // test owns through new.
    CCTexturePVR* reader = CCTexturePVR::create(path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getNumberOfMipmaps(), c.levels);
    EXPECT_EQ(reader->getFormat(), c.format);

    CCTexture2D* tex = new CCTexture2D();
    ASSERT_TRUE(tex->initWithPVRFile(path.c_str()));
    EXPECT_EQ(tex->getPixelFormat(), c.format);
    EXPECT_EQ(tex->getPixelsWide(), c.width);
    EXPECT_EQ(tex->getPixelsHigh(), c.height);
    EXPECT_FLOAT_EQ(tex->getMaxS(), 1.0f);
    EXPECT_EQ(tex->hasMipmaps(), c.levels > 1);
    // A file with one level must not get a mipmap filter: GL treats a texture as incomplete if its
    // filter asks for levels that are missing.
    EXPECT_EQ(texParameter(tex->getName(), GL_TEXTURE_MIN_FILTER), c.levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    unsigned int last = c.levels - 1;
    // Checks the smallest level, the one a wrong offset or count would lose first: 64 >> 6 = 1 for
    // the full chain, 5 >> 1 = 2 for the 5 x 3 image.
    EXPECT_EQ(levelWidth(tex->getName(), static_cast<GLint>(last)), static_cast<GLint>(std::max(c.width >> last, 1u)));
    // GL keeps an error until it is read, so this one call covers the uploads and the queries
    // above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    tex->release();
}

// The version 2 level counts follow from the lengths: 8192 bytes are just level 0 of 64 x 32 at 32
// bits, while 256 + 64 make two levels of 16 x 8 at 16 bits. The 5 x 3 RGB888 case has levels of
// 45 and 12 bytes, so neither its sides nor its rows are aligned. BGRA files are expected to
// report RGBA8888, as that format covers both channel orders.
INSTANTIATE_TEST_SUITE_P(
    BothVersions, PVRLoads,
    ::testing::Values(
        // 8192 + 2048 + 512 + 128 + 32 + 16 + 16: down to 1 x 1, the last two counted as 2 x 2
        LoadCase{"V2FullChain", pvr2(64, 32, 0x12, chain(64, 32, 32, 7, 1), 10944), kCCTexture2DPixelFormat_RGBA8888,
                 64, 32, 7},
        LoadCase{"V2OneLevel", pvr2(64, 32, 0x12, chain(64, 32, 32, 1, 1), 8192), kCCTexture2DPixelFormat_RGBA8888, 64,
                 32, 1},
        LoadCase{"V2RGB565", pvr2(16, 8, 0x13, chain(16, 8, 16, 2, 1), 256 + 64), kCCTexture2DPixelFormat_RGB565, 16, 8,
                 2},
        LoadCase{"V2LA88", pvr2(4, 4, 0x17, chain(4, 4, 16, 1, 1), 32), kCCTexture2DPixelFormat_AI88, 4, 4, 1},
        LoadCase{"V3FullChain", pvr3(64, 32, kV3RGBA8888, 7, chain(64, 32, 32, 7, 1)), kCCTexture2DPixelFormat_RGBA8888,
                 64, 32, 7},
        LoadCase{"V3MetadataBeforeTheLevels", pvr3(16, 16, 0x0005060500626772ULL, 3, chain(16, 16, 16, 3, 1), 12),
                 kCCTexture2DPixelFormat_RGB565, 16, 16, 3},
        LoadCase{"V3BGRA8888", pvr3(4, 4, 0x0808080861726762ULL, 1, chain(4, 4, 32, 1, 1)),
                 kCCTexture2DPixelFormat_RGBA8888, 4, 4, 1},
        LoadCase{"V3RGBA4444", pvr3(4, 4, 0x0404040461626772ULL, 1, chain(4, 4, 16, 1, 1)),
                 kCCTexture2DPixelFormat_RGBA4444, 4, 4, 1},
        LoadCase{"V3RGBA5551", pvr3(4, 4, 0x0105050561626772ULL, 1, chain(4, 4, 16, 1, 1)),
                 kCCTexture2DPixelFormat_RGB5A1, 4, 4, 1},
        LoadCase{"V3RGB888NotPowerOfTwo", pvr3(5, 3, 0x0008080800626772ULL, 2, chain(5, 3, 24, 2, 1)),
                 kCCTexture2DPixelFormat_RGB888, 5, 3, 2},
        LoadCase{"V3A8", pvr3(4, 4, 0x0000000800000061ULL, 1, chain(4, 4, 8, 1, 1)), kCCTexture2DPixelFormat_A8, 4, 4,
                 1},
        LoadCase{"V3L8", pvr3(4, 4, 0x000000080000006CULL, 1, chain(4, 4, 8, 1, 1)), kCCTexture2DPixelFormat_I8, 4, 4,
                 1},
        LoadCase{"V3LA88", pvr3(4, 4, 0x000008080000616CULL, 1, chain(4, 4, 16, 1, 1)), kCCTexture2DPixelFormat_AI88, 4,
                 4, 1}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return caseName(info.param.name); });

TEST_P(PVRRefused, FailsCleanlyEverywhere) {
    std::string path = write("broken.pvr", GetParam().file);

    EXPECT_EQ(CCTexturePVR::create(path.c_str()), nullptr);

    CCTexture2D* tex = new CCTexture2D();
    EXPECT_FALSE(tex->initWithPVRFile(path.c_str()));
    // A refused file leaves no GL texture behind, and the object can still be released normally.
    EXPECT_EQ(tex->getName(), 0u);
    tex->release();

    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(path.c_str()), nullptr);
    // The failure must not leave an entry under the path either, or a later lookup would find it.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(path.c_str()), nullptr);
}

// Each file breaks one rule. V2LevelCutShort has all 8192 bytes of level 0 but only 100 of the
// 2048 that level 1 needs. V3MoreLevelsThanTheData declares three levels and holds 1024 + 256
// bytes, lacking the last 64. V3MetadataPastTheFile claims 4096 bytes and writes 8. With the huge
// sides, width * height * 4 is about 2 to the power 66 and overflows even 64 bits, so a reader
// cannot rely on a plain product to notice the missing data.
INSTANTIATE_TEST_SUITE_P(
    LyingAndTruncated, PVRRefused,
    ::testing::Values(
        BadCase{"HeaderCutShort", cut(pvr3(4, 4, kV3RGBA8888, 1, chain(4, 4, 32, 1, 1)), 40)},
        BadCase{"V2DataLengthPastTheFile", pvr2(64, 32, 0x12, chain(64, 32, 32, 1, 1), 10944)},
        BadCase{"V2LevelCutShort", pvr2(64, 32, 0x12, std::vector<unsigned char>(8192 + 100, 1), 8192 + 100)},
        BadCase{"V2LevelZeroCutShort", pvr2(64, 32, 0x12, std::vector<unsigned char>(100, 1), 100)},
        // a 1 x 1 image with the bytes of 17 levels of 2 x 2 blocks
        BadCase{"V2MoreThanSixteenLevels", pvr2(1, 1, 0x12, std::vector<unsigned char>(17 * 16, 1), 17 * 16)},
        BadCase{"V2Pvrtc", pvr2(4, 4, 0x18, std::vector<unsigned char>(64, 1), 64)},
        BadCase{"V2ZeroWidth", pvr2(0, 4, 0x12, std::vector<unsigned char>(64, 1), 64)},
        BadCase{"V3MetadataPastTheFile", pvr3(4, 4, kV3RGBA8888, 1, chain(4, 4, 32, 1, 1), 4096, 0, 8)},
        BadCase{"V3MoreLevelsThanTheData", pvr3(16, 16, kV3RGBA8888, 3, chain(16, 16, 32, 2, 1))},
        BadCase{"V3SeventeenLevels", pvr3(1, 1, kV3RGBA8888, 17, std::vector<unsigned char>(17 * 16, 1))},
        BadCase{"V3NoLevels", pvr3(4, 4, kV3RGBA8888, 0, chain(4, 4, 32, 1, 1))},
        BadCase{"V3Pvrtc", pvr3(4, 4, 0 /* PVRTC 2bpp RGB */, 1, std::vector<unsigned char>(64, 1))},
        BadCase{"V3HugeSidesInASmallFile", pvr3(0xFFFFFFFFu, 0xFFFFFFFFu, kV3RGBA8888, 1, chain(4, 4, 32, 1, 1))}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return caseName(info.param.name); });

TEST_F(TexturePVRTest, CompressedWrappersAreRecognisedInAnyCase) {
    // Four levels of 256, 64, 16 and 16 bytes plus the 52-byte header make 404 bytes, the size
    // both wrappers must restore.
    std::vector<unsigned char> plain = pvr3(8, 8, kV3RGBA8888, 4, chain(8, 8, 32, 4, 1));

    // gzip
    std::string gzPath = dir.file("image.pvr.gz");
    gzFile gz = gzopen(gzPath.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, plain.data(), static_cast<unsigned int>(plain.size()));
    // Closing writes out what zlib still buffers; before this the file may be incomplete.
    gzclose(gz);

    // CCZ: "CCZ!", zlib (0), version 2, reserved, big-endian length, then the zlib stream
    uLongf packedLength = compressBound(static_cast<uLong>(plain.size()));
    std::vector<unsigned char> ccz(16 + packedLength);
    // packedLength goes in as the room available and comes back as the bytes used, so the buffer
    // is trimmed to it afterwards. The stream starts at 16 to leave space for the header.
    ASSERT_EQ(compress(&ccz[16], &packedLength, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    ccz.resize(16 + packedLength);
    // The length field holds the unpacked size. Its upper two bytes are fixed at zero, which
    // suffices below 65536: 404 is stored as 1, 148.
    const unsigned char header[16] = {'C',
                                      'C',
                                      'Z',
                                      '!',
                                      0,
                                      0,
                                      0,
                                      2,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<unsigned char>(plain.size() >> 8),
                                      static_cast<unsigned char>(plain.size())};
    std::memcpy(ccz.data(), header, 16);
    // The upper-case name checks that the endings are matched without regard to case; the gzip
    // file covers lower case.
    std::string cczPath = write("IMAGE.PVR.CCZ", ccz);

    for (const std::string& path : {gzPath, cczPath}) {
        CCTexture2D* tex = new CCTexture2D();
        // EXPECT lets the loop go on to the second wrapper, and the path in the message tells
        // which one failed.
        EXPECT_TRUE(tex->initWithPVRFile(path.c_str())) << path;
        EXPECT_EQ(tex->getPixelsWide(), 8u);
        EXPECT_TRUE(tex->hasMipmaps());
        tex->release();
    }
}

TEST_F(TexturePVRTest, DrawsItsFirstRowAtTheTopAndTakesThePremultipliedSettingOfTheProcess) {
    // 2 x 2: top row red, bottom row blue; the file's own premultiplied flag is only recorded
    std::vector<unsigned char> pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string path = write("flagged.pvr", pvr3(2, 2, kV3RGBA8888, 1, pixels, 0, 2));

    // The setting is process-wide and read when a file is loaded, so it is set before the init
    // call and not left to whatever ran earlier.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    CCTexture2D* tex = new CCTexture2D();
    ASSERT_TRUE(tex->initWithPVRFile(path.c_str()));
    EXPECT_FALSE(tex->hasPremultipliedAlpha());
    EXPECT_EQ(tex->getShaderProgram(), nullptr);
    // Loading a PVR file leaves the texture without a program, unlike initWithData, so one has to
    // be set before drawing.
    tex->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    // Nearest filtering keeps red and blue from blending where the rows meet, which the exact
    // comparisons below rely on.
    tex->setAliasTexParameters();
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    tex->drawInRect(CCRect(0, 0, 64, 64));
    EXPECT_EQ(pixel(5, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(5, 3), 0x0000FFFFu);
    tex->release();

    // The same file loaded again under the other setting: the result changes although the flag in
    // the header does not.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    CCTexture2D* premultiplied = new CCTexture2D();
    ASSERT_TRUE(premultiplied->initWithPVRFile(path.c_str()));
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
    premultiplied->release();
    // Puts the setting back to false so that later tests in the process do not inherit it.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
}

TEST_F(TexturePVRTest, TheCacheReadsAPVRFileOnceAndDropsItWhenUnused) {
    // 4 x 4 pixels of 4 bytes make the 64 bytes declared, so the file has exactly one level.
    std::string path = write("sheet.pvr", pvr2(4, 4, 0x12, chain(4, 4, 32, 1, 1), 64));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* first = cache->addImage(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage(path.c_str()), first);
    EXPECT_EQ(cache->textureForKey(path.c_str()), first);

    first->retain();  // held elsewhere: kept
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey(path.c_str()), first);
    first->release();
    // Drops references still waiting in the autorelease pool; with one of them left, the texture
    // could still count as used and stay in the cache.
    pel2d::CCPoolManager::sharedPoolManager()->pop();
    cache->removeUnusedTextures();
    // Asks by path, because the pointer in first may no longer be valid once the cache has let go.
    EXPECT_EQ(cache->textureForKey(path.c_str()), nullptr);
}
