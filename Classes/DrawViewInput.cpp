// The canvas view's application modes and pointer input: mode changes and the reaction to a new
// active layer, the dispatch of presses, drags and releases by mode, brush strokes with pressure,
// colour picking, panning, keyboard steps and layer drags.
#include "DrawView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "CCDirector.h"
#include "MainView.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "ShellBridge.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// The first point of a stroke restarts the brush's dynamics; a negative interval ends it.
constexpr float kFirstPointInterval = 5.1f;
constexpr float kLastPointInterval = -1.0f;
// Pressure without a tablet.
constexpr float kMousePressure = 0.5f;
// Canvas units a keyboard step moves the view.
constexpr int kKeyboardStep = 10;

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

CCTouch* firstTouch(CCSet* touches) {
    return touches != nullptr ? dynamic_cast<CCTouch*>(touches->anyObject()) : nullptr;
}

// Gives null for a null object, one that is not a CCSet, or an empty set, so the mouse handlers
// below need only one test.
CCTouch* touchOf(CCObject* object) { return firstTouch(dynamic_cast<CCSet*>(object)); }

CCSize visibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// Type 1 is the text layer, which strokeBegan refuses. The two types accepted here are the ones
// activateTopPaintLayer may choose in its place.
bool isPaintOrImage(int type) { return type == 0 || type == 2; }

}  // namespace

// ---- modes --------------------------------------------------------------------------------------------

void DrawView::setPelorState(tagPelorState mode) {
    const tagPelorState old = m_eState;
    // Choosing the mode already in force does nothing, except for plug-ins: a different plug-in
    // may have been chosen under the same mode, so the running one is stopped below and the chosen
    // one started.
    if (mode == old && mode != kPelorStatePlugin) {
        return;
    }
    if (old == kPelorStatePlay) {
        post("notificationPlayExit");
    } else if (old == kPelorStatePlugin && !m_strRunningPluginName.empty() && m_hCanvas != nullptr) {
        ZPD_StopPlugin(m_hCanvas, m_strRunningPluginName.c_str());
    }
    // The new mode must be stored before any set-up runs, because cbLayerswitched decides what to
    // do from m_eState.
    m_eState = mode;
    // Transform mode skips the question about a pending transform. The text layer is left first,
    // because cbLayerswitched would otherwise answer an active text layer by calling toolText and
    // hiding the handles.
    if (mode == kPelorStateTransform) {
        activateTopPaintLayer();
        cbLayerswitched();
        return;
    }
    if (m_bTransformChanged) {
        // the mode's own set-up runs once the user has answered (applyTransform)
        alertApplyTransform();
        return;
    }
    runModeSetUp(mode);
}

// Does the work particular to a mode once no transform is pending. The handles are hidden first
// for every mode, and the two cases that go through cbLayerswitched leave it to show them again
// when the mode is transform.
void DrawView::runModeSetUp(tagPelorState mode) {
    Transform_EnableShowController(false);
    switch (mode) {
    case kPelorStatePlugin:
        if (m_hCanvas != nullptr) {
            ZPD_RunPlugin(m_hCanvas, m_strPluginName.c_str());
        }
        if (MainView* main = mainView()) {
            showProperty(main->isPropertyPanelShow());
        }
        // The name is kept apart from m_strPluginName, which may already hold the next choice when
        // this plug-in has to be stopped. setPelorState and unRegistPlugin both stop by the name
        // stored here.
        m_strRunningPluginName = m_strPluginName;
        break;
    case kPelorStateLayerPos:
        cbLayerswitched();
        break;
    case kPelorStateTransform:
        // reached after the question about a pending transform was answered in this mode: the
        // handles frame the active layer as it now is
        cbLayerswitched();
        break;
    case kPelorStateDraw:
    case kPelorStateEraser:
        activateTopPaintLayer();
        break;
    case kPelorStateText:
        fillTextControls();
        break;
    case kPelorStateImage:
        refreshImageFiltersBar();
        break;
    default:
        break;
    }
}

