// The brush preview: its scratch canvas, the sample stroke and its display.
#include "ShowBrushView.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "CCDirector.h"
#include "NodeFactory.h"
#include "CanvasFrame.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "cocoa/CCCLocale.h"

using namespace pel2d;

namespace {

// Paints a moving sample stroke of one brush on a scratch canvas and shows the middle of that
// canvas in the view. Giving the view a size opens the canvas; showBrush then picks the brush,
// wipes the layer and sends the first point, and a timer runs drawTest, which sends one more point
// a tick until the wave has crossed the view. The view owns the canvas, the brush and the
// document, and gives them back together in releaseData.
constexpr double kPi = 3.14159265358979323846;
// The stroke's wave: one period over this many view units, a quarter of the shown height high.
constexpr double kWavePeriod = 600;
constexpr double kWaveHeight = 0.25;
// Blur brushes are shown smearing two blocks of 4 x 2 cells across the canvas origin.
constexpr unsigned kGreen = 0x00ff00ffu;
constexpr unsigned kBlue = 0x0000ffffu;

}  // namespace

ShowBrushView::ShowBrushView() {}

ShowBrushView::~ShowBrushView() {
    releaseData();
    removeAllChildren();
}

ShowBrushView* ShowBrushView::create() { return createAutoreleased<ShowBrushView>(); }

bool ShowBrushView::init() {
    setTouchEnabled(false);
    return true;
}

// Static because the library takes a plain function pointer; the preview ignores the refresh
// notice, as draw shows the canvas each frame anyway.
int ShowBrushView::NotifyRefreshCallback1(int, int) { return 0; }

void ShowBrushView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    initData();
}

// Releases the old canvas first, so calling it again is allowed. On failure both the handle and
// the path are left empty, so a non-empty path goes with an open canvas.
bool ShowBrushView::initData() {
    releaseData();
    const std::string package = getPathForResource("brush", "dat");
    if (ZPD_Init(package.c_str()) == nullptr) {
        said_line::sayLine("Pelorin: the brush preview cannot open the brush package\n");
        return false;
    }
    const std::string folder = getTempPath();
    if (folder.empty()) {
        return false;
    }
    char name[64];
    cc_snprintf(name, sizeof(name), "/%f.qvdb", getTimeSince1970());
    m_strDocument = folder + name;
    m_hCanvas =
        ZPD_OpenDatabaseAndTable2(m_strDocument.c_str(), &ShowBrushView::NotifyRefreshCallback1, -kDisplaySize / 2,
                                  -kDisplaySize / 2, kDisplaySize, kDisplaySize, kDisplaySize, kDisplaySize);
    if (m_hCanvas == nullptr) {
        said_line::sayLine("Pelorin: the brush preview cannot open %s\n", m_strDocument.c_str());
        RemoveFile(m_strDocument.c_str());
        m_strDocument.clear();
        return false;
    }
    m_pBrush = ZPD_CreateBrushFromPackage(m_hCanvas, kDefaultBrush);
    m_nScale = kScale;
    return true;
}

void ShowBrushView::endStroke() {
    if (m_bStrokeOpen && m_hCanvas != nullptr) {
        ZPD_EndOneStroke(m_hCanvas);
    }
    m_bStrokeOpen = false;
}

// The order matters: the timer stops before its canvas goes, and the stroke and brush end while
// the handle they need is still open. The file is removed only after the canvas is closed. A
// second call finds nothing to do.
void ShowBrushView::releaseData() {
    if (m_bScheduled) {
        unschedule(schedule_selector(ShowBrushView::drawTest));
        m_bScheduled = false;
    }
    if (m_hCanvas != nullptr) {
        endStroke();
        if (m_pBrush != nullptr) {
            ZPD_DestroyBursh(m_hCanvas, m_pBrush);
        }
        ZPD_CloseDatabase(m_hCanvas);
    }
    m_pBrush = nullptr;
    m_hCanvas = nullptr;
    if (!m_strDocument.empty()) {
        RemoveFile(m_strDocument.c_str());
        m_strDocument.clear();
    }
}

