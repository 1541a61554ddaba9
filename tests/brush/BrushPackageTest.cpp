// The brush package and the brush engine's internal interface: brushes from our package paint
// strokes into a layer's cells, failures leave no brush, and the canvas keeps its history log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"
#include "zarvolib/BrushFileParse.h"
#include "zarvolib/brush.h"
#include "zarvolib/tools/brushpackwriter.h"
#include "zarvolib/zarvoapi.h"

namespace fs = std::filesystem;

namespace {

// Checks the brush package and the stroke canvas through their public calls, comparing settings,
// exact pixels, dirty-cell lists and log text. Package tests open a package with ZP_Init or
// ZPD_Init and then create brushes by entry name without passing a handle, so the open package is
// state shared by the whole process and must be closed before the next test. The plain tests do
// that with a guard object, the stroke tests in TearDown. Stroke tests paint through a canvas that
// borrows a cell cache, then read the cache's memory directly to see what was painted.
const std::string kPackage = std::string(PELORIN_RESOURCE_DIR) + "/brush.dat";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so callers can read it back as soon as this returns.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the archive in memory and writes it into the test's folder. The default password is
// evaluated on each call, so it reflects the environment at that moment. A failed build is
// recorded but does not stop the test.
std::string WritePackage(const pelorin_test::TempDir& dir, const std::string& name,
                         const std::vector<brushpack::PackEntry>& entries,
                         const std::string& password = BrushPackagePassword()) {
    std::vector<unsigned char> zip;
    EXPECT_TRUE(brushpack::BuildPackage(entries, password, zip));
    std::string path = dir.file(name);
    WriteBytes(path, zip);
    return path;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may not survive
        // the setenv or unsetenv that follows.
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Kept apart from old_ because a variable set to an empty string must be restored as empty,
    // not removed.
    bool had_ = false;
};

// Closes the package when the test body ends, including an early return from a failed ASSERT.
// Tests declare it first so that it is destroyed last, after their brushes and temporary folder.
struct PackageGuard {
    ~PackageGuard() { ZP_Exit(); }
};

}  // namespace

// Loads each preset twice, once from the package and once from its source text, and expects the
// same settings. A preset added to the folder but not packed fails here.
TEST(BrushPackage, ShippedPresetsReadLikeTheirTexts) {
    PackageGuard guard;
    ASSERT_NE(ZPD_Init(kPackage.c_str()), nullptr);
    std::vector<fs::path> texts;
    for (auto& e : fs::directory_iterator(fs::path(PELORIN_SOURCE_DIR) / "Resources/brushes"))
        texts.push_back(e.path());
    // Without this, an empty folder would let the loop below pass without checking anything.
    ASSERT_FALSE(texts.empty());
    bool sawDefault = false;
    for (const fs::path& text : texts) {
        const std::string name = text.filename().string();
        sawDefault |= name == "brush_1.bru";
        Brush* fromPackage = ZP_CreateBrushFromPackage(nullptr, name.c_str());
        Brush* fromFile = ZP_CreateBrush(nullptr, text.c_str());
        ASSERT_NE(fromPackage, nullptr) << name;
        ASSERT_NE(fromFile, nullptr) << name;
        for (int s = 0; s < BRUSH_SETTINGS_COUNT; s++) {
            EXPECT_EQ(fromPackage->get_base_value(s), fromFile->get_base_value(s)) << name << " " << s;
            // Compares only how many inputs each mapping uses, not the points of their curves.
            EXPECT_EQ(fromPackage->get_mapping(s)->inputs_used, fromFile->get_mapping(s)->inputs_used);
        }
        // Every preset paints something.
        EXPECT_GT(fromPackage->get_base_value(BRUSH_OPAQUE), 0.0f) << name;
        // Either dab setting may be zero as long as the other is not; with both at zero no dabs
        // would be placed along a stroke.
        EXPECT_GT(fromPackage->get_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS) +
                      fromPackage->get_base_value(BRUSH_DABS_PER_BASIC_RADIUS),
                  0.0f)
            << name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("eraser", 0) == 0) {
            EXPECT_EQ(fromPackage->get_base_value(BRUSH_ERASER), 1.0f) << name;
        }
        if (name.find("Blur_") != std::string::npos) {
            EXPECT_GT(fromPackage->get_base_value(BRUSH_SMUDGE), 0.0f) << name;
        }
        ZP_DestroyBursh(nullptr, fromPackage);
        ZP_DestroyBursh(nullptr, fromFile);
    }
    EXPECT_TRUE(sawDefault);
    // Closing a package that is already closed must also report 0. Afterwards even brush_1.bru,
    // which the loop has just loaded, can no longer be created.
    EXPECT_EQ(ZPD_Exit(), 0);
    EXPECT_EQ(ZPD_Exit(), 0);
    EXPECT_EQ(ZP_CreateBrushFromPackage(nullptr, "brush_1.bru"), nullptr);
}