// Moves the choice off a text layer to the highest layer that can be painted on. True means the
// active layer changed; false covers no canvas, an active layer that is not text, and a drawing
// with no layer to switch to.
bool DrawView::activateTopPaintLayer() {
    if (m_hCanvas == nullptr || ZPD_Layer_GetType(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) != 1) {
        return false;
    }
    // Orders count up from the bottom, so the search starts at count - 1: with 4 layers it tries
    // 3, 2, 1, 0 and stops at the first match.
    for (int order = ZPD_Layer_GetCount(m_hCanvas) - 1; order >= 0; --order) {
        const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, order);
        if (isPaintOrImage(ZPD_Layer_GetType(m_hCanvas, layer))) {
            ZPD_Layer_SetActive(m_hCanvas, layer);
            refreshLayerCache();
            return true;
        }
    }
    return false;
}

// Brings mode and controls into line with the active layer after either has changed. A text layer
// calls for the text tool in the draw, eraser and transform modes, and a layer of another type
// calls for the brush in text mode. The cache is refreshed first because m_nActiveLayerID is read
// from it.
void DrawView::cbLayerswitched() {
    if (m_hCanvas == nullptr) {
        return;
    }
    refreshLayerCache();
    const int active = m_nActiveLayerID;
    const int type = ZPD_Layer_GetType(m_hCanvas, active);
    MainView* main = mainView();
    if (m_eState == kPelorStateText) {
        if (type == 1) {
            getAndSetTextUIInfo(active);
        } else if (main != nullptr) {
            main->toolBrush();
        }
    } else if (m_eState == kPelorStateTransform) {
        // Switching the handles off and on again makes them frame the layer that is active now,
        // not the one they were shown for.
        Transform_EnableShowController(false);
        Transform_EnableShowController(true);
        if (type == 1) {
            if (main != nullptr) main->toolText();
            Transform_EnableShowController(false);
        }
    } else if (m_eState == kPelorStateLayerPos) {
        LayerPos_refreshBarInfo(active);
    }
    if (m_eState == kPelorStateImage) {
        refreshImageFiltersBar();
    } else if ((m_eState == kPelorStateDraw || m_eState == kPelorStateEraser) && type == 1 && main != nullptr) {
        main->toolText();
    }
}

// ---- touches ----------------------------------------------------------------------------------------

void DrawView::ccTouchesBegan(CCSet* touches, CCEvent*) {
    CCTouch* touch = firstTouch(touches);
    if (touch == nullptr) {
        return;
    }
    post("notificationPopUpPanelDisappear");
    switch (m_eState) {
    case kPelorStateLayerPos:
    case kPelorStateTransform:
        if (m_bShowTransformController) {
            transformBegan(touch);
        } else {
            layerDragBegan(touch);
        }
        break;
    case kPelorStateDraw:
    case kPelorStateEraser:
    case kPelorStateImage:
        strokeBegan(touch);
        break;
    case kPelorStateText:
        textBegan(touch);
        break;
    case kPelorStateCanvasZoom:
        panBegan(touch);
        break;
    case kPelorStatePickColor:
        pickColor(touch);
        break;
    default:
        break;
    }
}

void DrawView::ccTouchesMoved(CCSet* touches, CCEvent*) {
    CCTouch* touch = firstTouch(touches);
    if (touch == nullptr) {
        return;
    }
    switch (m_eState) {
    case kPelorStateLayerPos:
    // The press, move and release handlers must choose between handles and layer drag by the same
    // flag, since each pair keeps its own starting state.
    case kPelorStateTransform:
        if (m_bShowTransformController) {
            transformMoved(touch, false);
        } else {
            layerDragMoved(touch, false);
        }
        break;
    case kPelorStateDraw:
    case kPelorStateEraser:
    case kPelorStateImage:
        strokeMoved(touch);
        break;
    case kPelorStateText:
        textMoved(touch);
        break;
    case kPelorStateCanvasZoom:
        panMoved(touch, false);
        break;
    case kPelorStatePickColor:
        pickColor(touch);
        break;
    default:
        break;
    }
}

