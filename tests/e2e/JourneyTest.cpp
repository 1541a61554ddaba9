// A painter's whole session with the installed Pelorin, driven only through the X server: the
// build is installed into a scratch prefix, started on a scratch account, and used with the
// pointer and the keyboard as a person would (xdotool), every step checked on the screen (read
// back from the X server) or in the files it leaves.
//
// The steps run in order in one process and share the session; each is its own test case, so
// a failure names its step. Every step passes or fails: a step that fails keeps the screen as
// it was in <build>/tests/e2e-shots/ and prints the path, and the steps that need it fail too,
// saying which step they needed; an install that failed fails every step. Only a missing X
// display skips the journey as a whole (CTest reports it skipped, matching kNotRunMarker), and
// not even that when PELORIN_E2E_REQUIRED is set (scripts/test sets it). Controls are found
// where the painter sees them: the workspace's layout fixes where each bar and panel lies in the
// GL view, and the application's own interface images are looked up on the screen within them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "InstalledPelorin.h"
#include "Processes.h"
#include "ScreenImage.h"
#include "TempDir.h"
#include "XSession.h"

namespace {

using namespace pelorin_e2e;
namespace fs = std::filesystem;

// ---- times --------------------------------------------------------------------------------------
constexpr int kWindowTimeoutMs = 60000;     // from the start to the mapped window
constexpr int kWorkspaceTimeoutMs = 60000;  // from the mapped window to the drawn workspace
constexpr int kShowTimeoutMs = 10000;       // an input to what it shows
constexpr int kSheetTimeoutMs = 15000;      // the last-file question comes 2 s after the start
constexpr int kQuitTimeoutMs = 30000;
constexpr int kReplayTimeoutMs = 60000;
// The last-file question is asked this long after the start; a first start must not ask it.
constexpr int kNoQuestionWaitMs = 3500;
// Undo steps back through the continued document, at most.
constexpr int kMostUndos = 30;
// Strokes finished this long before a crash are in the document.
constexpr int kSavedAfterMs = 1500;

// ---- the workspace's layout in the GL view (W x H, y measured from the view's top) ----------
constexpr int kBarHeight = 50;
constexpr int kBarRowY = 24;           // the middle of the bar's row of controls
constexpr int kFirstBrushSlotX = 100;  // first separator at 60, a slot every 40
constexpr int kBrushSlotStep = 40;
constexpr int kSidePanelWidth = 200;  // colour and layer panels at the right edge
constexpr int kColorPanelHeight = 270;
constexpr int kLayerPanelHeight = 320;
constexpr int kPanelTitleHeight = 23;
constexpr int kColorPickerBottom = 60;  // the custom colours below the picker
constexpr int kColorSwatchDrop = 15;    // the swatch's centre below the title bar
constexpr int kColorSliderStrip = 35;   // the brightness slider right of the wheel
constexpr int kPaletteStripWidth = 60;  // the tool palette at x 10 to 50
constexpr int kLayerRowHeight = 50;     // the layer table's rows, the top layer first
constexpr int kLayerEyeX = 28;          // a row's eye button from the panel's left edge
// A small step of the radius slider's thumb (the slider spans -2 to 5 over about 100 points).
constexpr int kRadiusStep = 20;

// Where the journey paints, in the view (y from the top): strokes from x 300 to 700.
constexpr int kStrokeLeft = 300;
constexpr int kStrokeRight = 700;
constexpr int kStrokeY[] = {200, 260, 320};
constexpr int kLayerStrokeY = 400;
constexpr int kContinuedStrokeY = 660;
const Rect kRectangleDrag{300, 470, 150, 100};
// a regular polygon is dragged from its centre out to a corner
const Rect kPolygonDrag{640, 520, 60, 40};
constexpr int kTextX = 820;
constexpr int kTextY = 210;
constexpr const char* kText = "Pelorin";

// Colours are told apart by their hue, whatever the brush's opacity over white.
bool reddish(const Rgb& c) { return c.r > c.g + 60 && c.r > c.b + 60; }
bool bluish(const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 60; }
bool strongRed(const Rgb& c) { return c.r > 200 && c.g < 70 && c.b < 70; }
bool strongBlue(const Rgb& c) { return c.b > 200 && c.r < 70 && c.g < 90; }
int redScore(const Rgb& c) { return c.r - (c.g + c.b) / 2; }
int blueScore(const Rgb& c) { return c.b - (c.r + c.g) / 2; }

enum class StepState { NotRun, Passed, Failed };

// Printed when the journey does not run at all; CTest's skip expression matches it.
constexpr const char* kNotRunMarker = "the e2e journey did not run:";

// A missing display fails the journey instead of skipping it.
bool journeyRequired() {
    const char* required = std::getenv("PELORIN_E2E_REQUIRED");
    return required != nullptr && *required != '\0' && std::string(required) != "0";
}

// The build installed: this tree's, unless PELORIN_E2E_BUILD_DIR names another build of it.
fs::path buildFolder() {
    const char* other = std::getenv("PELORIN_E2E_BUILD_DIR");
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(PELORIN_E2E_BUILD_DIR);
}

// The session the steps share.
class Journey {
public:
    static Journey& get() {
        static Journey journey;
        return journey;
    }

    XSession x;
    pelorin_test::TempDir scratch;
    InstalledPelorin app{buildFolder(), scratch.path()};
    fs::path shots{PELORIN_E2E_SHOTS_DIR};
    std::string journeyError;  // why no step can run: no display, or the install failed
    std::string notRun;        // why the whole journey is skipped
    StepState states[8] = {};
    int step = 0;
    std::string stepName;
    std::chrono::steady_clock::time_point journeyStart = std::chrono::steady_clock::now();