// Each damaged or mismatched package must yield no brush and leave an existing brush untouched. A
// good package must still open after all those failures.
TEST(BrushPackage, BrokenPackagesGiveNoBrush) {
    PackageGuard guard;
    pelorin_test::TempDir dir;
    const std::vector<brushpack::PackEntry> entries = {
        {"a.bru", "opaque 1\nradius_logarithmic 2\nhardness 0.5\n"},
        {"b.bru", std::string(3000, 'x') + "\nopaque 0.5\n"},
    };
    const std::string good = WritePackage(dir, "good.dat", entries);
    std::ifstream in(good, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Each edit starts from a fresh copy of the good bytes, so one case's damage never carries
    // over into another.
    auto variant = [&](const std::string& name, auto edit) {
        std::vector<unsigned char> b = bytes;
        edit(b);
        WriteBytes(dir.file(name), b);
        return dir.file(name);
    };
    // Byte offsets: the first entry's data starts after its 30-byte header and its name.
    const size_t firstData = 30 + 5;
    // Looks for the signature that starts a ZIP central directory header. Offset 0 can stand for
    // "not found" because the archive begins with a local entry header.
    size_t central = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i++)
        if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            central = i;
            break;
        }
    ASSERT_GT(central, 0u);

    struct Case {
        const char* what;
        std::string path;
        const char* entry;
    };
    // Cutting to two thirds loses the directory's end record, which a ZIP keeps at its tail. The
    // size case changes the top byte of the little-endian uncompressed size, at offset 24 of the
    // central header, so the entry claims at least 0x7f000000 bytes, about 2 GB. A reader must
    // refuse that rather than allocate it.
    const Case cases[] = {
        {"wrong password", WritePackage(dir, "other.dat", entries, "notthepassword99"), "a.bru"},
        {"truncated", variant("cut.dat", [](auto& b) { b.resize(b.size() * 2 / 3); }), "a.bru"},
        {"missing entry", good, "c.bru"},
        {"name differs in case", good, "A.bru"},
        {"corrupt data", variant("flip.dat", [&](auto& b) { b[firstData + 14] ^= 0x40; }), "a.bru"},
        {"absurd size", variant("huge.dat", [&](auto& b) { b[central + 24 + 3] = 0x7f; }), "a.bru"},
        {"missing file", dir.file("nothing.dat"), "a.bru"},
    };
    for (const Case& c : cases) {
        // The result is not asserted, because a failure may show either on opening or on reading
        // the entry; what counts is that no brush comes out.
        ZP_Init(c.path.c_str());
        EXPECT_EQ(ZP_CreateBrushFromPackage(nullptr, c.entry), nullptr) << c.what;
        Brush b;
        // 0.25 differs from the 1 that a.bru would set, so a load that failed after applying some
        // lines would show up below.
        b.set_base_value(BRUSH_OPAQUE, 0.25f);
        EXPECT_NE(LoadBrushSettingFromPackage(ZP_Init(c.path.c_str()), c.entry, &b), 0) << c.what;
        EXPECT_EQ(b.get_base_value(BRUSH_OPAQUE), 0.25f) << c.what;
    }

    ASSERT_NE(ZP_Init(good.c_str()), nullptr);
    Brush* a = ZP_CreateBrushFromPackage(nullptr, "a.bru");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_base_value(BRUSH_HARDNESS), 0.5f);
    Brush* b = ZP_CreateBrushFromPackage(nullptr, "b.bru");  // a malformed line is skipped
    ASSERT_NE(b, nullptr);
    // This value stands after a line of 3000 characters, so it also shows that an overlong line
    // does not swallow the one after it.
    EXPECT_EQ(b->get_base_value(BRUSH_OPAQUE), 0.5f);
    ZP_DestroyBursh(nullptr, a);
    ZP_DestroyBursh(nullptr, b);
    EXPECT_EQ(ZP_Init(nullptr), nullptr);
}

