// The canvas background: plain colour, stretched picture (centred on canvas point (0, 0), scaled
// by the ratio), tiled picture (grid aligned to the canvas origin), restoring from the document's
// events, pictures that cannot be read, drawing onto the host's view and into other targets,
// and the GL state left as found.
#include "kestrum/store/Database.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "../gpu/DisplayFixture.h"
#include "BytesRead.h"
#include "ImageFiles.h"
#include "TempDir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <time.h>

using pelorin_test::DisplayTest;
using pelorin_test::TempDir;

namespace {

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kYellow = 0xFFFF00FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kSide = 64;  // display size of the render targets in these tests

// The test picture: quadrants red (top left), green (top right), blue (bottom left) and yellow
// (bottom right), as seen upright.
uint32_t Quadrant(bool right, bool bottom) { return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed); }

// The picture as the decoder hands it over: rows bottom to top.
std::vector<unsigned char> QuadrantPixels(int w, int h) {
    std::vector<unsigned char> px;
    for (int row = h - 1; row >= 0; --row)
        for (int col = 0; col < w; ++col) {
            const uint32_t c = Quadrant(col >= w / 2, row >= h / 2);
            for (int shift = 24; shift >= 0; shift -= 8) px.push_back((unsigned char)(c >> shift));
        }
    return px;
}

// The same picture as a binary PPM file (rows top to bottom, opaque).
void WriteQuadrantPPM(const std::string& path, int w, int h) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const uint32_t c = Quadrant(col >= w / 2, row >= h / 2);
            const char rgb[3] = {char(c >> 24), char(c >> 16), char(c >> 8)};
            out.write(rgb, 3);
        }
}