    // pictures the later steps compare with
    ScreenImage blank;             // the first start's empty canvas
    ScreenImage afterFirstStroke;  // the first stroke alone
    ScreenImage beforeQuit;        // the document as saved
    ScreenImage opened;            // the saved document opened again
    bool documentOpen = false;     // the saved document is open (step 5)
    fs::path savedFile;
    ScreenImage expected;

    // ---- steps -------------------------------------------------------------------------------
    /// Starts step n; an empty string when it may run, else why it cannot.
    std::string begin(int n, const std::string& name, std::initializer_list<int> needs) {
        step = n;
        stepName = name;
        if (!journeyError.empty()) {
            return journeyError;
        }
        for (int need : needs) {
            if (states[need] != StepState::Passed) {
                return "it needs step " + std::to_string(need) + ", which " +
                       (states[need] == StepState::Failed ? "failed" : "did not pass");
            }
        }
        return std::string();
    }
    void end(StepState state) {
        states[step] = state;
        expected = ScreenImage();
    }
    /// The picture the step compares the screen with, kept beside the screenshot on failure.
    void expect(const ScreenImage& picture) { expected = picture; }

    /// The failure's text: the step, what went wrong, the screen kept and the log.
    std::string failure(const std::string& what) {
        std::error_code ec;
        fs::create_directories(shots, ec);
        const fs::path shot = shots / ("step" + std::to_string(step) + "-failure.png");
        const ScreenImage screen = x.capture();
        std::string kept = screen.empty() || !screen.writePng(shot.string()) ? "(no screenshot)" : shot.string();
        if (!expected.empty()) {
            const fs::path wanted = shots / ("step" + std::to_string(step) + "-expected.png");
            if (expected.writePng(wanted.string())) kept += "\n  expected: " + wanted.string();
        }
        const fs::path log = shots / ("step" + std::to_string(step) + "-pelorin.log");
        fs::copy_file(app.logFile(), log, fs::copy_options::overwrite_existing, ec);
        std::ostringstream text;
        text << "step " << step << " (" << stepName << "): " << what << "\n  screenshot: " << kept
             << "\n  application log: " << (ec ? app.logFile().string() : log.string());
        return text.str();
    }

    // ---- the view's geometry -----------------------------------------------------------------
    const Rect& view() const { return app.view(); }
    int W() const { return view().width; }
    int H() const { return view().height; }
    /// A point of the view, y from the view's top.
    Point at(int vx, int vy) const { return Point{view().x + vx, view().y + vy}; }
    /// The gap between the layer panel, the colour panel and the bars.
    float gap() const { return (H() - kBarHeight - kColorPanelHeight - kLayerPanelHeight) / 3.0f; }
    Rect colorPanel() const {
        const int bottomUp = int(2 * gap() + kLayerPanelHeight);
        return Rect{view().x + W() - kSidePanelWidth, view().y + H() - bottomUp - kColorPanelHeight, kSidePanelWidth,
                    kColorPanelHeight};
    }
    Rect layerPanel() const {
        const int bottomUp = int(gap());
        return Rect{view().x + W() - kSidePanelWidth, view().y + H() - bottomUp - kLayerPanelHeight, kSidePanelWidth,
                    kLayerPanelHeight};
    }
    Rect barStrip() const { return Rect{view().x, view().y, W(), kBarHeight}; }
    Rect paletteStrip() const { return Rect{view().x, view().y + kBarHeight, kPaletteStripWidth, H() - kBarHeight}; }
    /// The canvas where no bar or panel lies over it.
    Rect canvas() const {
        return Rect{view().x + kPaletteStripWidth + 10, view().y + kBarHeight + 10,
                    W() - kPaletteStripWidth - 10 - kSidePanelWidth - 20, H() - kBarHeight - 20};
    }
    /// The window system's chrome above the view (menu bar, toolbar).
    Rect chrome() const {
        const Rect& w = app.windowFrame();
        return Rect{w.x, w.y, w.width, view().y - w.y};
    }

    // ---- the application -------------------------------------------------------------------
    /// Starts Pelorin and waits for its workspace; "" when it is there.
    std::string startApplication() {
        std::string error = app.start(x, kWindowTimeoutMs);
        if (!error.empty()) {
            return error;
        }
        const bool drawn = XSession::waitFor([&] { return app.running() && app.measureView(x, x.capture()).empty(); },
                                             kWorkspaceTimeoutMs, 200);
        if (!drawn) {
            return app.running() ? "the workspace was not drawn: " + app.measureView(x, x.capture())
                                 : "Pelorin ended while starting";
        }
        // the workspace is set up a moment after its first frame: wait for the panels
        const bool panels = XSession::waitFor([&] { return colourPanelShows(x.capture()); }, kShowTimeoutMs, 100);
        return panels ? std::string() : "the colour panel did not show";
    }

    bool colourPanelShows(const ScreenImage& screen) const {
        // the panel's title bar differs from the canvas under it
        const Rect panel = colorPanel();
        return screen.countDifferences(blankish(screen), Rect{panel.x, panel.y, panel.width, kPanelTitleHeight}, 8) >
               panel.width;
    }
    static ScreenImage blankish(const ScreenImage& like) {
        ScreenImage white(like.width(), like.height());
        for (int y = 0; y < like.height(); ++y)
            for (int x = 0; x < like.width(); ++x) white.set(x, y, Rgb{255, 255, 255});
        return white;
    }