// The three entries hold the same base values and differ in their line ends, so any difference in
// the result comes from how lines are split.
TEST(BrushPackage, EntryLinesFollowTheEntryRules) {
    PackageGuard guard;
    pelorin_test::TempDir dir;
    const std::string path =
        WritePackage(dir, "p.dat",
                     {
                         {"lf.bru", "opaque 0.5\nhardness 0.25 | pressure (0 0), (1 1)\n"},
                         {"crlf.bru", "opaque 0.5\r\nhardness 0.25 | pressure (0 0), (1 1)\r\n"},
                         {"tail.bru", "opaque 0.5\nhardness 0.25"},  // the last line has no line end
                     });
    ASSERT_NE(ZP_Init(path.c_str()), nullptr);
    std::unique_ptr<Brush> lf(ZP_CreateBrushFromPackage(nullptr, "lf.bru"));
    std::unique_ptr<Brush> crlf(ZP_CreateBrushFromPackage(nullptr, "crlf.bru"));
    std::unique_ptr<Brush> tail(ZP_CreateBrushFromPackage(nullptr, "tail.bru"));
    ASSERT_TRUE(lf && crlf && tail);
    for (Brush* b : {lf.get(), crlf.get()}) {
        EXPECT_EQ(b->get_base_value(BRUSH_OPAQUE), 0.5f);
        EXPECT_EQ(b->get_base_value(BRUSH_HARDNESS), 0.25f);
        EXPECT_EQ(b->get_mapping(BRUSH_HARDNESS)->get_n(INPUT_PRESSURE), 2);
    }
    EXPECT_EQ(tail->get_base_value(BRUSH_OPAQUE), 0.5f);
    // Expects 0.0 and not the 0.25 in the text: a last line without a line end is not applied, so
    // an entry must end with a newline for its last setting to count.
    EXPECT_EQ(tail->get_base_value(BRUSH_HARDNESS), 0.0f);
}

// The same package is tried with its password in the environment, then in a configuration file,
// then in neither. Opening and reading both happen inside each scope, while the variables are
// still in force.
TEST(BrushPackage, PasswordComesFromEnvironmentOrConfiguration) {
    PackageGuard guard;
    pelorin_test::TempDir dir;
    const std::string own = "ownpasswordabc12";
    const std::string path = WritePackage(dir, "own.dat", {{"x.bru", "opaque 0.75\n"}}, own);
    {
        ScopedEnv env("PELORIN_BRUSH_PASSWORD", own.c_str());
        ASSERT_NE(ZP_Init(path.c_str()), nullptr);
        std::unique_ptr<Brush> b(ZP_CreateBrushFromPackage(nullptr, "x.bru"));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->get_base_value(BRUSH_OPAQUE), 0.75f);
    }
    {
        fs::create_directories(dir.path() / "config/pelorin");
        // The newline after the password must not be taken as part of it, or the brush below could
        // not be read.
        std::ofstream(dir.path() / "config/pelorin/brush_password") << own << "\n";
        // Removed so that a value from the developer's own shell cannot decide the result instead
        // of the file.
        ScopedEnv env("PELORIN_BRUSH_PASSWORD", nullptr);
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir.path() / "config").c_str());
        ASSERT_NE(ZP_Init(path.c_str()), nullptr);
        std::unique_ptr<Brush> b(ZP_CreateBrushFromPackage(nullptr, "x.bru"));
        ASSERT_TRUE(b);
    }
    {
        ScopedEnv env("PELORIN_BRUSH_PASSWORD", nullptr);
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir.path() / "empty").c_str());
        // Opening succeeds even without the right password; the mismatch shows only when an entry
        // is read.
        ASSERT_NE(ZP_Init(path.c_str()), nullptr);
        EXPECT_EQ(ZP_CreateBrushFromPackage(nullptr, "x.bru"), nullptr);
        // The shipped package opens with the build's own password.
        ASSERT_NE(ZP_Init(kPackage.c_str()), nullptr);
        std::unique_ptr<Brush> b(ZP_CreateBrushFromPackage(nullptr, "brush_1.bru"));
        EXPECT_TRUE(b);
    }
}

