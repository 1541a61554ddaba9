// zlib and gzip blocks, gzip files, CCZ files and zip archives, good and damaged.
#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CCFileUtils.h"
#include "TempDir.h"
#include "zip_support/ZipUtils.h"

using pel2d::ZipFile;
using pel2d::ZipUtils;
using pelorin_test::TempDir;
using Bytes = std::vector<unsigned char>;

namespace {

// Compressible but not trivial content.
Bytes sampleData(size_t size, unsigned seed = 1) {
    Bytes data(size);
    unsigned x = seed;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every run and a test can
        // rebuild its data from size and seed.
        x = x * 1103515245u + 12345u;
        // Yields the sixteen letters a to p. Each carries four bits in an eight-bit byte, which is
        // why deflate can shrink the data to roughly half.
        data[i] = static_cast<unsigned char>((x >> 16) % 16 + 'a');
    }
    return data;
}

// windowBits 15: zlib header; 15 + 16: gzip header.
Bytes deflateBlock(const Bytes& in, int windowBits) {
    z_stream s;
    memset(&s, 0, sizeof s);
    // EXPECT is used because ASSERT needs a function returning void.
    EXPECT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the most that one pass can produce, so the single deflate call below can
    // finish the stream without a loop for more output.
    Bytes out(deflateBound(&s, in.size()) + 32);
    s.next_in = const_cast<unsigned char*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // Trimmed to the bytes written, as the tests halve this block or append it to a header and
    // need its exact end.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Binary mode keeps newline bytes as they are. The stream closes on return, so the file is
// complete before the code under test opens it.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Builds a CCZ file: a 16-byte header with its numbers in big-endian order, then a zlib stream of
// content. Type, version and length are written as given, so a test can make the header contradict
// the data. A declared length of 70000 becomes the bytes 00 01 11 70.
Bytes ccz(const Bytes& content, unsigned type, unsigned version, unsigned declaredLength) {
    Bytes file = {'C',
                  'C',
                  'Z',
                  '!',
                  static_cast<unsigned char>(type >> 8),
                  static_cast<unsigned char>(type),
                  static_cast<unsigned char>(version >> 8),
                  static_cast<unsigned char>(version),
                  0,
                  0,
                  0,
                  0,
                  static_cast<unsigned char>(declaredLength >> 24),
                  static_cast<unsigned char>(declaredLength >> 16),
                  static_cast<unsigned char>(declaredLength >> 8),
                  static_cast<unsigned char>(declaredLength)};
    Bytes stream = deflateBlock(content, 15);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

struct ZipEntry {
    std::string name;
    Bytes data;
    int method;  // 0 stored, Z_DEFLATED
};

// Writes the entries in the given order. A failed ASSERT leaves only this helper, not the test
// that called it.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info;
        memset(&info, 0, sizeof info);
        ASSERT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                      e.method == 0 ? 0 : Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // An empty entry is opened and closed without a write, which still lists it in the archive
        // with size 0.
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    // Closing writes the central directory, which readers need to find the entries.
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Restores the output cap whatever a test set.
class ZipUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { ZipUtils::setMaxInflatedSize(saved_); }
    // Read when the fixture is constructed, before a test body can change the cap. The cap belongs
    // to ZipUtils as a whole and would otherwise carry over into the next test.
    unsigned saved_ = ZipUtils::getMaxInflatedSize();
    TempDir dir_;
};

}  // namespace

TEST_F(ZipUtilsTest, MemoryBlocksInflateWholeAcrossBufferDoublings) {
    // 262144 is 256 KB and 262145 one byte more, so a buffer of that size is once exactly full and
    // once too small by one.
    const size_t sizes[] = {1, 1000, 262144, 262145, 1 << 20};
    for (size_t size : sizes) {
        const Bytes data = sampleData(size, static_cast<unsigned>(size));
        // The same call has to recognise both the zlib and the gzip header by itself.
        for (int windowBits : {15, 15 + 16}) {
            Bytes packed = deflateBlock(data, windowBits);
            unsigned char* out = nullptr;
            const int len = ZipUtils::ccInflateMemory(packed.data(), static_cast<unsigned>(packed.size()), &out);
            ASSERT_EQ(len, static_cast<int>(size)) << size << " bits " << windowBits;
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(memcmp(out, data.data(), size), 0);
            // Buffers from the memory calls are released with delete[], those from the file calls
            // further down with free. The two must not be mixed.
            delete[] out;

            // A tiny first buffer doubles many times; a hint of 0 still works.
            for (unsigned hint : {0u, 7u}) {
                out = nullptr;
                // Starting from 7 bytes, the 1 MB block takes 18 doublings: 7 * 131072 = 917504 is
                // still too small, 7 * 262144 = 1835008 is enough.
                EXPECT_EQ(
                    ZipUtils::ccInflateMemoryWithHint(packed.data(), static_cast<unsigned>(packed.size()), &out, hint),
                    static_cast<int>(size));
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(memcmp(out, data.data(), size), 0);
                delete[] out;
            }
        }
    }
}