void DrawView::ccTouchesEnded(CCSet* touches, CCEvent*) {
    CCTouch* touch = firstTouch(touches);
    if (touch == nullptr) {
        return;
    }
    switch (m_eState) {
    case kPelorStateLayerPos:
    case kPelorStateTransform:
        if (m_bShowTransformController) {
            transformMoved(touch, true);
        } else {
            layerDragMoved(touch, true);
        }
        break;
    case kPelorStateDraw:
    case kPelorStateEraser:
    case kPelorStateImage:
        strokeEnded(touch);
        break;
    case kPelorStateText:
        textEnded(touch);
        break;
    case kPelorStateCanvasZoom:
        panMoved(touch, true);
        break;
    case kPelorStatePickColor:
        pickColor(touch);
        break;
    default:
        break;
    }
}

// A cancelled touch counts as a release: an open stroke is ended and kept, and a layer drag is
// committed at the touch's last position, not rolled back.
void DrawView::ccTouchesCancelled(CCSet* touches, CCEvent* event) { ccTouchesEnded(touches, event); }

// Node space has y growing upwards, while strokes and pans measure it from the top. In a visible
// area 600 high, a touch at y = 100 becomes 500.
CCPoint DrawView::flippedTouchPoint(CCTouch* touch) {
    CCPoint p = convertTouchToNodeSpace(touch);
    p.y = visibleSize().height - p.y;
    return p;
}

// Maps a flipped point to canvas units by its distance from the middle of the visible area, scaled
// by the view's size over kDisplaySize. With a view at x = 100 and 800 wide, the middle maps to
// 100 + 400 = 500. It relies on m_rectView, so that must be current before a stroke starts.
void DrawView::mapStrokePoint(const CCPoint& p, int* x, int* y) {
    const CCSize visible = visibleSize();
    const float rx = m_rectView.origin.x;
    const float ry = m_rectView.origin.y;
    const float rw = m_rectView.size.width;
    const float rh = m_rectView.size.height;
    const int cx = static_cast<int>(rx + rw * 0.5f);
    const int cy = static_cast<int>(ry + rh * 0.5f);
    *x = static_cast<int>(cx + (p.x - visible.width * 0.5f) * rw * (1.0f / kDisplaySize));
    *y = static_cast<int>(cy + (p.y - visible.height * 0.5f) * rh * (1.0f / kDisplaySize));
}

// Values gather here until strokeEnded clears them, and each point painted takes just the latest.
// An object that is not a CCFloat is ignored.
void DrawView::pushPressure(CCObject* pressure) {
    auto* value = dynamic_cast<CCFloat*>(pressure);
    if (value != nullptr) {
        m_vecPressure.push_back(value->getValue());
    }
}

void DrawView::setCurrentColor(int r, int g, int b) {
    auto inRange = [](int c) { return c >= 0 && c <= 255; };
    if (inRange(r) && inRange(g) && inRange(b)) {
        // Red goes in the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 128 * 256
        // = 33023. If one component is outside 0 to 255, the whole colour is refused and the old
        // one stays.
        m_nColor =
            static_cast<unsigned int>(r) | static_cast<unsigned int>(g) << 8 | static_cast<unsigned int>(b) << 16;
    }
}

// ---- brush strokes ----------------------------------------------------------------------------------------