namespace {

// A layer's cell cache with a brush canvas borrowing from it.
class StrokeTest : public testing::Test {
protected:
    // Built from the bottom up, since the cache uses the database and the canvas borrows the
    // cache. Creating the canvas prints its first log line, which is captured for the history
    // test.
    void SetUp() override {
        ASSERT_NE(ZP_Init(kPackage.c_str()), nullptr);
        db_ = std::make_unique<CDatabase>(dir_.file("layer.pel").c_str(), 8000);
        cache_ = std::make_unique<CCellBufferCache>(db_.get(), 1, 1, 256, 0, 0);
        testing::internal::CaptureStdout();
        canvas_ = ZP_CreateCanvas();
        created_ = testing::internal::GetCapturedStdout();
        ZP_SetContext(canvas_, cache_.get());
    }
    void TearDown() override {
        // Released in the reverse of the order in SetUp, so nothing outlives what it borrows from.
        // The temporary folder is a member and goes later still, once the database is closed.
        ZP_DestroyCanvas(canvas_);
        cache_.reset();
        db_.reset();
        ZP_Exit();
    }

    // One touch: the points with the first at interval 5.1, then the closing call.
    void Touch(Brush* brush, unsigned color, std::vector<std::pair<int, int>> points) {
        ZP_BeginOneStroke(canvas_);
        for (size_t i = 0; i < points.size(); i++)
            ZP_StrokeTo(canvas_, brush, color, points[i].first, points[i].second, 0.5f, i == 0 ? 5.1f : 0.02f);
        // A negative interval closes the touch. Its coordinates are not painted: the first stroke
        // test closes at (0, 0), yet cell (0, 0) is not reported as dirty.
        ZP_StrokeTo(canvas_, brush, color, 0, 0, 0.5f, -1.0f);
        ZP_EndOneStroke(canvas_);
    }

    // Also checks that each reported pointer is the cache's own memory for that cell, so strokes
    // land in the layer itself and not in a copy.
    std::vector<std::pair<int, int>> DirtyCells() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < ZP_GetDirtyCellCount(canvas_); i++) {
            int x = 0, y = 0;
            unsigned char* mem = ZP_GetDirtyCellInfo(canvas_, i, &x, &y);
            EXPECT_EQ(mem, ZPD_GetTileMemory(cache_.get(), x, y, 1));
            out.push_back({x, y});
        }
        return out;
    }

    // Copies 25 cells of 64 x 64 pixels at 4 bytes each, 16384 bytes per cell. The range leaves at
    // least one cell of margin around the strokes, so stray painting nearby is caught.
    std::map<std::pair<int, int>, std::vector<unsigned char>> Snapshot() {
        std::map<std::pair<int, int>, std::vector<unsigned char>> out;
        for (int ty = -1; ty <= 3; ty++)
            for (int tx = -1; tx <= 3; tx++) {
                const unsigned char* m = ZPD_GetTileMemory(cache_.get(), tx, ty, 1);
                out[{tx, ty}] = std::vector<unsigned char>(m, m + 16384);
            }
        return out;
    }

    // The shift picks the cell and the mask the position inside it. Pixel (90, 110) lies in cell
    // (1, 1) at (26, 46), which is byte (46 * 64 + 26) * 4 = 11880.
    std::vector<int> Pixel(int x, int y) {
        const unsigned char* p = ZPD_GetTileMemory(cache_.get(), x >> 6, y >> 6, 1) + (((y & 63) * 64) + (x & 63)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    pelorin_test::TempDir dir_;
    std::unique_ptr<CDatabase> db_;
    std::unique_ptr<CCellBufferCache> cache_;
    PAINT_CANVAS* canvas_ = nullptr;
    std::string created_;
};

}  // namespace