TEST_F(ZipUtilsTest, DamagedMemoryBlocksFail) {
    const Bytes data = sampleData(50000);
    const Bytes packed = deflateBlock(data, 15);

    Bytes corrupt = packed;
    // Starts behind the two-byte zlib header, so the damage lies in the compressed data. XOR with
    // a nonzero value is certain to change each byte.
    for (size_t i = 10; i < 40; ++i) corrupt[i] ^= 0x5A;
    Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    Bytes garbage = sampleData(300, 7);
    Bytes empty;

    for (Bytes* input : {&corrupt, &truncated, &garbage, &empty}) {
        // A non-null start value, never dereferenced, shows that a failing call itself sets the
        // pointer to null.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::ccInflateMemory(input->data(), static_cast<unsigned>(input->size()), &out), 0);
        EXPECT_EQ(out, nullptr);
    }

    // The status form reports the cause and leaves its buffer to the caller.
    unsigned char* out = nullptr;
    unsigned outLength = 99;
    // Half a stream is not wrong, only unfinished: the input runs out before the end marker, hence
    // Z_BUF_ERROR rather than Z_DATA_ERROR.
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(truncated.data(), static_cast<unsigned>(truncated.size()), &out,
                                                &outLength, 1024),
              Z_BUF_ERROR);
    // Unlike the forms that return a length, this one hands over its buffer even on failure, and
    // the caller has to delete it.
    EXPECT_NE(out, nullptr);
    delete[] out;
    // The old pointer has just been freed. Without the reset, a call that left out alone would
    // lead to a second delete of the same buffer.
    out = nullptr;
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(garbage.data(), static_cast<unsigned>(garbage.size()), &out, &outLength,
                                                1024),
              Z_DATA_ERROR);
    delete[] out;
}

TEST_F(ZipUtilsTest, OutputsBeyondTheCapAreRefused) {
    // The cap is inclusive: 4096 bytes pass and 4097 are refused.
    ZipUtils::setMaxInflatedSize(4096);
    const Bytes fits = sampleData(4096), tooBig = sampleData(4097);
    Bytes fitsPacked = deflateBlock(fits, 15), bigPacked = deflateBlock(tooBig, 15);

    unsigned char* out = nullptr;
    // From a hint of 16 the buffer must grow to exactly the cap, 16 * 256 = 4096, and that last
    // step still has to be allowed.
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(fitsPacked.data(), static_cast<unsigned>(fitsPacked.size()), &out, 16),
              4096);
    delete[] out;
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(bigPacked.data(), static_cast<unsigned>(bigPacked.size()), &out, 16),
              0);
    EXPECT_EQ(out, nullptr);
    // A huge hint is only a hint.
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(fitsPacked.data(), static_cast<unsigned>(fitsPacked.size()), &out,
                                                0xFFFFFFFFu),
              4096);
    delete[] out;

    writeFile(dir_.file("big.gz"), deflateBlock(tooBig, 15 + 16));
    writeFile(dir_.file("fits.gz"), deflateBlock(fits, 15 + 16));
    // The file calls report failure as -1 because 0 is a valid length there: an empty gzip file
    // inflates to 0 bytes.
    EXPECT_EQ(ZipUtils::ccInflateGZipFile(dir_.file("big.gz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZipUtils::ccInflateGZipFile(dir_.file("fits.gz").c_str(), &out), 4096);
    free(out);

    // Type, version and declared length are all in order, so only the cap can be the reason for
    // the refusal.
    writeFile(dir_.file("big.ccz"), ccz(tooBig, 0, 2, 4097));
    EXPECT_EQ(ZipUtils::ccInflateCCZFile(dir_.file("big.ccz").c_str(), &out), -1);

    // A CCZ header claiming 4 GB is refused before anything is allocated.
    ZipUtils::setMaxInflatedSize(0xFFFFFFFFu);
    // With the cap at its maximum the declared 4294967295 bytes no longer exceed it, yet the call
    // must still refuse. Such a length would not fit the int it returns either.
    writeFile(dir_.file("huge.ccz"), ccz(fits, 0, 0, 0xFFFFFFFFu));
    EXPECT_EQ(ZipUtils::ccInflateCCZFile(dir_.file("huge.ccz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsTest, GzipFiles) {
    // Around the first 512 KB block and the following chunk sizes.
    const size_t sizes[] = {0, 100, 524288, 524289, 1572864, 1572865, 3000000};
    // 1572864 is 524288 + 1048576. Each boundary is tried exactly full and then with one byte
    // more, which forces another block.
    for (size_t size : sizes) {
        const Bytes data = sampleData(size, 3);
        const std::string path = dir_.file("f" + std::to_string(size) + ".gz");
        writeFile(path, deflateBlock(data, 15 + 16));
        unsigned char* out = nullptr;
        ASSERT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), static_cast<int>(size));
        // Holds for size 0 as well: an empty file gives a buffer and length 0, a failure gives
        // null and -1.
        ASSERT_NE(out, nullptr);
        if (size > 0) {
            EXPECT_EQ(memcmp(out, data.data(), size), 0);
        }
        free(out);
    }

    const Bytes packed = deflateBlock(sampleData(200000), 15 + 16);
    writeFile(dir_.file("cut.gz"), Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)));
    Bytes corrupt = packed;
    // The gzip header that zlib writes by default is 10 bytes long, so these bytes belong to the
    // compressed data.
    for (size_t i = 20; i < 60; ++i) corrupt[i] ^= 0xA5;
    writeFile(dir_.file("corrupt.gz"), corrupt);

    // missing.gz is never written; a file that cannot be opened has to fail in the same way as a
    // damaged one.
    for (const char* name : {"cut.gz", "corrupt.gz", "missing.gz"}) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::ccInflateGZipFile(dir_.file(name).c_str(), &out), -1) << name;
        EXPECT_EQ(out, nullptr) << name;
    }
}