    std::optional<InterfaceImage> image(const std::string& name) const {
        return InterfaceImage::load(app.resource(name).string());
    }
    std::optional<InterfaceImage> pluginImage(const std::string& name) const {
        return InterfaceImage::load(app.pluginResource(name).string());
    }
    /// Finds the interface image in the region of the screen now; nothing when it is not there.
    std::optional<Point> find(const std::optional<InterfaceImage>& picture, const Rect& region,
                              double tolerance = 12) const {
        if (!picture) {
            return std::nullopt;
        }
        return picture->findIn(x.capture(), region, tolerance);
    }
    std::optional<Point> waitToFind(const std::optional<InterfaceImage>& picture, const Rect& region,
                                    int timeoutMs = kShowTimeoutMs) const {
        std::optional<Point> found;
        XSession::waitFor([&] { return (found = find(picture, region)).has_value(); }, timeoutMs, 100);
        return found;
    }

    // ---- strokes ----------------------------------------------------------------------------
    std::vector<Point> line(Point from, Point to, int steps = 24) const {
        std::vector<Point> path;
        for (int i = 0; i <= steps; ++i) {
            path.push_back(Point{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        return path;
    }
    void stroke(int y) const { x.drag(line(at(kStrokeLeft, y), at(kStrokeRight, y))); }
    /// The share of the stroke's middle samples that pass the test.
    double strokeShare(const ScreenImage& screen, int y, const std::function<bool(const Rgb&)>& test) const {
        int passed = 0;
        int samples = 0;
        for (int vx = kStrokeLeft + 40; vx <= kStrokeRight - 40; vx += 4, ++samples) {
            if (test(screen.at(at(vx, y)))) ++passed;
        }
        return samples == 0 ? 0 : double(passed) / samples;
    }
    bool strokeShows(const ScreenImage& screen, int y, const std::function<bool(const Rgb&)>& test) const {
        return strokeShare(screen, y, test) >= 0.85;
    }
    bool painted(const Rgb& c, const Rgb& under) const { return colourDistance(c, under) > 40; }
    bool strokeOnBlank(const ScreenImage& screen, int y) const {
        return strokeShare(screen, y, [&](const Rgb& c) { return colourDistance(c, Rgb{255, 255, 255}) > 40; }) >= 0.85;
    }
    bool strokeGone(const ScreenImage& screen, int y) const {
        return strokeShare(screen, y, [&](const Rgb& c) {
                   return colourDistance(c, Rgb{255, 255, 255}) <= 16;
               }) >= 0.95;
    }
    /// Rows of the stroke's trace at its middle column.
    int strokeThickness(const ScreenImage& screen, int y) const {
        int rows = 0;
        for (int dy = -80; dy <= 80; ++dy) {
            if (colourDistance(screen.at(at((kStrokeLeft + kStrokeRight) / 2, y + dy)), Rgb{255, 255, 255}) > 40) {
                ++rows;
            }
        }
        return rows;
    }
    /// Reads the screen (the region of it, when one is given) until the condition holds.
    bool waitForScreen(const std::function<bool(const ScreenImage&)>& condition, int timeoutMs = kShowTimeoutMs,
                       ScreenImage* seen = nullptr, const Rect* region = nullptr) const {
        ScreenImage last;
        const bool ok = XSession::waitFor(
            [&] {
                last = region != nullptr ? x.capture(*region) : x.capture(app.windowFrame());
                return condition(last);
            },
            timeoutMs, 50);
        if (seen != nullptr) *seen = last;
        return ok;
    }
    /// Waits for a dialog of the application to be shown and to have the keyboard: keys typed
    /// while it is mapped but not yet focused go to the main window.
    bool waitForDialogFocus(int timeoutMs = kShowTimeoutMs) const {
        return XSession::waitFor(
            [&] {
                const auto dialogs = app.otherWindows(x);
                return !dialogs.empty() && x.hasFocus(dialogs.front().id);
            },
            timeoutMs, 100);
    }
    /// The screen once it has not changed for half a second (at most the show timeout).
    ScreenImage waitForRest() const {
        ScreenImage last = x.capture(app.windowFrame());
        auto since = std::chrono::steady_clock::now();
        XSession::waitFor(
            [&] {
                ScreenImage now = x.capture(app.windowFrame());
                if (now.countDifferences(last, app.windowFrame(), 0) > 0) {
                    last = std::move(now);
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
            },
            kShowTimeoutMs, 50);
        return last;
    }
    /// The rows of the view around a stroke at y.
    Rect rowsAround(int y) const { return Rect{view().x, view().y + y - 100, W(), 200}; }
    bool waitForStroke(int y, const std::function<bool(const ScreenImage&)>& condition,
                       ScreenImage* seen = nullptr) const {
        const Rect rows = rowsAround(y);
        return waitForScreen(condition, kShowTimeoutMs, seen, &rows);
    }
    /// The canvas of the two pictures is the same (a few pixels of difference allowed).
    bool sameCanvas(const ScreenImage& a, const ScreenImage& b, int tolerance = 24) const {
        const Rect c = canvas();
        return a.countDifferences(b, c, tolerance) <= c.width * c.height / 2000;
    }
    int canvasDifferences(const ScreenImage& a, const ScreenImage& b) const {
        return a.countDifferences(b, canvas(), 24);
    }

    // ---- the colour panel --------------------------------------------------------------------
    /// Turns the brightness up when the wheel is dark, then clicks the wheel where it shows the
    /// strongest colour of the kind; "" when the swatch then shows it.
    std::string chooseColour(const std::function<bool(const Rgb&)>& strong, const std::function<int(const Rgb&)>& score,
                             const std::function<bool(const Rgb&)>& kind) {
        const Rect panel = colorPanel();
        const Rect wheel{panel.x, panel.y + kPanelTitleHeight + 30, panel.width - kColorSliderStrip,
                         panel.height - kPanelTitleHeight - 30 - kColorPickerBottom};
        auto strongestIn = [&](const ScreenImage& screen, Point* best) {
            int bestScore = -1000;
            for (int py = wheel.y; py < wheel.y + wheel.height; ++py) {
                for (int px = wheel.x; px < wheel.x + wheel.width; ++px) {
                    const Rgb c = screen.at(px, py);
                    if (strong(c) && score(c) > bestScore) {
                        bestScore = score(c);
                        *best = Point{px, py};
                    }
                }
            }
            return bestScore > -1000;
        };
        Point target;
        if (!strongestIn(x.capture(), &target)) {
            // the wheel is dark: the brightness slider's thumb goes to the top
            const auto thumb = find(image("hdt-1.png"), Rect{panel.x + panel.width - kColorSliderStrip, panel.y,
                                                             kColorSliderStrip, panel.height});
            if (!thumb) {
                return "the colour panel's brightness slider was not found";
            }
            x.drag(line(*thumb, Point{thumb->x, panel.y + kPanelTitleHeight + 5}, 12));
            ScreenImage screen;
            if (!waitForScreen([&](const ScreenImage& s) { return strongestIn(s, &target); }, kShowTimeoutMs,
                               &screen)) {
                return "the colour wheel stayed dark after the brightness slider went up";
            }
        }
        // a little towards the wheel's inside, off the wheel's edge
        x.click(target);
        const Point swatch{panel.x + panel.width / 2, panel.y + kPanelTitleHeight + kColorSwatchDrop};
        if (!waitForScreen([&](const ScreenImage& s) { return kind(s.at(swatch)); })) {
            return "the colour panel's swatch did not take the colour clicked on the wheel";
        }
        return std::string();
    }

    void writeWindowShot(const std::string& name) {
        std::error_code ec;
        fs::create_directories(shots, ec);
        const ScreenImage window = x.capture().crop(app.windowFrame());
        if (!window.empty()) window.writePng((shots / name).string());
    }

    std::string seconds() const {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - journeyStart).count();
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f s", s);
        return text;
    }

private:
    Journey() = default;
};

Journey& J() { return Journey::get(); }

#define E2E_BEGIN(n, name, ...)                                                    \
    do {                                                                           \
        if (!J().notRun.empty()) {                                                 \
            GTEST_SKIP() << kNotRunMarker << " " << J().notRun;                    \
        }                                                                          \
        const std::string blocked = J().begin(n, name, {__VA_ARGS__});             \
        if (!blocked.empty()) {                                                    \
            J().end(StepState::Failed);                                            \
            FAIL() << "step " << n << " (" << name << ") cannot run: " << blocked; \
        }                                                                          \
    } while (0)

// A check of the step: on failure the screen is kept and the step ends here.
#define E2E_CHECK(condition, what)                         \
    do {                                                   \
        if (!(condition)) {                                \
            const std::string message = J().failure(what); \
            J().end(StepState::Failed);                    \
            FAIL() << message;                             \
        }                                                  \
        J().expected = ScreenImage();                      \
    } while (0)

class PainterJourney : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr || !J().x.connected()) {
            const std::string missing = "no X display (run under xvfb-run or scripts/test)";
            if (journeyRequired()) {
                J().journeyError = missing;
            } else {
                J().notRun = missing;
                std::printf("%s %s\n", kNotRunMarker, missing.c_str());
            }
            return;
        }
        const std::string installed = J().app.install(PELORIN_E2E_CMAKE_COMMAND);
        if (!installed.empty()) {
            J().journeyError = "the build could not be installed: " + installed;
        }
        // the screens of an earlier run go
        std::error_code ec;
        fs::remove_all(J().shots, ec);
        fs::create_directories(J().shots, ec);
        J().app.setLogFile(J().shots / "pelorin.log");
    }
    static void TearDownTestSuite() {
        J().app.kill();
        std::printf("the journey took %s\n", J().seconds().c_str());
    }
    void TearDown() override {
        if (!J().notRun.empty()) {
            return;
        }
        if (J().states[J().step] == StepState::NotRun) {
            J().end(HasFailure() ? StepState::Failed : StepState::Passed);
        }
        std::printf("step %d (%s) done at %s\n", J().step, J().stepName.c_str(), J().seconds().c_str());
    }
};

// 1. First start: the window, the working file and the favourites file; nothing is asked.
TEST_F(PainterJourney, Step1_FirstStartShowsTheWindowAndAsksNothing) {
    E2E_BEGIN(1, "first start");
    auto& j = J();
    const std::string started = j.startApplication();
    E2E_CHECK(started.empty(), started);
    E2E_CHECK(fs::is_regular_file(j.app.workingFile()), "no working file " + j.app.workingFile().string());
    E2E_CHECK(fs::is_regular_file(j.app.favouritesFile()), "no favourites file " + j.app.favouritesFile().string());
    E2E_CHECK(j.app.mainWindow(j.x).name == "Untitled", "the window is titled \"" + j.app.mainWindow(j.x).name + "\"");
    // the last-file question would come 2 s after the start
    std::this_thread::sleep_for(std::chrono::milliseconds(kNoQuestionWaitMs));
    E2E_CHECK(j.app.otherWindows(j.x).empty(),
              "a first start opened a window of its own: \"" + j.app.otherWindows(j.x).front().name + "\"");
    j.blank = j.x.capture();
    E2E_CHECK(j.strokeGone(j.blank, kStrokeY[0]), "the canvas is not empty at the first start");
}

// 2. Three strokes in two colours from the colour panel; another brush from the brushes bar and a
// larger radius; a layer added in the layer panel, painted on, hidden and shown.
TEST_F(PainterJourney, Step2_PaintsWithColoursBrushesAndLayers) {
    E2E_BEGIN(2, "paint", 1);
    auto& j = J();
    std::string chosen = j.chooseColour(strongRed, redScore, reddish);
    E2E_CHECK(chosen.empty(), "red: " + chosen);
    j.stroke(kStrokeY[0]);
    E2E_CHECK(
        j.waitForStroke(kStrokeY[0], [&](const ScreenImage& s) { return j.strokeShows(s, kStrokeY[0], reddish); }),
        "the first stroke is not red on the canvas");
    j.afterFirstStroke = j.x.capture();

    // another brush: its button in the brushes bar turns grey
    const Point slot = j.at(kFirstBrushSlotX + kBrushSlotStep, kBarRowY);
    const Rect slotArea{slot.x - 15, slot.y - 15, 30, 30};
    const ScreenImage beforeBrush = j.x.capture();
    j.x.click(slot);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return s.countDifferences(beforeBrush, slotArea, 8) > 40; }),
              "the second brush's button did not show it chosen");
    chosen = j.chooseColour(strongBlue, blueScore, bluish);
    E2E_CHECK(chosen.empty(), "blue: " + chosen);
    j.stroke(kStrokeY[1]);
    ScreenImage screen;
    E2E_CHECK(j.waitForStroke(
                  kStrokeY[1], [&](const ScreenImage& s) { return j.strokeShows(s, kStrokeY[1], bluish); }, &screen),
              "the second stroke is not blue on the canvas");
    const int thinner = j.strokeThickness(screen, kStrokeY[1]);

    // the radius slider is the first slider of the bar: its thumb goes right, the same brush
    // paints wider
    const auto thumbs = j.image("property_sliderThumb.png");
    E2E_CHECK(thumbs.has_value(), "the slider thumb image is not installed");
    const std::vector<Point> found = thumbs->findAllIn(j.x.capture(), j.barStrip(), 12);
    E2E_CHECK(!found.empty(), "no slider in the brushes bar");
    const Point radius = found.front();
    j.x.drag(j.line(radius, Point{radius.x + kRadiusStep, radius.y}, 5));
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) {
        const std::vector<Point> now = thumbs->findAllIn(s, j.barStrip(), 12);
        return !now.empty() && now.front().x > radius.x + kRadiusStep / 2;
    }),
              "the radius slider did not follow the drag");
    j.stroke(kStrokeY[2]);
    E2E_CHECK(j.waitForStroke(
                  kStrokeY[2], [&](const ScreenImage& s) { return j.strokeShows(s, kStrokeY[2], bluish); }, &screen),
              "the third stroke is not on the canvas");
    const int thicker = j.strokeThickness(screen, kStrokeY[2]);
    E2E_CHECK(thicker > thinner, "the stroke after the radius went up is not thicker (" + std::to_string(thicker) +
                                     " rows against " + std::to_string(thinner) + ")");

    // a layer: the layer panel's add button, a stroke on it, hidden and shown with its eye
    const Rect layers = j.layerPanel();
    const auto add = j.find(j.image("layer_btn_add.png"), layers);
    E2E_CHECK(add.has_value(), "the layer panel's add button was not found");
    const ScreenImage beforeLayer = j.x.capture();
    j.x.click(*add);
    const Rect secondRow{layers.x, layers.y + kPanelTitleHeight + kLayerRowHeight, layers.width, kLayerRowHeight};
    E2E_CHECK(
        j.waitForScreen([&](const ScreenImage& s) { return s.countDifferences(beforeLayer, secondRow, 8) > 200; }),
        "the layer panel shows no second layer");
    j.stroke(kLayerStrokeY);
    E2E_CHECK(
        j.waitForStroke(kLayerStrokeY, [&](const ScreenImage& s) { return j.strokeShows(s, kLayerStrokeY, bluish); }),
        "the stroke on the new layer is not on the canvas");
    const Point eye{layers.x + kLayerEyeX, layers.y + kPanelTitleHeight + kLayerRowHeight / 2};
    j.x.click(eye);
    E2E_CHECK(j.waitForStroke(kLayerStrokeY, [&](const ScreenImage& s) { return j.strokeGone(s, kLayerStrokeY); }),
              "hiding the layer left its stroke on the canvas");
    E2E_CHECK(
        j.waitForStroke(kStrokeY[0], [&](const ScreenImage& s) { return j.strokeShows(s, kStrokeY[0], reddish); }),
        "hiding the new layer hid the first layer's strokes too");
    j.x.click(eye);
    E2E_CHECK(
        j.waitForStroke(kLayerStrokeY, [&](const ScreenImage& s) { return j.strokeShows(s, kLayerStrokeY, bluish); }),
        "showing the layer again did not bring its stroke back");
}

