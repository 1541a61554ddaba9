// How cell versions are stored: every kind of cell comes back exactly, through the codec and
// through a document written, closed and opened again; flat cells take a few bytes; raw cells of
// older documents read as before; damaged blobs, compressed or not, and blobs read under another
// key (moved to another cell, or another version's) read as damaged cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <zstd.h>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/CellBlob.h"
#include "kestrum/store/Database.h"

using kestrum_store::CellEncoder;
using kestrum_store::CellKey;
using kestrum_store::DecodeCell;
using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

typedef std::vector<unsigned char> Bytes;

// The kinds of cells painting makes, and the worst case for a codec.
Bytes Transparent() { return Bytes(CELL_BYTES, 0); }
Bytes Flat() {
    Bytes c(CELL_BYTES);
    for (size_t p = 0; p < CELL_BYTES; p += 4) c[p] = 30, c[p + 1] = 60, c[p + 2] = 190, c[p + 3] = 255;
    return c;
}
// A premultiplied disc with a soft edge, transparent around it.
Bytes SoftEdge() {
    Bytes c(CELL_BYTES);
    for (int j = 0; j < CELL_SIZE; ++j)
        for (int i = 0; i < CELL_SIZE; ++i) {
            const double d = std::hypot(i - 31.5, j - 31.5);
            const int a = d < 16 ? 255 : d > 28 ? 0 : int((28 - d) / 12 * 255);
            unsigned char* p = &c[size_t(j * CELL_SIZE + i) * 4];
            p[0] = static_cast<unsigned char>(200 * a / 255);
            p[1] = static_cast<unsigned char>(90 * a / 255);
            p[2] = static_cast<unsigned char>(40 * a / 255);
            p[3] = static_cast<unsigned char>(a);
        }
    return c;
}
Bytes Noise() {
    std::mt19937 rng(5);
    Bytes c(CELL_BYTES);
    for (unsigned char& b : c) b = static_cast<unsigned char>(rng());
    return c;
}
// Flat but for its very last pixel: not one fill colour.
Bytes FlatButOne() {
    Bytes c = Flat();
    c[CELL_BYTES - 1] = 254;
    return c;
}

// The key the single blobs below are written under.
const CellKey kKey{7, 3, -2};

Bytes Encode(const Bytes& cell) {
    CellEncoder encoder;
    Bytes blob;
    const size_t n = encoder.Encode(kKey, cell.data(), blob);
    EXPECT_EQ(n, blob.size());
    return blob;
}

// The size of a checked blob's header, and of a checked delta blob's.
const size_t kHeader = kestrum_store::CELL_BLOB_HEADER_BYTES + kestrum_store::CELL_BLOB_CHECK_BYTES;
const size_t kDeltaHeader = kHeader + 4;

// A soft edge with a band of another colour across rows row to row + 3: a little change to it.
Bytes WithBand(int row, unsigned char shade) {
    Bytes c = SoftEdge();
    for (size_t p = size_t(row) * CELL_SIZE * 4; p < size_t(row + 4) * CELL_SIZE * 4; p += 4)
        c[p] = shade, c[p + 1] = 10, c[p + 2] = 200, c[p + 3] = 255;
    return c;
}

kestrum_store::CellChainLink LinkTo(const Bytes& cell, int stroke, const kestrum_store::CellChainState& state) {
    kestrum_store::CellChainLink link;
    link.cell = cell.data();
    link.stroke = stroke;
    link.depth = state.depth;
    link.keyBytes = state.keyBytes;
    link.deltaBytes = state.deltaBytes;
    return link;
}

struct CellCase {
    const char* name;
    Bytes (*make)();
    size_t maxBlob;  // the largest blob the cell may take
};

class CellKinds : public testing::TestWithParam<CellCase> {};

