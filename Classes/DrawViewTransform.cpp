// The canvas view's layer transforms and image filters.
//
// Transforms: in the transform mode the active layer is framed by four corner handles, four edge
// handles and a centre. A drag inside moves the frame, a drag of a handle reshapes it as a
// parallelogram, the transform bar rotates it about its centre. The library shows every change
// as a preview transform on the layer (from the frame as it was shown to the frame now);
// applying hands that transform to the library as one recorded stroke.
//
// Image filters: the filter bar and the filter-name panel show and change the last filter of
// the active layer; the view answers with the filter bar dictionary ("index" the registry index
// or -1, then per parameter its name and its value).
#include "DrawView.h"

#include <cmath>
#include <cstring>

#include "TransformGeometry.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// A press this close (view units, on both axes) to a handle grabs it.
constexpr float kHandleReach = 8;
// The name of the filter-list entry that removes the layer's filter.
constexpr const char* kNoFilterName = "Null";

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// The dictionary holds the index -1 and no parameter keys. The filter bar reads the index before
// anything else, so on -1 it drops its controls and shows "Null" as the name.
void postNoFilter() {
    CCDictionary* dictionary = CCDictionary::create();
    dictionary->setObject(CCInteger::create(-1), "index");
    post("notificationSetImageFilterBar", dictionary);
}

// Builds the keys of the filter bar dictionary: parameter 2 with the suffix "Red" gives
// "paramIndex2Red". ImageFiltersBar.cpp builds the same keys to read the values back, so both
// formats must change together.
std::string parameterKey(int i, const char* suffix) {
    char key[64];
    cc_snprintf(key, sizeof(key), "paramIndex%d%s", i, suffix);
    return key;
}

// The buffer starts zeroed, so the name is empty if the library writes nothing, and the last byte
// is forced to zero so that a name filling the buffer still ends inside it.
std::string filterNameAt(CanvasHandle canvas, int layer, int index) {
    char name[ZPD_FILTER_NAME_MAX] = {0};
    ZPD_Layer_GetFilterName(canvas, layer, index, name);
    name[ZPD_FILTER_NAME_MAX - 1] = '\0';
    return name;
}

// Both colour kinds travel as red, green and blue; the bar gets no alpha entry for either.
bool isColourKind(int kind) { return kind == VARIABLE_TYPE_RGBA || kind == VARIABLE_TYPE_RGB; }

}  // namespace

// ---- the controller ------------------------------------------------------------------------------

void DrawView::Transform_EnableShowController(bool on) {
    if (on) {
        // Must come before showing: it sets m_bShowTransformController, and
        // Transform_ShowController(true) returns at once while that flag is false.
        Transform_PointsInit();
        Transform_ShowController(true);
        m_bShowTransformController = true;
        m_fPreviewAngle = 0;
    } else {
        m_bShowTransformController = false;
        m_fPreviewAngle = 0;
        // Hiding also cancels the layer's preview transform, so a change that was not applied
        // disappears from the canvas.
        Transform_ShowController(false);
    }
    // With this flag cleared Transform_Apply does nothing until a new drag or rotation sets it
    // again.
    m_bTransformChanged = false;
    m_bTransformTouch = false;
    post("notificationSetTransformBar");
}