// W and H cancel out: the offset from the rectangle's centre is t - cw across and -ch / 2 * sin(2
// * pi * t / 600) down, each scaled by rect size / 1024. With rect {-512, -512, 1024, 1024}, cw =
// 200, ch = 100 and t = 150, the point is (-50, -50).
void ShowBrushView::strokePoint(int t, float W, float H, float cw, float ch, const int rect[4], int* X, int* Y) {
    const int x = rect[0];
    const int y = rect[1];
    const int w = rect[2];
    const int h = rect[3];
    const int cx = static_cast<int>(x + w / 2.0);
    const int cy = static_cast<int>(y + h / 2.0);
    const double px = (W - kScale * cw) / 2 + t;
    const double py = H - (H / 2 + (kScale * kWaveHeight * ch) * std::sin(2 * t * kPi / kWavePeriod));
    *X = static_cast<int>(cx + (px - W / 2) * w / kDisplaySize);
    *Y = static_cast<int>(cy + (py - H / 2) * h / kDisplaySize);
}

void ShowBrushView::sendPoint(float interval) {
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize size = getContentSize();
    int rect[4] = {0, 0, 0, 0};
    ZPD_GetPos(m_hCanvas, &rect[0], &rect[1], &rect[2], &rect[3]);
    int X = 0;
    int Y = 0;
    strokePoint(m_nStep, visible.width, visible.height, size.width, size.height, rect, &X, &Y);
    ZPD_StrokeTo(m_hCanvas, m_pBrush, 0, X, Y, kPressure, interval);
}

void ShowBrushView::showBrush(const char* name) {
    if (m_hCanvas == nullptr || name == nullptr) {
        return;
    }
    // The stroke of the previous brush ends before its brush goes.
    endStroke();
    const std::string entry = std::string(name) + ".bru";
    if (m_pBrush != nullptr) {
        ZPD_DestroyBursh(m_hCanvas, m_pBrush);
    }
    m_pBrush = ZPD_CreateBrushFromPackage(m_hCanvas, entry.c_str());
    const int layer = ZPD_Layer_GetActive(m_hCanvas);
    ZPD_Layer_Clear(m_hCanvas, layer);
    // The blocks are set after the clear, which would wipe them. They meet at x = 0, which the
    // stroke crosses at its middle step.
    if (entry.find("Blur_") != std::string::npos) {
        ZPD_SetCellsColor(m_hCanvas, layer, -4, -1, kGreen, 4, 2);
        ZPD_SetCellsColor(m_hCanvas, layer, 0, -1, kBlue, 4, 2);
    }
    m_nStep = 0;
    if (m_pBrush == nullptr) {
        said_line::sayLine("Pelorin: the brush package has no brush \"%s\" to preview\n", name);
    } else {
        ZPD_BeginOneStroke(m_hCanvas);
        m_bStrokeOpen = true;
        sendPoint(kFirstInterval);
    }
    // A timer still running from the previous brush is kept; resetting m_nStep is enough to
    // restart the wave.
    if (!m_bScheduled) {
        schedule(schedule_selector(ShowBrushView::drawTest), kStepInterval, kTimerRepeatForever, kStepInterval);
        m_bScheduled = true;
    }
}

// The step advances after the point is sent, so the first tick repeats step 0. For a width of 200
// the ticks send 0, 20 and so on up to 400, and the tick that finds 420 ends the stroke and the
// timer. A missing brush stops the timer at its first tick.
void ShowBrushView::drawTest(float) {
    if (m_hCanvas == nullptr || m_pBrush == nullptr || !m_bStrokeOpen || m_nStep > m_nScale * getContentSize().width) {
        endStroke();
        unschedule(schedule_selector(ShowBrushView::drawTest));
        m_bScheduled = false;
        return;
    }
    sendPoint(kStepInterval);
    m_nStep += kStepWidth;
}

void ShowBrushView::onEnter() {
    CCLayer::onEnter();
    m_displaySource.attach();
}

void ShowBrushView::onExit() {
    m_displaySource.detach();
    CCLayer::onExit();
}

void ShowBrushView::draw() {
    CCNode::draw();
    if (m_hCanvas == nullptr) {
        return;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    const CCSize size = getContentSize();
    canvas_frame::PrepareCanvasFrame(m_hCanvas, W, H);
    // Centres the shown part on the display: a 200 x 100 view shows x 312 to 712 and y 412 to 612,
    // at half size.
    const float left = (kDisplaySize - m_nScale * size.width) / 2;
    const float bottom = (kDisplaySize - m_nScale * size.height) / 2;
    ZPD_CanvasDisplay2(m_hCanvas, qvpoint{left, bottom},
                       qvpoint{left + m_nScale * size.width, bottom + m_nScale * size.height},
                       qvpoint{0, H - size.height}, qvpoint{size.width, H});
}