TEST_P(CellKinds, ComeBackExactlyAndSmall) {
    const Bytes cell = GetParam().make();
    const Bytes blob = Encode(cell);
    EXPECT_LE(blob.size(), GetParam().maxBlob);
    // No blob written has the size of an unchecked raw cell.
    EXPECT_NE(blob.size(), size_t(CELL_BYTES));
    Bytes out(CELL_BYTES, 0xEE);
    ASSERT_TRUE(DecodeCell(blob.data(), blob.size(), kKey, nullptr, out.data()));
    EXPECT_EQ(out, cell);
}

INSTANTIATE_TEST_SUITE_P(Store, CellKinds,
                         testing::Values(CellCase{"Transparent", Transparent, 12}, CellCase{"Flat", Flat, 12},
                                         CellCase{"FlatButOne", FlatButOne, 68},
                                         CellCase{"SoftEdge", SoftEdge, CELL_BYTES / 4},
                                         // Nothing to gain: kept raw, behind its header.
                                         CellCase{"Noise", Noise, kHeader + CELL_BYTES}),
                         [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(CellBlob, IncompressibleCellIsStoredRawAndRawCellsReadAsTheyAre) {
    const Bytes noise = Noise();
    const Bytes blob = Encode(noise);
    ASSERT_EQ(blob.size(), kHeader + CELL_BYTES);
    EXPECT_EQ(Bytes(blob.begin() + long(kHeader), blob.end()), noise);
    // Any 16,384-byte blob is a raw cell of an older document, whatever its first bytes say and
    // under whatever key it is read.
    Bytes raw = SoftEdge();
    std::memcpy(raw.data(), "Kc\x02\x00", 4);
    Bytes out(CELL_BYTES);
    ASSERT_TRUE(DecodeCell(raw.data(), raw.size(), CellKey{1, 0, 0}, nullptr, out.data()));
    EXPECT_EQ(out, raw);
}

// Every byte of a blob written now, and its key, are covered: a flipped byte anywhere, the blob
// read at another cell position or as another version, all read as damaged cells.
TEST(CellBlob, AnyFlippedByteAndAnyOtherKeyReadAsDamaged) {
    CellEncoder encoder;
    const Bytes base = SoftEdge(), banded = WithBand(20, 90);
    Bytes baseBlob, delta;
    kestrum_store::CellChainState state;
    encoder.Encode(CellKey{6, kKey.x, kKey.y}, base.data(), kestrum_store::CellChainLink(), baseBlob, &state);
    encoder.Encode(kKey, banded.data(), LinkTo(base, 6, state), delta, &state);
    ASSERT_EQ(state.depth, 1);
    struct Case {
        const char* name;
        Bytes blob;
        size_t step;  // flip every step-th byte
    } cases[] = {{"one colour", Encode(Flat()), 1},
                 {"compressed", Encode(SoftEdge()), 1},
                 {"raw", Encode(Noise()), 61},
                 {"delta", delta, 1}};
    Bytes out(CELL_BYTES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DecodeCell(c.blob.data(), c.blob.size(), kKey, base.data(), out.data()));
        for (size_t i = 0; i < c.blob.size(); i += c.step) {
            for (unsigned char bit : {0x01, 0x80}) {
                Bytes b = c.blob;
                b[i] ^= bit;
                EXPECT_FALSE(DecodeCell(b.data(), b.size(), kKey, base.data(), out.data())) << "byte " << i;
            }
        }
        for (const CellKey& other : {CellKey{kKey.stroke + 1, kKey.x, kKey.y}, CellKey{kKey.stroke, kKey.x + 1, kKey.y},
                                     CellKey{kKey.stroke, kKey.x, kKey.y - 1}, CellKey{kKey.y, kKey.x, kKey.stroke}})
            EXPECT_FALSE(DecodeCell(c.blob.data(), c.blob.size(), other, base.data(), out.data()));
    }
}

// Blobs that must read as damaged, each made from a good one.
struct DamageCase {
    const char* name;
    Bytes (*damage)(Bytes blob);
};

Bytes FlipPayloadByte(Bytes b) {
    b[b.size() / 2] ^= 0x5A;
    return b;
}
Bytes Truncate(Bytes b) {
    b.resize(b.size() - 3);
    return b;
}
Bytes AppendByte(Bytes b) {
    b.push_back(0);
    return b;
}
Bytes WrongMagic(Bytes b) {
    b[0] = 'X';
    return b;
}
Bytes UnknownMethod(Bytes b) {
    b[2] = 9;
    return b;
}
Bytes ReservedByteSet(Bytes b) {
    b[3] = 1;
    return b;
}
Bytes HeaderOnly(Bytes b) {
    b.resize(kHeader);
    return b;
}
Bytes CheckedFlagCleared(Bytes b) {
    b[2] &= static_cast<unsigned char>(~kestrum_store::CELL_BLOB_CHECKED);
    return b;
}
Bytes Empty(Bytes) { return Bytes(); }
Bytes OneByteShortOfACell(Bytes) { return Bytes(CELL_BYTES - 1, 0); }
// A well-formed frame of one byte too few.
Bytes FrameOfWrongSize(Bytes) {
    const Bytes cell = SoftEdge();
    Bytes b = {'K', 'c', kestrum_store::CELL_BLOB_ZSTD, 0};
    b.resize(4 + ZSTD_compressBound(CELL_BYTES));
    const size_t n = ZSTD_compress(b.data() + 4, b.size() - 4, cell.data(), CELL_BYTES - 1, 3);
    b.resize(4 + n);
    return b;
}
Bytes FillOfFiveBytes(Bytes) { return Bytes{'K', 'c', kestrum_store::CELL_BLOB_FILL, 0, 1, 2, 3, 4, 5}; }

class DamagedBlobs : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBlobs, ReadAsDamagedCells) {
    const Bytes blob = GetParam().damage(Encode(SoftEdge()));
    Bytes out(CELL_BYTES);
    EXPECT_FALSE(DecodeCell(blob.data(), blob.size(), kKey, nullptr, out.data()));
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedBlobs,
    testing::Values(DamageCase{"FlippedPayloadByte", FlipPayloadByte}, DamageCase{"Truncated", Truncate},
                    DamageCase{"TrailingByte", AppendByte}, DamageCase{"WrongMagic", WrongMagic},
                    DamageCase{"UnknownMethod", UnknownMethod}, DamageCase{"ReservedByteSet", ReservedByteSet},
                    DamageCase{"HeaderOnly", HeaderOnly}, DamageCase{"Empty", Empty},
                    DamageCase{"OneByteShortOfACell", OneByteShortOfACell},
                    DamageCase{"FrameOfWrongSize", FrameOfWrongSize}, DamageCase{"FillOfFiveBytes", FillOfFiveBytes},
                    DamageCase{"CheckedFlagCleared", CheckedFlagCleared}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// ---- versions stored against a base -----------------------------------------------------------------

TEST(CellBlob, AVersionStoredAgainstItsBaseDecodesOnlyWithThatBase) {
    CellEncoder encoder;
    const Bytes base = SoftEdge(), cell = WithBand(20, 90);
    Bytes keyBlob;
    kestrum_store::CellChainState keyState;
    encoder.Encode(CellKey{41, 0, 0}, base.data(), kestrum_store::CellChainLink(), keyBlob, &keyState);
    EXPECT_EQ(keyState.depth, 0);
    EXPECT_EQ(keyState.keyBytes, keyBlob.size());
    Bytes blob;
    kestrum_store::CellChainState state;
    const CellKey key{42, 0, 0};
    encoder.Encode(key, cell.data(), LinkTo(base, 41, keyState), blob, &state);
    kestrum_store::CellBlobHeader h;
    ASSERT_TRUE(kestrum_store::ReadCellBlobHeader(blob.data(), blob.size(), h));
    EXPECT_EQ(h.method, kestrum_store::CELL_BLOB_DELTA);
    EXPECT_EQ(h.depth, 1);
    EXPECT_EQ(h.baseStroke, 41);
    EXPECT_EQ(state.depth, 1);
    EXPECT_EQ(state.deltaBytes, blob.size());
    EXPECT_LT(blob.size(), keyBlob.size() / 2);
    Bytes out(CELL_BYTES);
    ASSERT_TRUE(DecodeCell(blob.data(), blob.size(), key, base.data(), out.data()));
    EXPECT_EQ(out, cell);
    // Without its base, or against another version, it is a damaged cell.
    EXPECT_FALSE(DecodeCell(blob.data(), blob.size(), key, nullptr, out.data()));
    const Bytes other = WithBand(40, 90);
    EXPECT_FALSE(DecodeCell(blob.data(), blob.size(), key, other.data(), out.data()));
    // Through a chain whose fetch finds the base under its stroke number, and one that does not.
    auto fetch = [&](int stroke, Bytes& b) {
        if (stroke != 41) return false;
        b = keyBlob;
        return true;
    };
    ASSERT_TRUE(kestrum_store::DecodeCellChain(key, blob.data(), blob.size(), fetch, out.data()));
    EXPECT_EQ(out, cell);
    EXPECT_FALSE(kestrum_store::DecodeCellChain(key, blob.data(), blob.size(), nullptr, out.data()));
    // A base is older than its version.
    EXPECT_FALSE(kestrum_store::DecodeCellChain(CellKey{41, 0, 0}, blob.data(), blob.size(), fetch, out.data()));
}

TEST(CellBlob, ChainsStandAloneAgainAtTheirLimitAndWhenTheirDeltasOutweighTheirStart) {
    CellEncoder encoder;
    // Small changes: the chain runs to its limit.
    Bytes prev = SoftEdge(), blob;
    kestrum_store::CellChainState state;
    encoder.Encode(CellKey{0, 0, 0}, prev.data(), kestrum_store::CellChainLink(), blob, &state);
    std::vector<int> depths;
    for (int v = 1; v <= kestrum_store::CELL_CHAIN_LIMIT + 2; ++v) {
        Bytes cell = prev;
        cell[size_t(v) * 64] = static_cast<unsigned char>(v);
        Bytes b;
        const kestrum_store::CellChainLink base = LinkTo(prev, v, state);
        encoder.Encode(CellKey{v + 1, 0, 0}, cell.data(), base, b, &state);
        depths.push_back(state.depth);
        prev = cell;
    }
    EXPECT_EQ(depths[size_t(kestrum_store::CELL_CHAIN_LIMIT - 2)], kestrum_store::CELL_CHAIN_LIMIT - 1);
    EXPECT_EQ(depths[size_t(kestrum_store::CELL_CHAIN_LIMIT - 1)], 0);
    EXPECT_EQ(depths.back(), 2);
    // Changes as large as the cell: a delta would cost more than standing alone.
    Bytes a = Noise(), b = Noise();
    for (unsigned char& x : b) x = static_cast<unsigned char>(x ^ 0x5A);
    Bytes first, second;
    kestrum_store::CellChainState s1, s2;
    encoder.Encode(CellKey{1, 0, 0}, a.data(), kestrum_store::CellChainLink(), first, &s1);
    encoder.Encode(CellKey{2, 0, 0}, b.data(), LinkTo(a, 1, s1), second, &s2);
    EXPECT_EQ(s2.depth, 0);
    EXPECT_EQ(Bytes(second.begin() + long(kHeader), second.end()), b);  // kept raw
}

TEST(CellBlob, ABaseThatBeginsLikeAZstdDictionaryGetsNoDeltas) {
    // zstd would take such a base for a dictionary of its own kind; its next version stands alone.
    Bytes base = SoftEdge();
    const unsigned char magic[4] = {0x37, 0xA4, 0x30, 0xEC};
    std::memcpy(base.data(), magic, 4);
    Bytes cell = base;
    cell[5000] ^= 1;
    CellEncoder encoder;
    Bytes key, blob;
    kestrum_store::CellChainState state;
    encoder.Encode(CellKey{1, 0, 0}, base.data(), kestrum_store::CellChainLink(), key, &state);
    encoder.Encode(CellKey{2, 0, 0}, cell.data(), LinkTo(base, 1, state), blob, &state);
    EXPECT_EQ(state.depth, 0);
    Bytes out(CELL_BYTES);
    ASSERT_TRUE(DecodeCell(blob.data(), blob.size(), CellKey{2, 0, 0}, nullptr, out.data()));
    EXPECT_EQ(out, cell);
}

// Chains that must read as damaged, each made from a good chain of three.
struct ChainCase {
    const char* name;
    void (*damage)(kestrum_store::CellChainBlobs& chain);
};

class DamagedChains : public testing::TestWithParam<ChainCase> {};

TEST_P(DamagedChains, ReadAsDamagedCells) {
    CellEncoder encoder;
    const Bytes v1 = SoftEdge(), v2 = WithBand(10, 50), v3 = WithBand(30, 60);
    kestrum_store::CellChainBlobs chain(3);
    kestrum_store::CellChainState s1, s2, s3;
    encoder.Encode(CellKey{1, 0, 0}, v1.data(), kestrum_store::CellChainLink(), chain[2], &s1);
    encoder.Encode(CellKey{2, 0, 0}, v2.data(), LinkTo(v1, 1, s1), chain[1], &s2);
    encoder.Encode(CellKey{3, 0, 0}, v3.data(), LinkTo(v2, 2, s2), chain[0], &s3);
    Bytes out(CELL_BYTES);
    ASSERT_TRUE(kestrum_store::DecodeChain(chain, CellKey{3, 0, 0}, out.data()));
    ASSERT_EQ(out, v3);
    GetParam().damage(chain);
    EXPECT_FALSE(kestrum_store::DecodeChain(chain, CellKey{3, 0, 0}, out.data()));
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedChains,
    testing::Values(ChainCase{"BaseMissing", [](kestrum_store::CellChainBlobs& c) { c.pop_back(); }},
                    ChainCase{"BaseOfOtherPixels",
                              [](kestrum_store::CellChainBlobs& c) {
                                  // A version standing alone with other pixels in place of the base's base.
                                  CellEncoder encoder;
                                  const Bytes other = Flat();
                                  c[2].clear();
                                  encoder.Encode(CellKey{1, 0, 0}, other.data(), c[2]);
                              }},
                    ChainCase{"DepthNotGoingDown", [](kestrum_store::CellChainBlobs& c) { c[1][3] = c[0][3]; }},
                    ChainCase{"BaseStrokeNotGoingDown", [](kestrum_store::CellChainBlobs& c) { c[1][kHeader] = 9; }},
                    ChainCase{"BaseOfAnotherCellPosition",
                              [](kestrum_store::CellChainBlobs& c) {
                                  // The same pixels, written as the base of the cell beside it.
                                  CellEncoder encoder;
                                  const Bytes v1 = SoftEdge();
                                  c[2].clear();
                                  encoder.Encode(CellKey{1, 1, 0}, v1.data(), c[2]);
                              }},
                    ChainCase{"DeltaWithoutAHeaderOfItsOwn", [](kestrum_store::CellChainBlobs& c) { c[0].resize(6); }},
                    ChainCase{"DeltaWithDepthZero", [](kestrum_store::CellChainBlobs& c) { c[0][3] = 0; }},
                    ChainCase{"ByteOfTheBaseFlipped",
                              [](kestrum_store::CellChainBlobs& c) { c[2][c[2].size() / 2] ^= 0x10; }},
                    ChainCase{"FrameWithoutItsChecksum",
                              [](kestrum_store::CellChainBlobs& c) {
                                  // The newest link's frame made again without a checksum: not taken.
                                  const Bytes v1 = SoftEdge(), v3 = WithBand(30, 60);
                                  ZSTD_CCtx* cctx = ZSTD_createCCtx();
                                  ZSTD_CCtx_refPrefix(cctx, v1.data(), CELL_BYTES);
                                  Bytes frame(ZSTD_compressBound(CELL_BYTES));
                                  frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), v3.data(), CELL_BYTES));
                                  ZSTD_freeCCtx(cctx);
                                  c[0].resize(kDeltaHeader);
                                  c[0].insert(c[0].end(), frame.begin(), frame.end());
                              }}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// ---- through a document ----------------------------------------------------------------------------

TEST(CellBlob, DocumentRoundTripsEveryCellAndStoresThemSmall) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    std::vector<Bytes> cells = {Transparent(), Flat(), FlatButOne(), SoftEdge(), Noise()};
    for (int k = 0; k < 20; ++k) {  // soft edges of many colours over a gradient
        Bytes c = SoftEdge();
        for (size_t p = 0; p < CELL_BYTES; p += 4) c[p + 1] = static_cast<unsigned char>(c[p + 1] ^ (k * 8));
        cells.push_back(c);
    }
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        for (size_t i = 0; i < cells.size(); ++i) db.SaveCellInfo(cells[i].data(), int(i), -int(i), 3 + int(i % 4), 1);
    }
    CDatabase db(path.c_str(), 8000);
    Bytes out(CELL_BYTES);
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(db.GetCellInfoDirect(out.data(), int(i), -int(i), 3 + int(i % 4)), 0) << i;
        EXPECT_EQ(out, cells[i]) << "cell " << i;
        int found = -1;
        ASSERT_EQ(db.GetCellInfo(out.data(), int(i), -int(i), 100, 1, &found), 0);
        EXPECT_EQ(out, cells[i]) << "cell " << i;
    }
    RawDb raw(path, store_test::OnDisk{});
    EXPECT_EQ(raw.one("SELECT length(getData) FROM StrokesDataInfo WHERE posX = 0"), "12");
    EXPECT_EQ(raw.one("SELECT length(getData) FROM StrokesDataInfo WHERE posX = 4"),
              std::to_string(kHeader + CELL_BYTES));
    EXPECT_LT(std::stoi(raw.one("SELECT sum(length(getData)) FROM StrokesDataInfo")),
              int(cells.size()) * CELL_BYTES / 3);
}