// 3. A text layer typed on the canvas; a rectangle and a polygon with the shape tool on the paint
// layer chosen in the layer panel.
TEST_F(PainterJourney, Step3_DrawsShapesAndText) {
    E2E_BEGIN(3, "text and shapes", 2);
    auto& j = J();
    const Rect palette = j.paletteStrip();
    const auto pluginButton = j.find(j.pluginImage("normalIcon.png"), palette);
    const auto textButton = j.find(j.image("tool_text.png"), palette);
    E2E_CHECK(pluginButton && textButton, "the tool palette shows no shape tool or no text button");

    // text: a click on an empty spot places the caret, the typed text becomes a text layer
    j.x.click(*textButton);
    E2E_CHECK(j.waitToFind(j.image("tool_text.png"), j.barStrip()).has_value(), "the text bar did not show");
    const ScreenImage beforeText = j.x.capture();
    const Point caret = j.at(kTextX, kTextY);
    j.x.click(caret);
    // the caret blinks at the click: the text bar's box has the keys from then on
    const Rect caretArea{caret.x - 10, caret.y - 30, 20, 60};
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return s.countDifferences(beforeText, caretArea, 60) > 4; }),
              "no caret at the click on the canvas");
    j.x.type(kText);
    j.x.key("Return");
    const Rect textArea{caret.x - 20, caret.y - 60, 260, 120};
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return s.countDifferences(beforeText, textArea, 60) > 200; }),
              "the typed text did not show on the canvas");
    // shapes go into a paint layer: the layer painted in step 2, now the second row
    const Rect layers = j.layerPanel();
    const Point paintLayerRow{layers.x + layers.width / 2,
                              layers.y + kPanelTitleHeight + kLayerRowHeight + kLayerRowHeight / 2};
    const ScreenImage beforeRow = j.x.capture();
    j.x.click(paintLayerRow);
    const Rect rows{layers.x, layers.y + kPanelTitleHeight, layers.width, 2 * kLayerRowHeight};
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return s.countDifferences(beforeRow, rows, 8) > 200; }),
              "the click on the paint layer's row did not make it the active layer");

    // the shape tool: its option bar replaces the brushes bar
    j.x.click(*pluginButton);
    const auto rectangle = j.waitToFind(j.pluginImage("rectangle.png"), j.barStrip());
    E2E_CHECK(rectangle.has_value(), "the shape tool's option bar did not show its rectangle button");
    j.x.click(*rectangle);
    const Rect& r = kRectangleDrag;
    j.x.drag(j.line(j.at(r.x, r.y), j.at(r.x + r.width, r.y + r.height), 12));
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return reddish(s.at(j.at(r.x + r.width / 2, r.y + 20))); }),
              "the rectangle is not filled on the canvas");
    const auto polygon = j.find(j.pluginImage("regularpolygon.png"), j.barStrip());
    E2E_CHECK(polygon.has_value(), "the option bar's polygon button was not found");
    j.x.click(*polygon);
    const Rect& p = kPolygonDrag;
    j.x.drag(j.line(j.at(p.x, p.y), j.at(p.x + p.width, p.y + p.height), 12));
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return reddish(s.at(j.at(p.x, p.y))); }),
              "the polygon is not filled on the canvas");

    // back to the brush
    const auto brushButton = j.find(j.image("tool_brush.png"), palette);
    E2E_CHECK(brushButton.has_value(), "the palette's brush button was not found");
    j.x.click(*brushButton);
    E2E_CHECK(
        j.waitToFind(j.image("tool_brush.png"), Rect{j.view().x, j.view().y, kFirstBrushSlotX, kBarHeight}).has_value(),
        "the palette's brush button did not bring the brushes bar back");
    j.x.parkPointer(j.app.windowFrame());
    j.writeWindowShot("pelorin-window.png");
}

