// The compressed history log file: a length and one gzip member holding the lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "TempDir.h"
#include "zarvolib/gziphelper.h"
#include "zarvolib/zarvoapi.h"

namespace {

// Returns a copy, so a list taken before a load can still be compared after the load has changed
// the canvas.
std::vector<std::string> Lines(PAINT_CANVAS* canvas) {
    return std::vector<std::string>(canvas->HistoryRecord.begin(), canvas->HistoryRecord.end());
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> out;
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    if (FILE* f = fopen(path.c_str(), "rb")) {
        unsigned char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
        fclose(f);
    }
    return out;
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    // An empty vector may hold no buffer at all; fwrite must not be given a null one.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

int Load(PAINT_CANVAS* canvas, const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    int res = GetEventsFromFile(canvas, f);
    fclose(f);
    return res;
}

}  // namespace

TEST(HistoryFile, RoundTripThroughAStandardGzipMember) {
    pelorin_test::TempDir dir;
    PAINT_CANVAS* source = ZP_CreateCanvas();
    ZP_AddEventForSetBackGround(source, "/some/back ground.png");
    // An event with an empty path still counts as a history line and has to survive the round
    // trip.
    ZP_AddEventForSetBackGround(source, "");
    const std::string path = dir.file("history.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_EQ(SaveEvents(source, f), 0);
    fclose(f);

    // The member inflates with zlib's own gzip reader to the documented payload.
    auto bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 4u);
    // The length is stored low byte first. The top byte is cast before the shift because the bytes
    // promote to int, and a value of 128 or more shifted by 24 would not fit a signed one.
    const uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    // The length counts the gzip member alone, without its own four bytes, and nothing may follow
    // the member.
    ASSERT_EQ(length, bytes.size() - 4);
    std::vector<unsigned char> payload(4096);
    z_stream zs{};
    // Adding 16 to the window bits makes zlib demand a gzip header and trailer instead of its own
    // wrapper.
    ASSERT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
    zs.next_in = bytes.data() + 4;
    zs.avail_in = length;
    zs.next_out = payload.data();
    zs.avail_out = static_cast<uInt>(payload.size());
    // Z_STREAM_END in this single call means that the whole payload fitted the 4096 bytes and that
    // the trailer's checksum and size matched.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    payload.resize(zs.total_out);
    inflateEnd(&zs);
    size_t expected = 8;
    for (auto& line : source->HistoryRecord) expected += 4 + line.size() + 1;
    ASSERT_EQ(payload.size(), expected);
    EXPECT_EQ(payload[0] | payload[1] << 8, static_cast<int>(expected));
    EXPECT_EQ(payload[4], 3);

    PAINT_CANVAS* target = ZP_CreateCanvas();
    const auto before = Lines(target);
    ASSERT_EQ(Load(target, path), 0);
    auto got = Lines(target);
    ASSERT_EQ(got.size(), before.size() + 3);
    // Loading appends: the fresh target keeps its own first line and the three loaded ones follow,
    // so the comparison skips that one.
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), Lines(source));
    ZP_DestroyCanvas(source);
    ZP_DestroyCanvas(target);
}

TEST(HistoryFile, DamagedFilesChangeNothing) {
    pelorin_test::TempDir dir;
    PAINT_CANVAS* canvas = ZP_CreateCanvas();
    ZP_AddEventForSetBackGround(canvas, "a.png");
    const std::string path = dir.file("good.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_EQ(SaveEvents(canvas, f), 0);
    fclose(f);
    const auto good = ReadAll(path);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // Five bytes less leaves the stored length larger than what follows it.
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.begin() + good.size() - 5)});
    auto crc = good;
    // The gzip trailer is four bytes of CRC and then four of size, so the sixth byte from the end
    // lies in the CRC.
    crc[crc.size() - 6] ^= 1;
    cases.push_back({"crc", crc});
    auto data = good;
    // The length takes 4 bytes and a plain gzip header 10, which puts index 20 inside the
    // compressed data.
    data[20] ^= 0x55;
    cases.push_back({"data", data});
    auto huge = good;
    // This raises the stored length to at least 0x7f000000, about two thousand million bytes,
    // while it stays positive as a signed 32-bit number.
    huge[3] = 0x7f;
    cases.push_back({"length", huge});
    for (const Case& c : cases) {
        WriteAll(dir.file("bad.bin"), c.bytes);
        // Taken anew for each case, since all cases share one canvas and a change made by one must
        // not be blamed on the next.
        const auto before = Lines(canvas);
        EXPECT_EQ(Load(canvas, dir.file("bad.bin")), -1) << c.what;
        EXPECT_EQ(Lines(canvas), before) << c.what;
    }
    ZP_DestroyCanvas(canvas);
}

TEST(HistoryFile, GzipHelpers) {
    // Not gzip: passed through, zero-terminated.
    CGZIP2AT<> plain("hello", 5);
    EXPECT_TRUE(plain.ok);
    EXPECT_STREQ(plain.psz(), "hello");

    // Two members one after the other decompress to both contents.
    CA2GZIPT<> a("first ", 6), b("second", 6);
    std::vector<unsigned char> both(a.data(), a.data() + a.size());
    both.insert(both.end(), b.data(), b.data() + b.size());
    CGZIP2AT<> joined(both.data(), both.size());
    EXPECT_TRUE(joined.ok);
    EXPECT_EQ(std::string(joined.psz(), joined.size()), "first second");
    // The gzip signature, method 8 for deflate and no flags, so the header has no optional fields
    // and ends with byte 9, the system code, where 3 means Unix.
    EXPECT_EQ(std::vector<unsigned char>(a.data(), a.data() + 4), (std::vector<unsigned char>{0x1f, 0x8b, 8, 0}));
    EXPECT_EQ(a.data()[9], 3);
}