TEST_F(StrokeTest, PackageBrushesPaintExactPixelsIntoTheLayerCells) {
    Brush* hard = ZP_CreateBrushFromPackage(nullptr, "brush_2.bru");
    Brush* eraser = ZP_CreateBrushFromPackage(nullptr, "eraser_1.bru");
    ASSERT_TRUE(hard && eraser);
    const std::vector<int> clear = {0, 0, 0, 0};

    // The first point of a touch only places the brush.
    ZP_StrokeTo(canvas_, hard, 0x000000ffu, 80, 96, 0.5f, 5.1f);
    EXPECT_EQ(ZP_GetDirtyCellCount(canvas_), 0);
    ZP_StrokeTo(canvas_, hard, 0x000000ffu, 100, 96, 0.5f, 0.05f);
    ZP_StrokeTo(canvas_, hard, 0x000000ffu, 0, 0, 0.5f, -1.0f);
    EXPECT_EQ(DirtyCells(), (std::vector<std::pair<int, int>>{{1, 1}}));
    for (int x = 84; x <= 98; x++) EXPECT_EQ(Pixel(x, 96), (std::vector<int>{255, 0, 0, 255})) << x;
    EXPECT_EQ(Pixel(90, 110), clear);
    ZP_ClearDirty(canvas_);
    EXPECT_EQ(ZP_GetDirtyCellCount(canvas_), 0);

    // A second touch over it in another colour covers it.
    Touch(hard, 0xff804000u, {{80, 96}, {100, 96}});
    // Red sits in the lowest byte of the colour: 0xff804000 gives red 0x00, green 0x40 = 64 and
    // blue 0x80 = 128. The pixel's alpha comes from the opaque brush.
    EXPECT_EQ(Pixel(90, 96), (std::vector<int>{0, 64, 128, 255}));
    ZP_ClearDirty(canvas_);

    // The eraser clears what it covers.
    Touch(eraser, 0, {{84, 96}, {88, 96}});
    for (int x = 84; x <= 88; x++) EXPECT_EQ(Pixel(x, 96), clear) << x;
    EXPECT_EQ(Pixel(97, 96), (std::vector<int>{0, 64, 128, 255}));  // beyond the eraser's reach
    ZP_ClearDirty(canvas_);

    // Across a cell border every changed cell is reported, in x then y order.
    auto before = Snapshot();
    // The straight line from (120, 60) to (136, 70) crosses y = 64 at about x = 126, so it runs
    // through cells (1, 0), (1, 1) and (2, 1). Cell (2, 0) is reached only by the width of the
    // brush.
    Touch(hard, 0x0000ff00u, {{120, 60}, {136, 70}, {140, 66}});
    auto after = Snapshot();
    auto dirty = DirtyCells();
    EXPECT_EQ(dirty, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // Checks one direction only: a changed cell must be reported, but a reported cell need not
    // have changed.
    for (auto& [cell, bytes] : after)
        if (bytes != before[cell]) {
            EXPECT_NE(std::find(dirty.begin(), dirty.end(), cell), dirty.end()) << cell.first << "," << cell.second;
        }
    EXPECT_EQ(ZP_GetStrokeDirtyCellCount(canvas_), 0);  // ended with the stroke
    // Four cells are dirty, so index 4 is just past the end. The odd starting values show that a
    // failed lookup leaves the outputs alone.
    int x = -7, y = -7;
    EXPECT_EQ(ZP_GetDirtyCellInfo(canvas_, 4, &x, &y), nullptr);
    EXPECT_EQ(x, -7);

    ZP_DestroyBursh(nullptr, hard);
    ZP_DestroyBursh(nullptr, eraser);
    ZP_DestroyBursh(nullptr, nullptr);
}

TEST_F(StrokeTest, StrokeColourBecomesTheBrushColour) {
    std::unique_ptr<Brush> b(ZP_CreateBrushFromPackage(nullptr, "brush_1.bru"));
    ASSERT_TRUE(b);
    struct Case {
        unsigned color;
        float h, s, v;
    };
    // The second case has its top byte set and still gives plain green, so that byte does not
    // affect the colour. In the third, blue 0x80 = 128 gives a value of 128 / 255, about 0.502.
    for (Case c : {Case{0x000000ffu, 0, 1, 1}, Case{0xff00ff00u, 1.0f / 3, 1, 1},
                   Case{0x00800000u, 2.0f / 3, 1, 128.0f / 255}}) {
        ZP_StrokeTo(canvas_, b.get(), c.color, 10, 10, 0.5f, -1.0f);
        EXPECT_NEAR(ZP_GetBrushParam(nullptr, b.get(), BRUSH_COLOR_H), c.h, 1e-6) << std::hex << c.color;
        EXPECT_NEAR(ZP_GetBrushParam(nullptr, b.get(), BRUSH_COLOR_S), c.s, 1e-6);
        EXPECT_NEAR(ZP_GetBrushParam(nullptr, b.get(), BRUSH_COLOR_V), c.v, 1e-6);
    }
}

TEST_F(StrokeTest, HistoryLogLinesAndItsBound) {
    char expected[128];
    snprintf(expected, sizeof(expected), "CreateCanvas = %u\n\r", canvas_->id);
    EXPECT_EQ(created_, expected);
    ASSERT_EQ(ZP_GetEventCount(canvas_), 1);

    std::unique_ptr<Brush> b(ZP_CreateBrushFromPackage(nullptr, "brush_1.bru"));
    ASSERT_TRUE(b);
    testing::internal::CaptureStdout();
    // With no canvas the brush still changes, but nothing is printed or logged; only the next call
    // appears in the captured text.
    ZP_SetBrushParam(nullptr, b.get(), BRUSH_OPAQUE, 0.5f);
    ZP_SetBrushParam(canvas_, b.get(), BRUSH_OPAQUE, 0.25f);
    ZP_StrokeTo(canvas_, b.get(), 0x123456u, -3, 7, 0.5f, -1.0f);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZP_GetBrushParam(nullptr, b.get(), BRUSH_OPAQUE), 0.25f);

    snprintf(expected, sizeof(expected), "SetBrushParam canvas = %u, nItem = 0, fValue= 0.250000 \n\r", canvas_->id);
    EXPECT_EQ(printed, expected);  // the stroke line is logged, not printed
    ASSERT_EQ(ZP_GetEventCount(canvas_), 3);
    char line[256];
    ASSERT_EQ(ZP_GetEvent(canvas_, 1, line, sizeof(line)), 0);
    EXPECT_STREQ(line, expected);
    ASSERT_EQ(ZP_GetEvent(canvas_, 2, line, sizeof(line)), 0);
    // 1193046 is 0x123456 in decimal: the log holds the raw colour number, not its channels.
    snprintf(expected, sizeof(expected),
             "StrokeTo canvas = %u, color=1193046, x= -3, y= 7, pressure = 0.500000, interval=-1.000000\n\r",
             canvas_->id);
    EXPECT_STREQ(line, expected);
    EXPECT_EQ(ZP_GetEvent(canvas_, 3, line, sizeof(line)), -1);
    // A buffer too small for the line is refused, not filled with a shortened line.
    EXPECT_EQ(ZP_GetEvent(canvas_, 2, line, 10), -1);

    const std::string saved = dir_.file("history.txt");
    ASSERT_EQ(ZP_SaveEvents(canvas_, saved.c_str()), 0);
    std::ifstream in(saved, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // line still holds the stroke text here, which relies on the two failed reads above not
    // touching the buffer.
    EXPECT_EQ(all, created_ + printed + line);
    EXPECT_EQ(ZP_SaveEvents(canvas_, dir_.file("no/such/folder").c_str()), -1);

    // The log keeps the newest lines only.
    for (int i = 0; i < 5000; i++) ZP_StrokeTo(canvas_, b.get(), 0, i, 0, 0.5f, -1.0f);
    EXPECT_EQ(static_cast<size_t>(ZP_GetEventCount(canvas_)), PAINT_CANVAS_HISTORY_MAX);
    // Once old lines are dropped the indexes shift, so the newest line is found at count - 1, here
    // the stroke with i = 4999.
    ASSERT_EQ(ZP_GetEvent(canvas_, ZP_GetEventCount(canvas_) - 1, line, sizeof(line)), 0);
    EXPECT_NE(std::string(line).find("x= 4999,"), std::string::npos);
}