// 4. Undo twice and redo once with the keyboard; Save As into a folder through the file dialog;
// Ctrl+Q quits without asking.
TEST_F(PainterJourney, Step4_UndoRedoSaveAsAndQuit) {
    E2E_BEGIN(4, "undo, redo, save as, quit", 2);
    auto& j = J();
    ScreenImage a;
    E2E_CHECK(j.waitForScreen([&](const ScreenImage&) { return true; }, 1000, &a), "no screen");
    j.x.key("ctrl+z");
    ScreenImage b;
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.canvasDifferences(s, a) > 20; }, kShowTimeoutMs, &b),
              "Ctrl+Z changed nothing on the canvas");
    j.x.key("ctrl+z");
    ScreenImage c;
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.canvasDifferences(s, b) > 20; }, kShowTimeoutMs, &c),
              "the second Ctrl+Z changed nothing on the canvas");
    j.x.key("ctrl+shift+z");
    ScreenImage redone;
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, b); }, kShowTimeoutMs, &redone),
              "Ctrl+Shift+Z did not bring back the step the second undo took");

    // Save As: the dialog takes a path typed into its name field
    const fs::path folder = j.app.home() / "Drawings";
    fs::create_directories(folder);
    j.savedFile = folder / "journey.qvdb";
    j.x.key("ctrl+shift+s");
    E2E_CHECK(j.waitForDialogFocus(), "Ctrl+Shift+S opened no save dialog that takes the keys");
    j.x.type(j.savedFile.string());
    j.x.key("Return");
    E2E_CHECK(XSession::waitFor([&] { return fs::is_regular_file(j.savedFile); }, kShowTimeoutMs),
              "no file " + j.savedFile.string() + " after the save dialog");
    E2E_CHECK(XSession::waitFor([&] { return j.app.mainWindow(j.x).name == "journey"; }, kShowTimeoutMs),
              "the window is not titled after the saved file but \"" + j.app.mainWindow(j.x).name + "\"");
    E2E_CHECK(j.app.otherWindows(j.x).empty(),
              "a window stayed open after the save: \"" + j.app.otherWindows(j.x).front().name + "\"");
    const CommandResult check = runCommand({"sqlite3", j.savedFile.string(), "PRAGMA integrity_check"});
    E2E_CHECK(check.exitCode == 0 && check.output == "ok\n", "the saved file is no sound document: " + check.output);
    // the dialog's window is gone before the canvas under it is drawn again: the drawing as saved
    // is the canvas once it shows the redone drawing again
    E2E_CHECK(
        j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, redone); }, kShowTimeoutMs, &j.beforeQuit),
        "the canvas under the closed save dialog was not drawn again");

    j.x.key("ctrl+q");
    int status = -1;
    const bool ended = j.app.waitForExit(kQuitTimeoutMs, &status);
    E2E_CHECK(ended, "Ctrl+Q did not quit Pelorin" +
                         std::string(j.app.otherWindows(j.x).empty() ? "" : " (it asks a question)"));
    E2E_CHECK(status == 0, "Pelorin ended with status " + std::to_string(status));
}