void DrawView::strokeBegan(CCTouch* touch) {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (m_bStrokeOpen) {
        // a press without the release of the stroke before it: that stroke ends here
        int lastX = 0;
        int lastY = 0;
        mapStrokePoint(m_pointCurrent, &lastX, &lastY);
        // The closing point repeats the last known position and pressure, as the release that
        // would have supplied one did not come.
        ZPD_StrokeTo(m_hCanvas, m_pBrush, m_nColor, lastX, lastY, m_fPressure, kLastPointInterval);
        ZPD_EndOneStroke(m_hCanvas);
        m_bStrokeOpen = false;
        // This has to follow the clearing of m_bStrokeOpen, or it would return at once. It may
        // replace m_pBrush, so it also comes before the brush is tested and used for the new
        // stroke.
        applyPendingBrush();
    }
    // Every refusal comes before m_bStrokeOpen is set, so the moves and the release that follow a
    // refused press paint nothing.
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (!ZPD_Layer_IsVisible(m_hCanvas, active)) {
        showMessage("The current layer is hidden", "Please set the layer visible!");
        return;
    }
    if (ZPD_Layer_GetType(m_hCanvas, active) == 1) {
        showMessage("The current layer is Text Layer", "Plese choose the painting layer!");
        return;
    }
    if (m_pBrush == nullptr) {
        said_line::sayLine("Pelorin: no brush is chosen; the stroke is not painted\n");
        return;
    }
    if (ZPD_BeginOneStroke(m_hCanvas) == ZPD_ERR_STORE_FAILED) {
        // nothing of a stroke the working file cannot take is painted, and the painter hears why
        tellWorkingFileUnwritable();
        return;
    }
    m_bStrokeOpen = true;
    m_pointCurrent = flippedTouchPoint(touch);
    m_pointLast = m_pointCurrent;
    // mapStrokePoint scales by the view rectangle, so it is read anew before the first point is
    // mapped; the later points of the stroke use the same rectangle.
    readViewRect();
    int X = 0;
    int Y = 0;
    mapStrokePoint(m_pointCurrent, &X, &Y);
    m_fPressure = m_vecPressure.empty() ? kMousePressure : m_vecPressure.back();
    ZPD_StrokeTo(m_hCanvas, m_pBrush, m_nColor, X, Y, m_fPressure, kFirstPointInterval);
    m_dLastStrokeTime = getTimeSince1970();
}

void DrawView::strokeMoved(CCTouch* touch) {
    if (m_hCanvas == nullptr || !m_bStrokeOpen) {
        return;
    }
    m_pointLast = m_pointCurrent;
    m_pointCurrent = flippedTouchPoint(touch);
    int X = 0;
    int Y = 0;
    mapStrokePoint(m_pointCurrent, &X, &Y);
    m_fPressure = m_vecPressure.empty() ? kMousePressure : m_vecPressure.back();
    const double now = getTimeSince1970();
    // The brush gets the seconds since the previous point. The subtraction is done in double and
    // only the difference is narrowed: a float holding seconds since 1970 could not tell
    // neighbouring points apart.
    ZPD_StrokeTo(m_hCanvas, m_pBrush, m_nColor, X, Y, m_fPressure, static_cast<float>(now - m_dLastStrokeTime));
    m_dLastStrokeTime = now;
}

void DrawView::strokeEnded(CCTouch* touch) {
    if (m_hCanvas == nullptr || !m_bStrokeOpen) {
        // Pressure may have arrived during a press that opened no stroke; dropping it keeps it out
        // of the next stroke.
        m_vecPressure.clear();
        return;
    }
    m_pointLast = m_pointCurrent;
    m_pointCurrent = flippedTouchPoint(touch);
    int X = 0;
    int Y = 0;
    mapStrokePoint(m_pointCurrent, &X, &Y);
    // The last point keeps the pressure of the point before it; the values gathered since are not
    // consulted.
    ZPD_StrokeTo(m_hCanvas, m_pBrush, m_nColor, X, Y, m_fPressure, kLastPointInterval);
    ZPD_EndOneStroke(m_hCanvas);
    m_bStrokeOpen = false;
    m_vecPressure.clear();
    refreshLayerCache();
    // The panel counts rows from the top and the layers count from the bottom. With 5 layers,
    // order 4 is row 0 and order 0 is row 4. Both numbers come from the cache, hence the refresh
    // just before.
    post("notificationTableViewReloadCell", CCInteger::create(m_nLayerCount - 1 - m_nActiveLayerOrder));
    // A brush chosen during the stroke was only noted by setBrush; it can be made now that the
    // stroke is closed.
    applyPendingBrush();
}