// Every pixel of a target, addressed with y counted from the top.
struct Snapshot {
    explicit Snapshot(CDisplayTexture* target) : w(target->GetWidth()), h(target->GetHeight()), px(size_t(w) * h * 4) {
        target->GetPixelData(px.data(), nullptr);
    }
    uint32_t at(int x, int yTop) const {
        const unsigned char* p = &px[(size_t(h - 1 - yTop) * w + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    int w, h;
    std::vector<unsigned char> px;
};

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

// What the canvas point (x, y) shows, or 0 where filtering or edge rounding may blend colours
// (closer than margin to a colour boundary).
using CanvasColour = std::function<uint32_t(double x, double y)>;

// Compares every display pixel of the render target with the colour of the canvas point at its
// centre under the view. Returns the number of pixels compared.
int ExpectTargetShows(CDisplayTexture* target, ZP_RECT view, const CanvasColour& expected) {
    Snapshot snap(target);
    int compared = 0, wrong = 0;
    for (int yTop = 0; yTop < snap.h; ++yTop)
        for (int x = 0; x < snap.w; ++x) {
            const double cx = view.x + (x + 0.5) * view.width / snap.w;
            const double cy = view.y + (yTop + 0.5) * view.height / snap.h;
            const uint32_t want = expected(cx, cy);
            if (!want) continue;
            ++compared;
            if (!Near(snap.at(x, yTop), want) && ++wrong <= 5)
                ADD_FAILURE() << "display pixel (" << x << ", " << yTop << ") canvas (" << cx << ", " << cy << "): 0x"
                              << std::hex << snap.at(x, yTop) << " instead of 0x" << want;
        }
    EXPECT_EQ(wrong, 0);
    return compared;
}

// The stretched picture (pw x ph at ratio r, centred on the origin) over white.
CanvasColour Stretched(int pw, int ph, double r, double margin) {
    return [=](double x, double y) -> uint32_t {
        const double hw = pw * r / 2, hh = ph * r / 2;
        for (double edge : {-hw, 0.0, hw})
            if (std::fabs(x - edge) < margin && std::fabs(y) < hh + margin) return 0;
        for (double edge : {-hh, 0.0, hh})
            if (std::fabs(y - edge) < margin && std::fabs(x) < hw + margin) return 0;
        if (x < -hw || x >= hw || y < -hh || y >= hh) return kWhite;
        return Quadrant(x >= 0, y >= 0);
    };
}

// The tiled picture: tiles of tw x th canvas pixels from the origin on.
CanvasColour Tiled(int tw, int th, double margin) {
    return [=](double x, double y) -> uint32_t {
        const double fx = x - std::floor(x / tw) * tw, fy = y - std::floor(y / th) * th;
        for (double edge : {0.0, tw / 2.0, double(tw)})
            if (std::fabs(fx - edge) < margin) return 0;
        for (double edge : {0.0, th / 2.0, double(th)})
            if (std::fabs(fy - edge) < margin) return 0;
        return Quadrant(fx >= tw / 2.0, fy >= th / 2.0);
    };
}

CanvasColour Plain(uint32_t colour) {
    return [=](double, double) { return colour; };
}

class BackgroundTest : public DisplayTest {
protected:
    static ZP_RECT View(int x, int y, int w, int h) { return ZP_RECT{x, y, w, h}; }
};

TEST_F(BackgroundTest, PlainColourUntilAPictureIsSet) {
    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    EXPECT_FALSE(bg.HasPicture());
    EXPECT_EQ(bg.GetName(), "");
    EXPECT_EQ(bg.GetBackgroundRaito(), 1.0f);
    EXPECT_EQ(bg.GetBackgroundSavedRatio(), 1.0f);
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kWhite));

    // "null" and "" both mean no picture and are kept as the name.
    std::vector<unsigned char> px = QuadrantPixels(8, 8);
    for (const char* none : {"null", ""}) {
        ASSERT_EQ(bg.SetBackground(px.data(), 8, 8, false, 1.0f), 0);
        ASSERT_TRUE(bg.HasPicture());
        EXPECT_EQ(bg.SetBackground(none, false, true), 0);
        EXPECT_FALSE(bg.HasPicture());
        EXPECT_EQ(bg.GetName(), none);
        ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kWhite));
    }

    // A plain colour needs no rendering when the ratio or the view changes.
    bg.SetBackgroundColor(0, 0, 255, 255);
    bg.SetBackgroundRatio(3.0f);
    bg.SetRectMovingTo(View(100, 100, kSide, kSide));
    EXPECT_EQ(bg.GetBackgroundRaito(), 3.0f);
    EXPECT_EQ(bg.GetBackgroundSavedRatio(), 1.0f);  // only a logged change moves it
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kBlue));
}

TEST_F(BackgroundTest, StretchedPictureIsCentredOnTheCanvasOrigin) {
    struct Case {
        const char* what;
        ZP_RECT view;
        int pw, ph;
        float ratio;
    };
    const Case cases[] = {
        {"view centred on the origin, one to one", View(-32, -32, 64, 64), 8, 4, 1.0f},
        {"origin at the view's top-left corner", View(0, 0, 64, 64), 8, 4, 1.0f},
        {"view off to the lower right of the origin", View(-10, -6, 64, 64), 16, 8, 1.0f},
        {"ratio 2", View(-32, -32, 64, 64), 8, 4, 2.0f},
        {"zoomed out view, ratio 3", View(-64, -64, 128, 128), 8, 6, 3.0f},
        {"zoomed in view", View(-8, -8, 16, 16), 8, 4, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMovingBackgroundTexture bg(nullptr, kSide, kSide, c.view, -1);
        bg.SetBackgroundRatio(c.ratio);
        std::vector<unsigned char> px = QuadrantPixels(c.pw, c.ph);
        ASSERT_EQ(bg.SetBackground(px.data(), c.pw, c.ph, false, c.ratio), 0);
        const double canvasPerPixel = double(c.view.width) / kSide;
        const double margin =
            c.ratio == 1.0f && canvasPerPixel == 1.0 ? 0.0 : std::max<double>(c.ratio, 1.5 * canvasPerPixel);
        EXPECT_GT(ExpectTargetShows(bg.GetRenderTarget(), c.view, Stretched(c.pw, c.ph, c.ratio, margin)), 0);
    }
}

TEST_F(BackgroundTest, RatioAndViewChangesRenderAgain) {
    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    std::vector<unsigned char> px = QuadrantPixels(8, 8);
    ASSERT_EQ(bg.SetBackground(px.data(), 8, 8, false, 1.0f), 0);
    bg.SetBackgroundRatio(4.0f);
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Stretched(8, 8, 4.0, 4.0));
    bg.SetRectMovingTo(View(-50, -20, kSide, kSide));
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Stretched(8, 8, 4.0, 4.0));

    // The same picture tiled follows the view as well.
    ASSERT_EQ(bg.SetBackground(px.data(), 8, 8, true, 2.0f), 0);
    bg.SetRectMovingTo(View(13, -41, kSide, kSide));
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Tiled(16, 16, 2.0));
}