// 5. The next start asks about the last file; Cancel; Ctrl+O opens the saved file with the
// pixels it had when Pelorin quit.
TEST_F(PainterJourney, Step5_StartsAgainAndOpensTheSavedFile) {
    E2E_BEGIN(5, "start again, open", 4);
    auto& j = J();
    const std::string started = j.startApplication();
    E2E_CHECK(started.empty(), started);
    E2E_CHECK(j.waitForDialogFocus(kSheetTimeoutMs), "the start did not ask about the last file");
    j.x.key("Escape");  // the sheet's Cancel
    E2E_CHECK(XSession::waitFor([&] { return j.app.otherWindows(j.x).empty(); }, kShowTimeoutMs),
              "the last-file question did not go on Cancel");
    E2E_CHECK(XSession::waitFor([&] { return !fs::exists(j.app.recoveryFile()); }, kShowTimeoutMs),
              "Cancel left the recovery copy " + j.app.recoveryFile().string());
    j.expect(j.blank);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, j.blank); }),
              "after Cancel the canvas is not empty");

    j.x.key("ctrl+o");
    E2E_CHECK(j.waitForDialogFocus(), "Ctrl+O opened no open dialog that takes the keys");
    j.x.type(j.savedFile.string());
    j.x.key("Return");
    E2E_CHECK(XSession::waitFor([&] { return j.app.mainWindow(j.x).name == "journey"; }, kShowTimeoutMs),
              "the window is not titled after the opened file");
    ScreenImage seen;
    const bool same =
        j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, j.beforeQuit); }, kShowTimeoutMs, &seen);
    // the document as it shows now is what the replay must end on
    j.opened = same ? seen : j.waitForRest();
    j.documentOpen = true;
    j.expect(j.beforeQuit);
    E2E_CHECK(same, "the opened file does not show the pixels it had before quitting (" +
                        std::to_string(j.canvasDifferences(j.opened, j.beforeQuit)) + " pixels differ)");
}