TEST(CellBlob, RawCellsOfAnOlderDocumentReadAsBeforeBesideNewOnes) {
    TempDir dir;
    const std::string path = dir.file("old.pel");
    { CDatabase schema(path.c_str(), 8000); }
    const Bytes soft = SoftEdge(), flat = Flat();
    {
        // Rows as documents were written before cells were compressed: plain 16,384-byte blobs.
        RawDb raw(path);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.get(), "INSERT INTO StrokesDataInfo VALUES(?,?,?,1,?)", -1, &st, nullptr),
                  SQLITE_OK);
        const Bytes* rows[] = {&soft, &flat};
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_int(st, 1, 1 + i);
            sqlite3_bind_int(st, 2, 0);
            sqlite3_bind_int(st, 3, 0);
            sqlite3_bind_blob(st, 4, rows[i]->data(), CELL_BYTES, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    CDatabase db(path.c_str(), 8000);
    db.SaveCellInfo(const_cast<unsigned char*>(soft.data()), 0, 0, 3, 1);
    db.WaitFinfishSaving();
    Bytes out(CELL_BYTES);
    for (int stroke : {1, 2, 3}) {
        ASSERT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, stroke), 0);
        EXPECT_EQ(out, stroke == 2 ? flat : soft) << stroke;
    }
    RawDb raw(path, store_test::OnDisk{});
    EXPECT_EQ(raw.rows("SELECT length(getData) < 16384 FROM StrokesDataInfo ORDER BY StrokeID"),
              (std::vector<std::string>{"0", "0", "1"}));
}