TEST_F(BackgroundTest, TiledPictureIsAlignedToTheCanvasOrigin) {
    struct Case {
        const char* what;
        ZP_RECT view;
        int pw, ph;
        float ratio;
    };
    const Case cases[] = {
        {"negative view corner, one to one", View(-30, -20, 64, 64), 8, 8, 1.0f},
        {"positive view corner", View(5, 77, 64, 64), 8, 4, 1.0f},
        {"view on tile boundaries", View(-24, 16, 64, 64), 8, 8, 1.0f},
        {"ratio 1.5 gives tiles of 12 x 6", View(-31, -9, 64, 64), 8, 4, 1.5f},
        {"zoomed out view", View(-100, -60, 128, 128), 8, 8, 2.0f},
        {"tiles larger than the view", View(-40, -40, 64, 64), 8, 8, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMovingBackgroundTexture bg(nullptr, kSide, kSide, c.view, -1);
        std::vector<unsigned char> px = QuadrantPixels(c.pw, c.ph);
        ASSERT_EQ(bg.SetBackground(px.data(), c.pw, c.ph, true, c.ratio), 0);
        const int tw = int(c.pw * c.ratio), th = int(c.ph * c.ratio);
        const double canvasPerPixel = double(c.view.width) / kSide;
        const double margin =
            c.ratio == 1.0f && canvasPerPixel == 1.0 ? 0.0 : std::max<double>(c.ratio, 1.5 * canvasPerPixel);
        EXPECT_GT(ExpectTargetShows(bg.GetRenderTarget(), c.view, Tiled(tw, th, margin)), 0);
    }
}

TEST_F(BackgroundTest, TilesTooSmallToLayOutShowThePlainColour) {
    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    bg.SetBackgroundColor(0, 255, 0, 255);
    std::vector<unsigned char> px = QuadrantPixels(8, 8);
    // 8 * 0.1 canvas pixels truncates to a tile of size 0; a negative ratio has no size either.
    for (float ratio : {0.1f, 0.0f, -2.0f}) {
        SCOPED_TRACE(ratio);
        ASSERT_EQ(bg.SetBackground(px.data(), 8, 8, true, ratio), 0);
        ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kGreen));
    }
    // A grid of a quarter of a million tiles or more is not drawn tile by tile.
    bg.SetRectMovingTo(View(-4000, -4000, 8000, 8000));
    ASSERT_EQ(bg.SetBackground(px.data(), 8, 8, true, 1.0f), 0);
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kGreen));
}