// ---- colour pick ------------------------------------------------------------------------------------------

void DrawView::pickColor(CCTouch* touch) {
    const CCPoint location = touch->getLocation();
    // The 3 x 3 block around the point, held inside the framebuffer at the view's edges.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The block's lower left corner may go no further than 3 pixels short of the edge: in a
    // viewport 800 wide starting at 0, x stops at 797 and the block covers 797 to 799.
    const int right = std::max(0, viewport[0] + viewport[2] - 3);
    const int top = std::max(0, viewport[1] + viewport[3] - 3);
    const int x = std::min(std::max(static_cast<int>(location.x - 1), 0), right);
    const int y = std::min(std::max(static_cast<int>(location.y - 1), 0), top);
    unsigned char block[3 * 3 * 4] = {0};
    // A row of the block is 3 * 4 = 12 bytes, a multiple of 4, so this alignment adds no padding
    // and the 36 bytes fit the array exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, block);
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        for (int c = 0; c < 3; ++c) {
            sum[c] += block[i * 4 + c];
        }
    }
    if (MainView* main = mainView()) {
        main->setColor(sum[0] / 9, sum[1] / 9, sum[2] / 9);
    } else {
        setCurrentColor(sum[0] / 9, sum[1] / 9, sum[2] / 9);
    }
}

// ---- pan ----------------------------------------------------------------------------------------------------

void DrawView::panBegan(CCTouch* touch) {
    if (m_hCanvas == nullptr) {
        return;
    }
    m_pointCurrent = flippedTouchPoint(touch);
    m_pointLast = m_pointCurrent;
    readViewRect();
    m_bPanning = true;
}

// Each move is measured from the press: neither m_pointLast nor m_rectView changes until release,
// so rounding to whole units does not add up over a long drag. The shift is subtracted so that the
// picture follows the pointer. Dragging right by half of kDisplaySize moves a view 800 wide from x
// = 300 to -100.
void DrawView::panMoved(CCTouch* touch, bool release) {
    if (m_hCanvas == nullptr || !m_bPanning) {
        return;
    }
    m_pointCurrent = flippedTouchPoint(touch);
    const float w = m_rectView.size.width;
    const float h = m_rectView.size.height;
    const float dx = (m_pointCurrent.x - m_pointLast.x) * w / kDisplaySize;
    const float dy = (m_pointCurrent.y - m_pointLast.y) * h / kDisplaySize;
    ZPD_MoivingToPos(m_hCanvas,
                     ZP_RECT{static_cast<int>(m_rectView.origin.x - dx), static_cast<int>(m_rectView.origin.y - dy),
                             static_cast<int>(w), static_cast<int>(h)});
    // The handles are placed for the view as it was, so they are shown again after each shift.
    if (m_bShowTransformController) {
        Transform_ShowController(true);
    }
    if (!release) {
        return;
    }
    m_bPanning = false;
    ZPD_StartRefreshing(m_hCanvas);
    readViewRect();
    if (ZPD_Layer_GetType(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) == 1) {
        getAndSetTextBPathUI(-1);
    }
}

void DrawView::rightMouseDown(CCObject* touches) {
    if (CCTouch* touch = touchOf(touches)) panBegan(touch);
}

void DrawView::rightMouseMove(CCObject* touches) {
    if (CCTouch* touch = touchOf(touches)) panMoved(touch, false);
}

void DrawView::rightMouseUp(CCObject* touches) {
    if (CCTouch* touch = touchOf(touches)) panMoved(touch, true);
}

// Keeps the point in node space without the flip that strokes use. importImage passes it to
// ConvertPel2dToCanvas to centre a dropped image there.
void DrawView::dragInMousePosition(CCObject* touches) {
    if (CCTouch* touch = touchOf(touches)) {
        m_pointCurrent = convertTouchToNodeSpace(touch);
    }
}

// ---- keyboard steps -----------------------------------------------------------------------------------------