TEST(CellBlob, DamagedCompressedVersionsReadAsMissing) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    {
        CDatabase db(path.c_str(), 8000);
        const Bytes soft = SoftEdge();
        for (int stroke : {1, 2}) db.SaveCellInfo(const_cast<unsigned char*>(soft.data()), 0, 0, stroke, 1);
    }
    {
        // One byte of the newest version's compressed payload changes on disk.
        RawDb raw(path);
        ASSERT_TRUE(
            raw.exec("UPDATE StrokesDataInfo SET getData = substr(getData, 1, 40) || "
                     "CASE WHEN substr(getData, 41, 1) = x'00' THEN x'01' ELSE x'00' END || "
                     "substr(getData, 42) WHERE StrokeID = 2"));
    }
    CDatabase db(path.c_str(), 8000);
    testing::internal::CaptureStderr();
    Bytes out(CELL_BYTES, 0xEE);
    EXPECT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, 2), -1);
    // The newest version is damaged: at 2 the cell reads as having no version, and the older
    // version stays readable.
    EXPECT_EQ(db.GetCellInfo(out.data(), 0, 0, 2, 1, nullptr), -1);
    EXPECT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, 1), 0);
    EXPECT_EQ(out, SoftEdge());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
}

// A row whose blob was moved to another cell position, swapped with another row's, or replaced
// by another version's blob standing alone, reads as damaged: never as the other cell's pixels.
TEST(CellBlob, MovedAndSwappedBlobsInADocumentReadAsDamaged) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    const Bytes soft = SoftEdge(), flat = Flat(), banded = WithBand(20, 90), noise = Noise();
    {
        CDatabase db(path.c_str(), 8000);
        db.SaveCellInfo(const_cast<unsigned char*>(soft.data()), 0, 0, 1, 1);
        db.SaveCellInfo(const_cast<unsigned char*>(flat.data()), 1, 0, 1, 1);
        db.SaveCellInfo(const_cast<unsigned char*>(noise.data()), 2, 0, 1, 1);
        db.SaveCellInfo(const_cast<unsigned char*>(banded.data()), 5, 5, 2, 1);
        db.SaveCellInfo(const_cast<unsigned char*>(flat.data()), 6, 5, 2, 1);
    }
    {
        RawDb raw(path);
        // Swapped: (0, 0) and (1, 0) of stroke 1. Moved: the one-colour blob of (1, 0) also lands
        // on (6, 5) of stroke 2, and the raw one of (2, 0) on (5, 5) of stroke 2 (another version).
        ASSERT_TRUE(raw.exec("CREATE TEMP TABLE Saved AS SELECT StrokeID, posX, posY, getData FROM StrokesDataInfo"));
        auto saved = [](int s, int x, int y) {
            return "(SELECT getData FROM Saved WHERE StrokeID = " + std::to_string(s) +
                   " AND posX = " + std::to_string(x) + " AND posY = " + std::to_string(y) + ")";
        };
        ASSERT_TRUE(raw.exec("UPDATE StrokesDataInfo SET getData = " + saved(1, 1, 0) +
                             " WHERE StrokeID = 1 AND posX = 0 AND posY = 0"));
        ASSERT_TRUE(raw.exec("UPDATE StrokesDataInfo SET getData = " + saved(1, 0, 0) +
                             " WHERE StrokeID = 1 AND posX = 1 AND posY = 0"));
        ASSERT_TRUE(raw.exec("UPDATE StrokesDataInfo SET getData = " + saved(1, 1, 0) +
                             " WHERE StrokeID = 2 AND posX = 6 AND posY = 5"));
        ASSERT_TRUE(raw.exec("UPDATE StrokesDataInfo SET getData = " + saved(1, 2, 0) +
                             " WHERE StrokeID = 2 AND posX = 5 AND posY = 5"));
    }
    CDatabase db(path.c_str(), 8000);
    testing::internal::CaptureStderr();
    Bytes out(CELL_BYTES);
    const STROKE_POS damaged[] = {{1, 0, 0}, {1, 1, 0}, {2, 6, 5}, {2, 5, 5}};
    for (const STROKE_POS& k : damaged)
        EXPECT_EQ(db.GetCellInfoDirect(out.data(), k.posX, k.posY, k.StrokeID), -1)
            << k.StrokeID << " " << k.posX << "," << k.posY;
    // The row left alone still reads.
    ASSERT_EQ(db.GetCellInfoDirect(out.data(), 2, 0, 1), 0);
    EXPECT_EQ(out, noise);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
}

}  // namespace