TEST_F(BackgroundTest, PictureFilesAreDecodedAndScaledToFit) {
    struct Case {
        int w, h, fitW, fitH;
    };
    const Case cases[] = {
        {4000, 3000, 2048, 1536}, {1000, 5000, 409, 2048}, {2048, 2048, 2048, 2048},
        {100, 60, 100, 60},       {1, 5000, 1, 2048},      {3000, 3000, 2048, 2048},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_TRUE(CMovingBackgroundTexture::FitPictureSize(w, h));
        EXPECT_EQ(w, c.fitW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.fitH) << c.w << " x " << c.h;
    }
    for (auto size : {std::pair<int, int>{0, 10}, {10, 0}, {-5, 10}}) {
        int w = size.first, h = size.second;
        EXPECT_FALSE(CMovingBackgroundTexture::FitPictureSize(w, h));
    }

    TempDir dir;
    const std::string big = dir.file("big.ppm");
    WriteQuadrantPPM(big, 4096, 64);
    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    ASSERT_EQ(bg.SetBackground(big.c_str(), false, false), 0);
    EXPECT_EQ(bg.GetPictureWidth(), 2048);
    EXPECT_EQ(bg.GetPictureHeight(), 32);
    EXPECT_EQ(bg.GetName(), big);
    EXPECT_FALSE(bg.IsTile());

    // A small file, decoded upright, stretched at ratio 2.
    const std::string small = dir.file("small.ppm");
    WriteQuadrantPPM(small, 10, 6);
    bg.SetBackgroundRatio(2.0f);
    ASSERT_EQ(bg.SetBackground(small.c_str(), false, false), 0);
    EXPECT_EQ(bg.GetPictureWidth(), 10);
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Stretched(10, 6, 2.0, 2.0));
}

TEST_F(BackgroundTest, UnreadablePicturesLeaveTheBackgroundAsItWas) {
    TempDir dir;
    const std::string good = dir.file("good.ppm");
    WriteQuadrantPPM(good, 8, 8);
    const std::string corrupt = dir.file("corrupt.png");
    {
        std::ofstream out(corrupt, std::ios::binary);
        out << "\x89PNG\r\n\x1a\n this is not the rest of a PNG file";
    }
    std::filesystem::create_directory(dir.file("folder.png"));

    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    ASSERT_EQ(bg.SetBackground(good.c_str(), false, true), 0);
    const CanvasColour tiles = Tiled(8, 8, 0.0);
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), tiles);

    struct Bad {
        std::string name;
        bool fromBundle;
    };
    const Bad bad[] = {
        {dir.file("missing.png"), false},
        {corrupt, false},
        {dir.file("folder.png"), false},
        {"/dev/zero", false},
        {"../../etc/passwd.png", true},
        {"no-such-resource.png", true},
        {good, true},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(bg.SetBackground(b.name.c_str(), b.fromBundle, false), -1);
        EXPECT_EQ(bg.GetName(), good);
        EXPECT_TRUE(bg.IsTile());
        EXPECT_FALSE(bg.IsFromBundle());
        ASSERT_TRUE(bg.HasPicture());
    }
    ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), tiles);

    // Pixels the GL cannot hold in one texture (wider than its largest) are no picture either:
    // the last one stays, drawn as it was, until a new one is whole.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest < kMaxImageSide) {
        std::vector<unsigned char> wide(size_t(largest + 1) * 4, 0x80);
        EXPECT_EQ(bg.SetBackground(wide.data(), largest + 1, 1, false, 2.0f), -1);
        EXPECT_EQ(bg.GetPictureWidth(), 8);
        EXPECT_TRUE(bg.IsTile());
        EXPECT_EQ(bg.GetBackgroundRaito(), 1.0f);
        bg.SetRectMovingTo(bg.GetView());
        ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), tiles);
    }
}