// 6. Replay at 32x to the end; again, slower, paused in the middle; Edit; one stroke; the
// continued document undoes back to the first stroke.
TEST_F(PainterJourney, Step6_ReplaysAndContinuesFromThePause) {
    E2E_BEGIN(6, "replay, pause, edit", 4);
    auto& j = J();
    E2E_CHECK(j.documentOpen && j.app.running(), "the saved document was not opened again (step 5)");
    const auto playButton = j.find(j.image("toolbar_play.png"), j.chrome());
    E2E_CHECK(playButton.has_value(), "the toolbar shows no Playback button");
    j.x.click(*playButton);
    const auto edit = j.waitToFind(j.image("property_play_edit.png"), j.barStrip());
    E2E_CHECK(edit.has_value(), "the play bar did not show");
    ScreenImage seen;
    j.expect(j.opened);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, j.opened); }, kReplayTimeoutMs, &seen),
              "the replay did not end on the document's pixels (" +
                  std::to_string(j.canvasDifferences(seen, j.opened)) + " pixels differ)");

    // slowest speed, then again: pause once the first stroke is back and the rest is not
    const auto slower = j.find(j.image("property_play_speeddown.png"), j.barStrip());
    const auto again = j.find(j.image("property_play_again.png"), j.barStrip());
    E2E_CHECK(slower && again, "the play bar's speed and again buttons were not found");
    for (int i = 0; i < 5; ++i) j.x.click(*slower);
    j.x.click(*again);
    E2E_CHECK(j.waitForStroke(kStrokeY[0], [&](const ScreenImage& s) { return j.strokeGone(s, kStrokeY[0]); }),
              "Again did not start the replay from the empty canvas");
    E2E_CHECK(
        j.waitForStroke(kStrokeY[0], [&](const ScreenImage& s) { return j.strokeShows(s, kStrokeY[0], reddish); }),
        "the replay did not come to the first stroke again");
    const auto pause = j.find(j.image("property_play_pause.png"), j.barStrip());
    E2E_CHECK(pause.has_value(), "the play bar's pause button was not found");
    j.x.click(*pause);
    ScreenImage paused;
    E2E_CHECK(j.waitForScreen([&](const ScreenImage&) { return true; }, 1000, &paused), "no screen");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    E2E_CHECK(j.sameCanvas(j.x.capture(), paused), "the replay went on after Pause");
    E2E_CHECK(!j.sameCanvas(paused, j.opened), "the pause came after the replay's end, not in its middle");

    j.x.click(*edit);
    // the notice "Edit the playing Layer!" is answered
    E2E_CHECK(j.waitForDialogFocus(), "Edit showed no notice that takes the keys");
    j.x.key("Return");
    E2E_CHECK(XSession::waitFor([&] { return j.app.otherWindows(j.x).empty(); }, kShowTimeoutMs),
              "the notice after Edit did not go on Return");
    E2E_CHECK(j.waitToFind(j.image("tool_brush.png"), j.barStrip(), kReplayTimeoutMs).has_value(),
              "Edit did not return to the brush");
    j.expect(paused);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, paused); }),
              "the continued document does not show the paused replay");
    j.stroke(kContinuedStrokeY);
    E2E_CHECK(
        j.waitForStroke(kContinuedStrokeY, [&](const ScreenImage& s) { return j.strokeOnBlank(s, kContinuedStrokeY); }),
        "the stroke after Edit is not on the canvas");
    // undo step by step until only the first stroke is left: it is red where it was painted,
    // and every later stroke, shape and the text are gone
    const Point rectangleInside = j.at(kRectangleDrag.x + kRectangleDrag.width / 2, kRectangleDrag.y + 20);
    const Point polygonCentre = j.at(kPolygonDrag.x, kPolygonDrag.y);
    const Rect textArea{j.at(kTextX, kTextY).x, j.at(kTextX, kTextY).y - 40, 240, 80};
    const Rgb white{255, 255, 255};
    auto firstStrokeAlone = [&](const ScreenImage& s) {
        return j.strokeShows(s, kStrokeY[0], reddish) && j.strokeGone(s, kStrokeY[1]) && j.strokeGone(s, kStrokeY[2]) &&
               j.strokeGone(s, kLayerStrokeY) && j.strokeGone(s, kContinuedStrokeY) &&
               colourDistance(s.at(rectangleInside), white) <= 16 && colourDistance(s.at(polygonCentre), white) <= 16 &&
               s.countNear(textArea, white, 16) == textArea.width * textArea.height;
    };
    j.expect(j.afterFirstStroke);
    bool reached = false;
    bool emptied = false;
    for (int undo = 0; undo < kMostUndos && !reached && !emptied; ++undo) {
        const ScreenImage before = j.x.capture(j.app.windowFrame());
        j.x.key("ctrl+z");
        // a step that shows nothing (a layer added, a brush chosen) changes no pixel
        j.waitForScreen([&](const ScreenImage& s) { return j.canvasDifferences(s, before) > 20; }, 1000);
        const ScreenImage now = j.waitForRest();
        j.expect(before);  // on failure: the last state before the canvas emptied
        reached = firstStrokeAlone(now);
        emptied = j.strokeGone(now, kStrokeY[0]);
    }
    E2E_CHECK(reached, emptied ? "undoing the continued document went past the first stroke alone"
                               : "undoing the continued document never came back to the first stroke alone");
}