// Sets up three copies of the frame. The origin stays as it is until the next call and is the
// source of the transform, m_pointsTransform holds the finished drags and rotations, and the
// preview copy holds the one in progress. Without a canvas, an active layer or usable bounds the
// old points stay.
void DrawView::Transform_PointsInit() {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (active < 0) {
        return;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // An empty rectangle is refused because a flat source frame determines no affine transform.
    if (ZPD_GetBoundRect(m_hCanvas, active, &x, &y, &w, &h) != 0 || w == 0 || h == 0) {
        return;
    }
    // The corners go round the rectangle, then comes the centre; handle numbers and edge midpoints
    // rely on that order. The halves are integer divisions: x 10, y 20, w 5, h 4 puts the centre
    // at (12, 22).
    const CCPoint frame[kTransformFramePoints] = {CCPoint(x, y), CCPoint(x, y + h), CCPoint(x + w, y + h),
                                                  CCPoint(x + w, y), CCPoint(x + w / 2, y + h / 2)};
    for (int i = 0; i < kTransformFramePoints; ++i) {
        m_pointsTransform[i] = frame[i];
        m_pointsTransformOrigin[i] = frame[i];
        m_pointsTransformPreview[i] = frame[i];
    }
    m_bTransformPreview = false;
    m_nSelectedControlPoint = kTransformNoHandle;
    m_bShowTransformController = true;
    m_fPreviewAngle = 0;
}

// Hands the handles and the layer's preview transform to the library from the current point
// arrays. The other methods change the points first and call this last; switching it on has no
// effect while the controller flag is off.
void DrawView::Transform_ShowController(bool on) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (!on) {
        ZPD_SetTransformContorllerPoints(m_hCanvas, false, nullptr, nullptr, -1);
        m_bShowTransformController = false;
        m_fPreviewAngle = 0;
        if (active >= 0) {
            ZPD_Layer_CancelPreviewTransform(m_hCanvas, active);
        }
        return;
    }
    if (!m_bShowTransformController) {
        return;
    }
    // A drag or an unapplied rotation lives in the preview points only; otherwise the finished
    // frame is shown.
    const CCPoint* shown = m_bTransformPreview ? m_pointsTransformPreview : m_pointsTransform;
    qvpoint corners[4];
    for (int i = 0; i < 4; ++i) {
        // Only the handles are converted to view coordinates. The transform below is computed from
        // the unconverted canvas points, because it acts on the layer.
        const CCPoint p = ConvertCanvasToPel2d(shown[i]);
        corners[i] = qvpoint{p.x, p.y};
    }
    const CCPoint c = ConvertCanvasToPel2d(shown[kTransformFrameCentre]);
    qvpoint centre = {c.x, c.y};
    ZPD_SetTransformContorllerPoints(m_hCanvas, true, corners, &centre, m_nSelectedControlPoint);
    CCAffineTransform t;
    // Computed from the origin at each call, not from the previous preview, so it describes the
    // whole change since Transform_PointsInit and rounding does not build up over a drag.
    GetTransformPoints3(m_pointsTransformOrigin, shown, &t);
    if (active >= 0) {
        ZPD_Layer_PreviewMovingTransform(m_hCanvas, active, t.a, t.b, t.c, t.d, t.tx, t.ty);
    }
}

// Corner k has the number 2k and the middle of the edge to the next corner 2k + 1, so the edge
// from corner 3 back to corner 0 is 7. Handles are tried in that order and the first in reach
// wins, which matters when a small frame crowds them. The centre is not tried: a press there gives
// kTransformNoHandle.
int DrawView::Transform_WhichControlPointSelected(CCPoint p) {
    CCPoint view[4];
    for (int i = 0; i < 4; ++i) {
        // Compared in view coordinates, so the reach on the screen stays the same at any zoom.
        view[i] = ConvertCanvasToPel2d(m_pointsTransform[i]);
    }
    auto near = [&p](const CCPoint& q) {
        return std::fabs(p.x - q.x) < kHandleReach && std::fabs(p.y - q.y) < kHandleReach;
    };
    for (int k = 0; k < 4; ++k) {
        if (near(view[k])) {
            return 2 * k;
        }
        const CCPoint& next = view[(k + 1) % 4];
        if (near(CCPoint((view[k].x + next.x) / 2, (view[k].y + next.y) / 2))) {
            return 2 * k + 1;
        }
    }
    return kTransformNoHandle;
}

// ---- handles -----------------------------------------------------------------------------------------

void DrawView::transformBegan(CCTouch* touch) {
    // Cleared before the checks, so that after an early return transformMoved ignores the rest of
    // this touch.
    m_bTransformTouch = false;
    if (m_hCanvas == nullptr) {
        return;
    }
    if (!ZPD_Layer_IsVisible(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas))) {
        showMessage("The curent Layer is hidden", "Please set the layer visible!");
        return;
    }
    readViewRect();
    // A pending rotation exists only in the preview points, while the drag starts from
    // m_pointsTransform. It is written there first, or the drag would drop it.
    if (IsPendingTransformAngle(m_fPreviewAngle)) {
        Transform_Rotate(m_fPreviewAngle, true);
    }
    // Set after the rotation above, because Transform_Rotate turns the preview off when it
    // applies. The preview points are then reset to the finished frame so that no earlier drag
    // shows through.
    m_bTransformPreview = true;
    for (int i = 0; i < kTransformFramePoints; ++i) {
        m_pointsTransformPreview[i] = m_pointsTransform[i];
    }
    const CCPoint p = convertTouchToNodeSpace(touch);
    // Tests against m_pointsTransform, so it has to follow the pending rotation or the handles
    // would be looked for at their old places.
    m_nSelectedControlPoint = Transform_WhichControlPointSelected(p);
    m_pointTouchBegan = p;
    m_bTransformTouch = true;
}