namespace {

void moveView(CanvasHandle canvas, CCRect* recorded, int dx, int dy) {
    if (canvas == nullptr) {
        return;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    ZPD_GetPos(canvas, &x, &y, &w, &h);
    *recorded = CCRect(x, y, w, h);
    ZPD_MoivingToPos(canvas, ZP_RECT{x + dx, y + dy, w, h});
}

}  // namespace

// These four steps move the view and leave its size alone. The direction named is that of the
// picture: left adds 10 to the view's x, so what is shown slides left.
void DrawView::canvasZoomLeft() { moveView(m_hCanvas, &m_rectView, kKeyboardStep, 0); }
void DrawView::canvasZoomRight() { moveView(m_hCanvas, &m_rectView, -kKeyboardStep, 0); }
void DrawView::canvasZoomUp() { moveView(m_hCanvas, &m_rectView, 0, kKeyboardStep); }
void DrawView::canvasZoomDown() { moveView(m_hCanvas, &m_rectView, 0, -kKeyboardStep); }

// ---- layer drag -----------------------------------------------------------------------------------------------

void DrawView::layerDragBegan(CCTouch* touch) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (!ZPD_Layer_IsVisible(m_hCanvas, active)) {
        showMessage("The curent Layer is hidden", "Please set the layer visible!");
        return;
    }
    readViewRect();
    m_bMovingLayer = true;
    // Kept unflipped, with y growing upwards, because the conversion for the hit test and
    // layerDragMoved both start from it in that form.
    m_pointTouchBegan = convertTouchToNodeSpace(touch);
    if (!m_bAutoSelectLayer) {
        return;
    }
    qvpoint point = {m_pointTouchBegan.x, m_pointTouchBegan.y};
    ZPD_ConvertViewToLogical(m_hCanvas, &point);
    const int count = ZPD_Layer_GetCount(m_hCanvas);
    for (int order = 0; order < count; ++order) {
        const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, order);
        int bx = 0;
        int by = 0;
        int bw = 0;
        int bh = 0;
        // A layer whose bounds cannot be had is passed over and cannot be picked by a press.
        if (ZPD_GetBoundRect(m_hCanvas, layer, &bx, &by, &bw, &bh) != 0) {
            continue;
        }
        // The edges do not count as inside: with bx = 10 and bw = 5, x must lie strictly between
        // 10 and 15.
        const bool contains = point.x > bx && point.x < bx + bw && point.y > by && point.y < by + bh;
        if (!contains) {
            continue;
        }
        if (layer == ZPD_Layer_GetActive(m_hCanvas)) {
            break;
        }
        ZPD_Layer_SetActive(m_hCanvas, layer);
        cbLayerswitched();
    }
}

void DrawView::layerDragMoved(CCTouch* touch, bool release) {
    if (m_hCanvas == nullptr || !m_bMovingLayer) {
        return;
    }
    const CCPoint p = convertTouchToNodeSpace(touch);
    const int dx = static_cast<int>((p.x - m_pointTouchBegan.x) * m_rectView.size.width / kDisplaySize);
    // The minus sign turns the upward y of node space into the downward y of the canvas. As in
    // panMoved, the distance is taken from the press, so each preview replaces the one before.
    const int dy = -static_cast<int>((p.y - m_pointTouchBegan.y) * m_rectView.size.height / kDisplaySize);
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    ZPD_Layer_PreviewMovingOffset(m_hCanvas, active, dx, dy);
    if (!release) {
        return;
    }
    int ox = 0;
    int oy = 0;
    if (ZPD_Layer_GetOffset(m_hCanvas, active, &ox, &oy) != 0) {
        ox = 0;
        oy = 0;
    }
    // The offset set is the whole offset, not a step, so the drag is added to the recorded one: 40
    // with a drag of 15 gives 55. If none can be read, the drag counts from 0.
    ZPD_Layer_SetOffset(m_hCanvas, active, ox + dx, oy + dy);
    m_bMovingLayer = false;
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
    ZPD_WaitRefreshed2(m_hCanvas);
}