// 7. A crash while painting: the next start offers the last file, and opening it shows every
// stroke finished more than a second before the crash; the kill leaves the working copy's journal
// beside it, and once the drawing is saved and Pelorin quits, no journal is left anywhere.
TEST_F(PainterJourney, Step7_RecoversTheDrawingAfterKill9) {
    E2E_BEGIN(7, "kill -9 and recovery", 1);
    auto& j = J();
    j.app.kill();
    std::string started = j.startApplication();
    E2E_CHECK(started.empty(), started);
    // the drawing the earlier steps left is not wanted here
    E2E_CHECK(j.waitForDialogFocus(kSheetTimeoutMs),
              "the start did not ask about the last file the earlier steps left");
    j.x.key("Escape");
    E2E_CHECK(XSession::waitFor([&] { return j.app.otherWindows(j.x).empty(); }, kShowTimeoutMs),
              "the last-file question did not go on Cancel");
    j.expect(j.blank);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) { return j.sameCanvas(s, j.blank); }),
              "the canvas is not empty before the strokes");
    j.stroke(kStrokeY[0]);
    j.stroke(kStrokeY[1]);
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) {
        return j.strokeOnBlank(s, kStrokeY[0]) && j.strokeOnBlank(s, kStrokeY[1]);
    }),
              "the two strokes before the kill are not on the canvas");
    std::this_thread::sleep_for(std::chrono::milliseconds(kSavedAfterMs));
    // the third stroke is under way when Pelorin is killed
    j.x.pressAndMove(j.line(j.at(kStrokeLeft, kStrokeY[2]), j.at(kStrokeRight, kStrokeY[2]), 12));
    j.app.kill();
    j.x.release();
    E2E_CHECK(fs::exists(j.app.workingFile().string() + "-journal"),
              "the kill left no journal beside the working copy (it is kept from the open to the close)");

    started = j.startApplication();
    E2E_CHECK(started.empty(), "after kill -9: " + started);
    E2E_CHECK(j.waitForDialogFocus(kSheetTimeoutMs), "the start after kill -9 did not offer the last file");
    j.x.key("Return");  // the sheet's Open
    E2E_CHECK(XSession::waitFor([&] { return j.app.otherWindows(j.x).empty(); }, kShowTimeoutMs),
              "the last-file question did not go on Open");
    E2E_CHECK(j.waitForScreen([&](const ScreenImage& s) {
        return j.strokeOnBlank(s, kStrokeY[0]) && j.strokeOnBlank(s, kStrokeY[1]);
    }),
              "the recovered drawing lacks a stroke finished before the kill");
    // saved (a recovered drawing counts as changed), it quits without a question
    const fs::path recovered = j.app.home() / "Drawings" / "recovered.qvdb";
    j.x.key("ctrl+shift+s");
    E2E_CHECK(j.waitForDialogFocus(), "Ctrl+Shift+S opened no save dialog that takes the keys");
    j.x.type(recovered.string());
    j.x.key("Return");
    E2E_CHECK(XSession::waitFor([&] { return fs::is_regular_file(recovered); }, kShowTimeoutMs),
              "no file " + recovered.string() + " after the save dialog");
    E2E_CHECK(XSession::waitFor([&] { return j.app.otherWindows(j.x).empty(); }, kShowTimeoutMs),
              "a window stayed open after the save");
    j.x.key("ctrl+q");
    int status = -1;
    E2E_CHECK(j.app.waitForExit(kQuitTimeoutMs, &status) && status == 0, "Ctrl+Q did not quit Pelorin");
    for (const auto& entry : fs::recursive_directory_iterator(j.app.home().parent_path())) {
        const std::string name = entry.path().filename().string();
        E2E_CHECK(name.size() < 8 || name.compare(name.size() - 8, 8, "-journal") != 0,
                  "a journal is left after the quit: " + entry.path().string());
    }
}

}  // namespace