TEST_F(ZipUtilsTest, CczFiles) {
    const Bytes data = sampleData(70000);
    // In the table, versions 0 and 2 are accepted and 3 is not. Type 1 is refused although its
    // data is a sound zlib stream, so the header field alone decides. The declared length must
    // match the content exactly: one byte too many or too few fails.
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    } cases[] = {
        {"v0.ccz", ccz(data, 0, 0, 70000), 70000},
        {"v2.ccz", ccz(data, 0, 2, 70000), 70000},
        {"v3.ccz", ccz(data, 0, 3, 70000), -1},
        {"bzip.ccz", ccz(data, 1, 0, 70000), -1},
        {"longer.ccz", ccz(data, 0, 0, 70001), -1},   // the stream ends early
        {"shorter.ccz", ccz(data, 0, 0, 69999), -1},  // the stream holds more
        {"short.ccz", Bytes{'C', 'C', 'Z', '!', 0, 0, 0, 0, 0, 0}, -1},
        {"empty.ccz", Bytes{}, -1},
        {"nothing.ccz", ccz(Bytes{}, 0, 0, 0), -1},  // a header declaring no content at all
    };
    Bytes badSig = ccz(data, 0, 0, 70000);
    badSig[3] = '?';
    Bytes corrupt = ccz(data, 0, 0, 70000);
    // Skips the 16 bytes of CCZ header and the two of the zlib header, leaving both readable.
    for (size_t i = 30; i < 80; ++i) corrupt[i] ^= 0x3C;
    Bytes oneByteStream = ccz(Bytes{}, 0, 0, 0);
    // Leaves the 16-byte header and a single byte of the stream, too little even for a zlib
    // header.
    oneByteStream.resize(17);

    for (const Case& c : cases) writeFile(dir_.file(c.name), c.file);
    writeFile(dir_.file("badsig.ccz"), badSig);
    writeFile(dir_.file("corrupt.ccz"), corrupt);
    writeFile(dir_.file("onebyte.ccz"), oneByteStream);

    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        EXPECT_EQ(ZipUtils::ccInflateCCZFile(dir_.file(c.name).c_str(), &out), c.expected) << c.name;
        if (c.expected > 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(memcmp(out, data.data(), data.size()), 0);
        } else {
            EXPECT_EQ(out, nullptr) << c.name;
        }
        // out is null in the refused cases, and free accepts that.
        free(out);
    }
    for (const char* name : {"badsig.ccz", "corrupt.ccz", "onebyte.ccz", "missing.ccz"}) {
        unsigned char* out = nullptr;
        EXPECT_EQ(ZipUtils::ccInflateCCZFile(dir_.file(name).c_str(), &out), -1) << name;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ZipUtilsTest, ZipArchiveEntriesReadBackAndFilter) {
    const Bytes a = sampleData(5000, 11), b = sampleData(300000, 12), c = {'x', 'y'};
    const std::string path = dir_.file("pack.zip");
    writeZip(path, {{"a.txt", a, Z_DEFLATED},
                    {"images/b.png", b, Z_DEFLATED},
                    {"images/c.png", c, 0},
                    {"empty.txt", {}, Z_DEFLATED}});

    ZipFile all(path);
    for (const char* name : {"a.txt", "images/b.png", "images/c.png", "empty.txt"})
        EXPECT_TRUE(all.fileExists(name)) << name;
    // size starts at a value that no entry has, so the check below proves that it was written.
    unsigned long size = 1;
    unsigned char* data = all.getFileData("images/b.png", &size);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, b.size());
    EXPECT_EQ(memcmp(data, b.data(), b.size()), 0);
    delete[] data;
    data = all.getFileData("empty.txt", &size);
    // An empty entry comes back as a buffer with size 0, which sets it apart from a missing one,
    // where the pointer is null.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;

    // The filter keeps entries whose names begin with it. It is not cut off: lookups still use the
    // full name, images/c.png.
    ZipFile images(path, "images/");
    EXPECT_FALSE(images.fileExists("a.txt"));
    EXPECT_EQ(images.getFileData("a.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(images.fileExists("images/c.png"));
    data = images.getFileData("images/c.png", nullptr);  // no size wanted
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(memcmp(data, c.data(), 2), 0);
    delete[] data;
    EXPECT_EQ(images.getFileData("", &size), nullptr);

    // The same object can be given another filter later: a.txt, hidden until now, is found again.
    EXPECT_TRUE(images.setFilter(""));
    EXPECT_TRUE(images.fileExists("a.txt"));

    // A ZipFile can be constructed on a file that does not exist. Its calls then report failure
    // one by one.
    ZipFile missing(dir_.file("none.zip"));
    EXPECT_FALSE(missing.setFilter(""));
    EXPECT_FALSE(missing.fileExists("a.txt"));
    EXPECT_EQ(missing.getFileData("a.txt", &size), nullptr);

    pel2d::CCFileUtils* fu = pel2d::CCFileUtils::sharedFileUtils();
    data = fu->getFileDataFromZip(path.c_str(), "a.txt", &size);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, a.size());
    EXPECT_EQ(memcmp(data, a.data(), a.size()), 0);
    delete[] data;
    // Names are matched with their case, and images/ is only the start of two names, not an entry
    // of its own.
    for (const char* entry : {"A.TXT", "nothing", "images/"}) {
        EXPECT_EQ(fu->getFileDataFromZip(path.c_str(), entry, &size), nullptr) << entry;
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(fu->getFileDataFromZip("", "a.txt", &size), nullptr);
    EXPECT_EQ(fu->getFileDataFromZip(path.c_str(), nullptr, &size), nullptr);
}

TEST_F(ZipUtilsTest, DamagedZipArchivesFail) {
    const Bytes stored = sampleData(4000, 21);
    const std::string path = dir_.file("pack.zip");
    // One entry is stored and one deflated. The stored one appears in the archive byte for byte,
    // which lets the search below find it.
    writeZip(path, {{"stored.bin", stored, 0}, {"packed.bin", sampleData(4000, 22), Z_DEFLATED}});
    const Bytes good = readFile(path);

    // A flipped byte inside a stored entry fails its CRC.
    Bytes flipped = good;
    auto at = std::search(flipped.begin(), flipped.end(), stored.begin(), stored.begin() + 64);
    ASSERT_NE(at, flipped.end());
    // 100 bytes into an entry of 4000, so the zip headers and the other entry stay intact.
    at[100] ^= 0xFF;
    writeFile(dir_.file("flipped.zip"), flipped);
    unsigned long size = 5;
    EXPECT_EQ(pel2d::CCFileUtils::sharedFileUtils()->getFileDataFromZip(dir_.file("flipped.zip").c_str(), "stored.bin",
                                                                        &size),
              nullptr);
    EXPECT_EQ(size, 0u);
    ZipFile flippedZip(dir_.file("flipped.zip"));
    // The entry is still listed, because the damage lies in its content and not in the directory.
    // It shows only when the data is read.
    EXPECT_TRUE(flippedZip.fileExists("stored.bin"));
    EXPECT_EQ(flippedZip.getFileData("stored.bin", &size), nullptr);
    // Damage to one entry must not stop the others from being read.
    unsigned char* other = flippedZip.getFileData("packed.bin", &size);
    EXPECT_NE(other, nullptr);
    delete[] other;

    // A truncated archive has no central directory to open.
    writeFile(dir_.file("cut.zip"), Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    ZipFile cut(dir_.file("cut.zip"));
    EXPECT_FALSE(cut.fileExists("stored.bin"));
    EXPECT_EQ(
        pel2d::CCFileUtils::sharedFileUtils()->getFileDataFromZip(dir_.file("cut.zip").c_str(), "stored.bin", &size),
        nullptr);

    // Entries declaring more than the cap are not allocated.
    ZipUtils::setMaxInflatedSize(1000);
    ZipFile capped(path);
    // The archive at path is undamaged and both entries hold 4000 bytes, so only the cap of 1000
    // can refuse them. The two calls cover both ways of reading, ZipFile and CCFileUtils.
    EXPECT_EQ(capped.getFileData("stored.bin", &size), nullptr);
    EXPECT_EQ(pel2d::CCFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), "packed.bin", &size), nullptr);
}