// Each move recomputes the frame from m_pointsTransform and the whole distance since the touch
// began, and the result goes to the preview points. Only a release writes m_pointsTransform, so
// moves do not add up on one another.
void DrawView::transformMoved(CCTouch* touch, bool release) {
    if (m_hCanvas == nullptr || !m_bTransformTouch) {
        return;
    }
    const CCPoint p = convertTouchToNodeSpace(touch);
    // Scales view distance to canvas distance: if m_rectView is twice kDisplaySize wide, a move of
    // 10 gives 20. The vertical sign is turned because the two y axes run in opposite directions.
    const float dx = (p.x - m_pointTouchBegan.x) * m_rectView.size.width / kDisplaySize;
    const float dy = -(p.y - m_pointTouchBegan.y) * m_rectView.size.height / kDisplaySize;
    if (release) {
        m_bTransformPreview = false;
    }
    CCPoint frame[kTransformFramePoints];
    DragTransformFrame(m_pointsTransform, m_nSelectedControlPoint, dx, dy, frame);
    if (!release) {
        for (int i = 0; i < kTransformFramePoints; ++i) {
            m_pointsTransformPreview[i] = frame[i];
        }
        // A handle drag counts as a change while it is under way; moving the whole frame counts
        // from the release on.
        if (m_nSelectedControlPoint != kTransformNoHandle) {
            m_bTransformChanged = true;
        }
    } else {
        // A frame squashed flat would lose the layer's pixels: the frame stays as it was.
        if (!IsTransformFrameCollapsed(m_pointsTransformOrigin, frame)) {
            for (int i = 0; i < kTransformFramePoints; ++i) {
                m_pointsTransform[i] = frame[i];
            }
            m_bTransformChanged = true;
        }
        m_nSelectedControlPoint = kTransformNoHandle;
        m_bTransformTouch = false;
    }
    // Also needed after a refused frame: the preview is off by now, so the layer returns from the
    // last dragged shape to the kept one.
    Transform_ShowController(true);
}

// ---- rotation and applying ------------------------------------------------------------------------------

void DrawView::Transform_Rotate(float degrees, bool apply) {
    if (!m_bShowTransformController) {
        return;
    }
    // NaN or infinity would spread into the points of the frame, so such an angle counts as no
    // rotation.
    if (!std::isfinite(degrees)) {
        degrees = 0;
    }
    CCPoint frame[kTransformFramePoints];
    // Turns the finished frame, not the last preview, so the angle is absolute: a preview of 10
    // followed by one of 30 shows 30 degrees, not 40.
    RotateTransformFrame(m_pointsTransform, degrees, frame);
    CCPoint* target = apply ? m_pointsTransform : m_pointsTransformPreview;
    for (int i = 0; i < kTransformFramePoints; ++i) {
        target[i] = frame[i];
    }
    m_bTransformPreview = !apply;
    if (apply) {
        // The angle is now part of m_pointsTransform. Left standing, it would be applied a second
        // time by transformBegan or Transform_Apply.
        m_fPreviewAngle = 0;
        post("notificationSetTransformBar");
    } else {
        m_fPreviewAngle = degrees;
    }
    Transform_ShowController(true);
    if (IsPendingTransformAngle(m_fPreviewAngle)) {
        m_bTransformChanged = true;
    }
}

// Turns the drags and rotations since Transform_PointsInit into a single library call. It does
// nothing when nothing was changed.
void DrawView::Transform_Apply() {
    if (m_hCanvas == nullptr || !m_bTransformChanged) {
        return;
    }
    // The transform is taken from m_pointsTransform, so a rotation that is still only previewed
    // must be written there first.
    if (IsPendingTransformAngle(m_fPreviewAngle)) {
        Transform_Rotate(m_fPreviewAngle, true);
    }
    if (IsTransformFrameCollapsed(m_pointsTransformOrigin, m_pointsTransform)) {
        // refused: the layer keeps its pixels
        return;
    }
    CCAffineTransform t;
    GetTransformPoints3(m_pointsTransformOrigin, m_pointsTransform, &t);
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    ZPD_Layer_ApplyTransform(m_hCanvas, active, t.a, t.b, t.c, t.d, t.tx, t.ty);
    refreshLayerCache();
    // The table counts its rows from the other end of the layer order: with 5 layers, order 4 is
    // row 0 and order 0 is row 4.
    post("notificationTableViewReloadCell", CCInteger::create(m_nLayerCount - 1 - m_nActiveLayerOrder));
}

void DrawView::applyTransform(bool apply) {
    // Applying comes first, because switching the controller off clears the changed flag and
    // cancels the preview. A refused frame still ends the transform mode's controller.
    if (apply) {
        Transform_Apply();
    }
    Transform_EnableShowController(false);
    runModeSetUp(m_eState);
}

// ---- image filters ------------------------------------------------------------------------------------