TEST_F(BackgroundTest, RestoredFromTheNewestBackgroundEvents) {
    TempDir dir;
    const std::string picture = dir.file("tile.ppm");
    WriteQuadrantPPM(picture, 8, 8);
    const ZP_RECT view = View(-30, -20, kSide, kSide);

    auto event = [](int cls, int stroke, float p2, float p3, const std::string& name) {
        myeventinfo ev;
        ev.EventIndex = stroke;
        ev.EventClass = cls;
        ev.StrokeID = stroke;
        ev.Para2 = p2;
        ev.Para3 = p3;
        ev.FileName = name;
        return ev;
    };

    {  // a document without background events: ratio 1, white, no name
        CDatabase db(dir.file("empty.pel").c_str(), 100);
        CMovingBackgroundTexture bg(&db, kSide, kSide, view, -1);
        EXPECT_EQ(bg.GetBackgroundRaito(), 1.0f);
        EXPECT_EQ(bg.GetName(), "");
        EXPECT_FALSE(bg.HasPicture());
        ExpectTargetShows(bg.GetRenderTarget(), view, Plain(kWhite));
    }
    {  // the newest events win: ratio 2, the tiled picture
        CDatabase db(dir.file("doc.pel").c_str(), 100);
        std::vector<myeventinfo> events = {
            event(EVENT_SET_BACKGROUND_RATIO, 1, 3.0f, 1.0f, ""),
            event(EVENT_SET_BACKGROUND, 2, 0.0f, 0.0f, "null"),
            event(EVENT_SET_BACKGROUND_RATIO, 3, 2.0f, 3.0f, ""),
            event(EVENT_SET_BACKGROUND, 4, 0.0f, 1.0f, picture),
        };
        for (myeventinfo& ev : events) db.SaveEventInfo(&ev);
        db.WaitFinfishSaving();
        CMovingBackgroundTexture bg(&db, kSide, kSide, view, -1);
        EXPECT_EQ(bg.GetBackgroundRaito(), 2.0f);
        EXPECT_EQ(bg.GetBackgroundSavedRatio(), 2.0f);
        EXPECT_EQ(bg.GetName(), picture);
        EXPECT_TRUE(bg.IsTile());
        EXPECT_FALSE(bg.IsFromBundle());
        ExpectTargetShows(bg.GetRenderTarget(), view, Tiled(16, 16, 2.0));
    }
    {  // a picture that is gone: the name is kept, the target stays white
        CDatabase db(dir.file("gone.pel").c_str(), 100);
        myeventinfo ev = event(EVENT_SET_BACKGROUND, 1, 0.0f, 1.0f, dir.file("gone.png"));
        db.SaveEventInfo(&ev);
        db.WaitFinfishSaving();
        CMovingBackgroundTexture bg(&db, kSide, kSide, view, -1);
        EXPECT_EQ(bg.GetName(), dir.file("gone.png"));
        EXPECT_TRUE(bg.IsTile());
        EXPECT_FALSE(bg.HasPicture());
        ExpectTargetShows(bg.GetRenderTarget(), view, Plain(kWhite));
    }
}