void DrawView::refreshImageFiltersBar() {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (active < 0) {
        return;
    }
    const int count = ZPD_Layer_GetImageFiltersCount(m_hCanvas, active);
    if (count > 0) {
        // Filters are counted from 0, so the last of 3 has index 2. This index is the one
        // layerSetFilterParam writes to afterwards.
        m_nCurrentFilterIndex = count - 1;
        layerGetFilterParam(filterNameAt(m_hCanvas, active, count - 1), count - 1);
    } else {
        m_nCurrentFilterIndex = -1;
        postNoFilter();
    }
}

// Selects the filter of that name if the layer has it, otherwise replaces the layer's last filter
// with a new one, then sends its parameters to the bar.
void DrawView::layerChangeFilter(std::string name) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (active < 0) {
        return;
    }
    const int count = ZPD_Layer_GetImageFiltersCount(m_hCanvas, active);
    // Already points at the last filter, or is -1 without one, so the return for an unknown name
    // leaves a matching index.
    m_nCurrentFilterIndex = count - 1;
    if (name == kNoFilterName) {
        if (count > 0) {
            ZPD_Layer_RemoveImageFilter(m_hCanvas, active, count - 1);
            ZPD_StartRefreshingActiveLayer(m_hCanvas);
            m_nCurrentFilterIndex = -1;
            postNoFilter();
        }
        return;
    }
    int registryIndex = -1;
    if (ZPD_GetAlgorithmFromName(name.c_str(), &registryIndex) < 0) {
        // not a filter of the library's: the layer keeps the filter it has
        return;
    }
    bool found = false;
    // A filter the layer already has is only selected: its values are kept and nothing is added or
    // redrawn.
    for (int i = 0; i < count && !found; ++i) {
        if (filterNameAt(m_hCanvas, active, i) == name) {
            m_nCurrentFilterIndex = i;
            found = true;
        }
    }
    if (!found) {
        if (count > 0) {
            ZPD_Layer_RemoveImageFilter(m_hCanvas, active, count - 1);
        }
        ZPD_Layer_AddImageFilter(m_hCanvas, active, name.c_str());
        // Read back from the library after the exchange: with 2 filters, removing leaves 1, adding
        // makes 2, and the index is 1.
        m_nCurrentFilterIndex = ZPD_Layer_GetImageFiltersCount(m_hCanvas, active) - 1;
        ZPD_StartRefreshingActiveLayer(m_hCanvas);
    }
    layerGetFilterParam(name, m_nCurrentFilterIndex);
}

// Two indices are in play: registryIndex describes the kind of filter (parameter count, names,
// types), filterIndex picks the layer's own filter, whose values are read.
void DrawView::layerGetFilterParam(std::string name, int filterIndex) {
    if (m_hCanvas == nullptr) {
        return;
    }
    int registryIndex = -1;
    if (ZPD_GetAlgorithmFromName(name.c_str(), &registryIndex) < 0 || filterIndex < 0) {
        postNoFilter();
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    CCDictionary* dictionary = CCDictionary::create();
    dictionary->setObject(CCInteger::create(registryIndex), "index");
    const int count = ZPD_GetParamCount(registryIndex);
    for (int i = 0; i < count; ++i) {
        UNI_VARIABLE info = ZPD_GetParamInfo(registryIndex, i);
        info.szName[sizeof(info.szName) - 1] = '\0';
        const VARIABLE_VALUE value = ZPD_Layer_GetFilterParam(m_hCanvas, active, filterIndex, i);
        dictionary->setObject(CCString::create(info.szName), parameterKey(i, "Name"));
        // A parameter of another kind sends its name only, and the bar makes no control for it.
        if (info.nType == VARIABLE_TYPE_FLOAT) {
            dictionary->setObject(CCFloat::create(value.fValue), parameterKey(i, ""));
        } else if (isColourKind(info.nType)) {
            // Red is the lowest byte, then green, then blue: 0x402010 gives red 16, green 32, blue
            // 64. The shift binds tighter than the mask, so the byte is moved down before it is
            // cut out.
            dictionary->setObject(CCInteger::create(static_cast<int>(value.uValue & 0xff)), parameterKey(i, "Red"));
            dictionary->setObject(CCInteger::create(static_cast<int>(value.uValue >> 8 & 0xff)),
                                  parameterKey(i, "Green"));
            dictionary->setObject(CCInteger::create(static_cast<int>(value.uValue >> 16 & 0xff)),
                                  parameterKey(i, "Blue"));
        }
    }
    post("notificationSetImageFilterBar", dictionary);
}

// Writes to the filter last chosen by refreshImageFiltersBar or layerChangeFilter; with index -1
// the call is ignored. The filter bar passes commit as false while a slider moves and true on its
// release or for a picked colour.
void DrawView::layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit) {
    if (m_hCanvas == nullptr || m_nCurrentFilterIndex < 0) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    ZPD_Layer_SetFilterParam(m_hCanvas, active, m_nCurrentFilterIndex, param, value, commit);
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
}