namespace {

// The processor time this thread has taken, in seconds: what decoding costs, however busy the
// machine is.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

// A drawing names its background by any path, read at every open: a picture beyond what a
// background needs (a huge image packed small, a file of a gigabyte) is neither read whole nor
// decoded; the drawing opens without it, at once, and says so once.
TEST_F(BackgroundTest, APictureBeyondWhatABackgroundNeedsIsNotReadAndTheDrawingOpensWithoutIt) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool readWhole;  // small enough to be read, refused by the size it declares; or refused unread
    } cases[] = {
        {"a 16000 x 16000 picture in a few megabytes",
         [](const std::string& path) { ASSERT_TRUE(pelorin_test::WriteBlankPng(path, 16000)); }, true},
        {"a file of a gigabyte",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n";
             std::filesystem::resize_file(path, (uint64_t(1) << 30) - 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = dir.file("huge.png");
        c.make(picture);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        CDatabase db(dir.file(std::string(c.name) + ".pel").c_str(), 100);
        myeventinfo ev;
        ev.EventIndex = 1;
        ev.EventClass = EVENT_SET_BACKGROUND;
        ev.StrokeID = 1;
        ev.Para2 = 0.0f;
        ev.Para3 = 1.0f;
        ev.FileName = picture;
        db.SaveEventInfo(&ev);
        db.WaitFinfishSaving();

        testing::internal::CaptureStderr();
        const unsigned long long readBefore = pelorin_test::BytesReadByThisThread();
        const double before = ThreadSeconds();
        CMovingBackgroundTexture bg(&db, kSide, kSide, View(-32, -32, kSide, kSide), -1);
        const double took = ThreadSeconds() - before;
        const unsigned long long read = pelorin_test::BytesReadByThisThread() - readBefore;
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_LT(took, 0.5) << "decoding it took that long";
        const uint64_t size = std::filesystem::file_size(picture);
        EXPECT_LT(read, (c.readWhole ? size : 0) + pelorin_test::kIncidentalReadBytes);
        EXPECT_FALSE(bg.HasPicture());
        EXPECT_EQ(bg.GetName(), picture);
        ExpectTargetShows(bg.GetRenderTarget(), bg.GetView(), Plain(kWhite));
        const std::string line = "the background picture \"" + picture + "\" is not shown";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
        std::filesystem::remove(picture);
    }
}

TEST_F(BackgroundTest, DrawsOntoTheHostViewAndIntoTargetsLeavingGLStateAsFound) {
    CMovingBackgroundTexture bg(nullptr, kSide, kSide, View(-32, -32, kSide, kSide), -1);
    std::vector<unsigned char> px = QuadrantPixels(32, 32);
    ASSERT_EQ(bg.SetBackground(px.data(), 32, 32, false, 1.0f), 0);

    // A state no draw of the background should disturb: blending on with unusual factors, and
    // the host's view bound with its viewport.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_DST_COLOR);
    const State before = Capture();

    // Display2: the whole target onto (20, 10)-(84, 74) of the host's view (y from the top).
    bg.Display2(QVPointMake(0, 0), QVPointMake(kSide, kSide), QVPointMake(20.7f, 10.2f), QVPointMake(84.9f, 74.5f));
    EXPECT_TRUE(Capture() == before);
    auto hostPixel = [&](int x, int yTop) { return view->pixel(x, kViewH - 1 - yTop); };
    EXPECT_EQ(hostPixel(20 + 8, 10 + 8), kWhite);     // outside the picture
    EXPECT_EQ(hostPixel(20 + 20, 10 + 20), kRed);     // top-left quadrant
    EXPECT_EQ(hostPixel(20 + 44, 10 + 20), kGreen);   // top-right
    EXPECT_EQ(hostPixel(20 + 20, 10 + 44), kBlue);    // bottom-left
    EXPECT_EQ(hostPixel(20 + 44, 10 + 44), kYellow);  // bottom-right
    EXPECT_EQ(hostPixel(19, 30), 0x00000000u);        // left of the destination
    EXPECT_EQ(hostPixel(30, 74), 0x00000000u);        // below it

    // Display: the whole target centred on the rectangle (100, 50, 80, 60).
    glClear(GL_COLOR_BUFFER_BIT);
    bg.Display(100, 50, 80, 60);
    EXPECT_TRUE(Capture() == before);
    const int ox = 100 + 40 - 32, oy = 50 + 30 - 32;
    EXPECT_EQ(hostPixel(ox + 20, oy + 20), kRed);
    EXPECT_EQ(hostPixel(ox + 44, oy + 44), kYellow);
    EXPECT_EQ(hostPixel(ox - 1, oy + 20), 0x00000000u);

    // DisplayToFBOTexture blends the render target over another target.
    CDisplayTexture target(kSide, kSide);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    bg.DisplayToFBOTexture(&target);
    EXPECT_TRUE(Capture() == before);
    ExpectTargetShows(&target, bg.GetView(), Stretched(32, 32, 1.0, 0.0));

    // Rendering into the render target also leaves the state alone.
    bg.SetBackgroundRatio(1.5f);
    bg.SetRectMovingTo(View(-3, -7, kSide, kSide));
    ASSERT_EQ(bg.SetBackground(px.data(), 32, 32, true, 0.5f), 0);
    bg.SetBackgroundColor(1, 2, 3, 255);
    EXPECT_TRUE(Capture() == before);
    glDisable(GL_BLEND);
}

}  // namespace
