// The canvas view's text layers: placing new text with a caret, selecting and dragging text layers
// in the text mode, the operations through which the text bar and the text panels read and write
// the active text layer's text, font and layout record, and the notifications that send a text
// layer's values back to those controls.
//
// A text layer's look is one DRAWING_TEXT_FORMAT, read and written whole. Its Bezier path points
// are canvas coordinates (y down); the controls show them as view positions (y up from the bottom
// of the view).
#include "DrawView.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "MainView.h"
#include "SaidLine.h"
#include "TextPathMapping.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// The library's layer type of a text layer.
constexpr int kTextLayerType = 1;
// The layer argument that names the active layer.
constexpr int kActiveLayer = -1;
// The format controls start new text with: colours as (red, green, blue).
constexpr int kNewTextFontColour[3] = {96, 128, 32};
constexpr int kNewTextEdgeColour[3] = {32, 128, 96};
constexpr int kNewTextAlignment = 0;
constexpr float kNewTextSpacing = 1.0f;
constexpr int kNewTextStyle = 0;

void post(const char* name, CCObject* object) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

CCSize visibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// Index 0 is the lowest byte and holds red. For 0x00208060 the indexes 0, 1 and 2 give 96, 128 and
// 32.
int colourByte(uint32_t colour, int index) { return static_cast<int>((colour >> (8 * index)) & 0xFFu); }

// The four path points of a format, by index.
float* pathX(DRAWING_TEXT_FORMAT& f, int i) {
    // The record keeps its points in separately named fields, and this table of addresses lets
    // loops reach them by number. The index must be 0 to 3, and the pointer is good only as long
    // as the record passed in.
    float* xs[4] = {&f.BPx0, &f.BPx1, &f.BPx2, &f.BPx3};
    return xs[i];
}
float* pathY(DRAWING_TEXT_FORMAT& f, int i) {
    float* ys[4] = {&f.BPy0, &f.BPy1, &f.BPy2, &f.BPy3};
    return ys[i];
}

// All four points move by the same offset, so the curve keeps its shape.
void movePath(DRAWING_TEXT_FORMAT& f, float dx, float dy) {
    for (int i = 0; i < 4; ++i) {
        *pathX(f, i) += dx;
        *pathY(f, i) += dy;
    }
}

// Receivers find the values by these key strings, so a key, "aglinment" included, can only be
// changed together with the code that reads it.
CCDictionary* generalFormat(const int font[3], const int edge[3], int alignment, float spacing, int style) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCInteger::create(font[0]), "fontRed");
    dict->setObject(CCInteger::create(font[1]), "fontGreen");
    dict->setObject(CCInteger::create(font[2]), "fontBlue");
    dict->setObject(CCInteger::create(edge[0]), "edgeRed");
    dict->setObject(CCInteger::create(edge[1]), "edgeGreen");
    dict->setObject(CCInteger::create(edge[2]), "edgeBlue");
    dict->setObject(CCInteger::create(alignment), "aglinment");
    dict->setObject(CCFloat::create(spacing), "spacing");
    dict->setObject(CCInteger::create(style), "textStyleIndex");
    return dict;
}

}  // namespace

// ---- operations of the text controls ------------------------------------------------------------

int DrawView::textLayerId(int layer) {
    // Doubles as the test for a text layer: the result is -1 without a canvas or for another type,
    // and callers treat a negative id as nothing to do.
    if (m_hCanvas == nullptr) {
        return -1;
    }
    const int id = layer == kActiveLayer ? ZPD_Layer_GetActive(m_hCanvas) : layer;
    return ZPD_Layer_GetType(m_hCanvas, id) == kTextLayerType ? id : -1;
}

void DrawView::setLayerText(CCString* text) {
    if (m_hCanvas == nullptr || text == nullptr) {
        return;
    }
    MainView* main = mainView();
    // Without a caret the text replaces that of the active layer. With one, the rest of the method
    // creates a layer for it.
    if (!caretShown()) {
        if (ZPD_LayerText_SetText(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), text->getCString()) >= 0) {
            ZPD_StartRefreshingActiveLayer(m_hCanvas);
        }
        return;
    }
    // New text at the caret: a text layer above the active one whose path starts there.
    const CCPoint caret = main->getFocusSprite()->getPosition();
    // The caret position was copied before this call takes the caret away. main cannot be null
    // here, because caretShown() is true only with a main view.
    main->removeFocusOnCanvas();
    cancelSeletion();
    // addLayer2() returns nothing, so success is judged by comparing the active layer before and
    // after it and by checking that the new one is a text layer.
    const int before = ZPD_Layer_GetActive(m_hCanvas);
    addLayer2();
    const int layer = ZPD_Layer_GetActive(m_hCanvas);
    if (layer == before || textLayerId(layer) < 0) {
        // no new text layer: the text must not land in (and move) a layer that was there
        said_line::sayLine("Pelorin: no text layer could be added for the new text\n");
        return;
    }

    const TextPathMapping mapping = readTextPathMapping();
    const int X = mapping.canvasX(caret.x);
    const int Y = mapping.canvasY(caret.y);

    DRAWING_TEXT_FORMAT format = ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, layer);
    // The offset is cut to whole units, and the start point is then set exactly. With X 300 and
    // BPx0 100.5 the offset is 199: the other points move by 199, while point 0 lands on 300
    // instead of 299.5.
    const int dx = static_cast<int>(X - format.BPx0);
    const int dy = static_cast<int>(Y - format.BPy0);
    movePath(format, static_cast<float>(dx), static_cast<float>(dy));
    format.BPx0 = static_cast<float>(X);
    format.BPy0 = static_cast<float>(Y);
    ZPD_LayerText_SetDrawingTextFormat(m_hCanvas, layer, &format, true);
    ZPD_LayerText_SetText(m_hCanvas, layer, text->getCString());
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
    // The bar and panels still show the values from before, so they are filled from the new layer.
    getAndSetTextUIInfo(layer);
}

void DrawView::setLayerTextFont(CCObject* dictionary) {
    auto* dict = dynamic_cast<CCDictionary*>(dictionary);
    if (m_hCanvas == nullptr || dict == nullptr) {
        return;
    }
    // A missing key and a value of another class both give null here, and the font then stays
    // unchanged. The size must be a CCFloat; a CCInteger is not accepted.
    auto* name = dynamic_cast<CCString*>(dict->objectForKey("fontName"));
    auto* size = dynamic_cast<CCFloat*>(dict->objectForKey("fontSize"));
    if (name == nullptr || size == nullptr) {
        return;
    }
    // The size loses its fraction: 24.9 is passed on as 24.
    if (ZPD_LayerText_SetFont(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), name->getCString(),
                              static_cast<int>(size->getValue()), 0) >= 0) {
        ZPD_StartRefreshingActiveLayer(m_hCanvas);
    }
}

// Passing commit as false suits steps of a change still in progress, as textMoved() does with the
// library call; true enters the change in the history.
void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) {
    if (m_hCanvas == nullptr || format == nullptr) {
        return;
    }
    if (ZPD_LayerText_SetDrawingTextFormat(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), format, commit) >= 0) {
        ZPD_StartRefreshingActiveLayer(m_hCanvas);
    }
}

DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int layer) {
    const int id = textLayerId(layer);
    if (id < 0) {
        // another kind of layer: a defined record, which the library refuses for that layer
        return DRAWING_TEXT_FORMAT{};
    }
    return ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, id);
}

void DrawView::setLayerTextShowBezier(bool show) {
    const int id = textLayerId(kActiveLayer);
    if (id < 0) {
        return;
    }
    ZPD_LayerText_SetShowBezier(m_hCanvas, id, show);
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
}

// The caret goes first, then the controls are filled again from the active text layer, so what
// they show comes from the layer and not from what was left in the edit box.
void DrawView::editBoxLostFocus() {
    MainView* main = mainView();
    if (main != nullptr && main->hasFocusOnCanvas()) {
        main->removeFocusOnCanvas();
    }
    if (textLayerId(kActiveLayer) >= 0) {
        getAndSetTextUIInfo(kActiveLayer);
    }
}

// ---- the controls told about a layer ------------------------------------------------------------

void DrawView::getAndSetTextUIInfo(int layer) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int id = layer == kActiveLayer ? ZPD_Layer_GetActive(m_hCanvas) : layer;

    // The text is fetched in two calls: the first, without a buffer, yields the length, and the
    // second fills a buffer of that size.
    const int length = ZPD_LayerText_GetText(m_hCanvas, id, nullptr, 0);
    // The extra byte keeps the buffer from being empty and is left out of the string below. A
    // length of 5 gives 6 bytes; a zero or negative length gives 1 byte and an empty string.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    ZPD_LayerText_GetText(m_hCanvas, id, buffer.data(), length > 0 ? length : 0);
    post("notificationSetTextBarEditbox", CCString::create(std::string(buffer.data(), buffer.size() - 1)));

    const DRAWING_TEXT_FORMAT f = ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, id);
    // Colours travel to the controls as separate red, green and blue numbers, while the record
    // packs them into one value.
    const int font[3] = {colourByte(f.FontColor, 0), colourByte(f.FontColor, 1), colourByte(f.FontColor, 2)};
    const int edge[3] = {colourByte(f.EdgeColor, 0), colourByte(f.EdgeColor, 1), colourByte(f.EdgeColor, 2)};
    post("notificationSetTextBarGeneralDrawingFormat", generalFormat(font, edge, f.Align, f.Spacing, f.TextStyleIndex));

    CCDictionary* advanced = CCDictionary::create();
    advanced->setObject(CCFloat::create(f.EScale), "edgeScale");
    advanced->setObject(CCFloat::create(f.EWidth), "edgeLineWidth");
    advanced->setObject(CCBool::create(f.bEdge != 0), "edgeEnabled");
    advanced->setObject(CCBool::create(f.bEFilled != 0), "edgeFilled");
    advanced->setObject(CCInteger::create(f.TxtMode), "textMode");
    advanced->setObject(CCFloat::create(f.LineS), "lineSpacing");
    advanced->setObject(CCInteger::create(f.LineW), "lineWidth");
    post("notificationSetEdgePanelAdvanceDrawingFormat", advanced);

    // The path points are sent by a method of their own because textEnded() needs to refresh just
    // those after a drag. The id is already resolved, so both parts describe the same layer.
    getAndSetTextBPathUI(id);
}

void DrawView::getAndSetTextBPathUI(int layer) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int id = layer == kActiveLayer ? ZPD_Layer_GetActive(m_hCanvas) : layer;
    DRAWING_TEXT_FORMAT f = ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, id);
    const TextPathMapping mapping = readTextPathMapping();
    // Without a usable mapping no view positions can be computed, so nothing is posted and the
    // path controls keep their points.
    if (!mapping.valid()) {
        return;
    }
    CCDictionary* points = CCDictionary::create();
    for (int i = 0; i < 4; ++i) {
        // The keys run from pointBezierPath_0_x to pointBezierPath_3_y.
        const std::string key = "pointBezierPath_" + std::to_string(i);
        points->setObject(CCFloat::create(static_cast<float>(mapping.viewX(*pathX(f, i)))), key + "_x");
        points->setObject(CCFloat::create(static_cast<float>(mapping.viewY(*pathY(f, i)))), key + "_y");
    }
    post("notificationSetPointBezierPathPanel", points);
}

// Covers both cases: the values of an active text layer, or the starting values when the active
// layer is of another kind.
void DrawView::fillTextControls() {
    if (textLayerId(kActiveLayer) >= 0) {
        getAndSetTextUIInfo(kActiveLayer);
    } else {
        setTextBarInitialDrawingFormat();
    }
}

void DrawView::refreshTextControls() {
    // While a caret is shown the edit box belongs to text not yet placed, and filling the controls
    // would overwrite it.
    if (m_hCanvas == nullptr || m_eState != kPelorStateText || caretShown()) {
        return;
    }
    // The controls are filled before the quiet time ends, so these updates still fall within it.
    fillTextControls();
    if (MainView* main = mainView()) {
        main->endTextControlsQuietTime();
    }
}

// Resets the edit box and the general format only; the edge panel and the path points are not sent
// anything.
void DrawView::setTextBarInitialDrawingFormat() {
    post("notificationSetTextBarEditbox", CCString::create(""));
    post("notificationSetTextBarGeneralDrawingFormat",
         generalFormat(kNewTextFontColour, kNewTextEdgeColour, kNewTextAlignment, kNewTextSpacing, kNewTextStyle));
}

// ---- text input on the canvas ---------------------------------------------------------------------

void DrawView::textBegan(CCTouch* touch) {
    if (m_hCanvas == nullptr) {
        return;
    }
    m_pointCurrent = flippedTouchPoint(touch);
    // Both points start out equal, so the first textMoved() measures its step from where the
    // finger came down.
    m_pointLast = m_pointCurrent;
    readViewRect();
    int X = 0;
    int Y = 0;
    mapStrokePoint(m_pointCurrent, &X, &Y);

    MainView* main = mainView();
    // The touch is needed in two systems: X and Y are canvas coordinates for the hit test, while
    // the caret is placed in this view's own coordinates.
    const CCPoint caret = convertTouchToNodeSpace(touch);
    // The search runs from the top layer down, so where text layers overlap the uppermost one is
    // chosen.
    for (int order = ZPD_Layer_GetCount(m_hCanvas) - 1; order >= 0; --order) {
        const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, order);
        if (ZPD_Layer_GetType(m_hCanvas, layer) != kTextLayerType) {
            continue;
        }
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        ZPD_GetBoundRect(m_hCanvas, layer, &left, &top, &width, &height);
        // The edges do not count: with left 10 and width 20, X hits from 11 to 29. A layer with an
        // empty rectangle cannot be hit.
        if (X > left && X < left + width && Y > top && Y < top + height) {
            // the layer is selected: the text bar gets the keyboard, no caret stays
            if (main != nullptr) {
                main->addFocusOnCanvas(caret);
                main->removeFocusOnCanvas();
            }
            if (layer != ZPD_Layer_GetActive(m_hCanvas)) {
                ZPD_Layer_SetActive(m_hCanvas, layer);
                cbLayerswitched();
            }
            return;
        }
    }
    // No text layer lies under the touch, so a caret marks the place where setLayerText() will
    // later start a new one.
    if (main != nullptr) {
        main->addFocusOnCanvas(caret);
    }
    setTextBarInitialDrawingFormat();
}

// Drags the active text layer by the step since the last event. With a caret shown there is
// nothing to drag, since the text has no layer yet.
void DrawView::textMoved(CCTouch* touch) {
    if (m_hCanvas == nullptr || caretShown()) {
        return;
    }
    m_pointCurrent = flippedTouchPoint(touch);
    // Turns a step on the display into canvas units. If the visible canvas part is half of
    // kDisplaySize wide, a drag of 10 moves the text by 5, so it stays under the finger when
    // zoomed in.
    const float dx = (m_pointCurrent.x - m_pointLast.x) * m_rectView.size.width / kDisplaySize;
    const float dy = (m_pointCurrent.y - m_pointLast.y) * m_rectView.size.height / kDisplaySize;
    readViewRect();
    const int layer = textLayerId(kActiveLayer);
    if (layer >= 0) {
        DRAWING_TEXT_FORMAT format = ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, layer);
        movePath(format, dx, dy);
        // Each step starts from the record the last one stored, so the steps add up. They are
        // written uncommitted; textEnded() commits the final position.
        if (ZPD_LayerText_SetDrawingTextFormat(m_hCanvas, layer, &format, false) >= 0) {
            ZPD_StartRefreshingActiveLayer(m_hCanvas);
        }
    }
    // Advances even when no text layer was moved, so the next step holds only the newest movement.
    m_pointLast = m_pointCurrent;
}

void DrawView::textEnded(CCTouch*) {
    if (m_hCanvas == nullptr || caretShown()) {
        return;
    }
    const int layer = textLayerId(kActiveLayer);
    if (layer < 0) {
        return;
    }
    // the drag enters the history as one change
    DRAWING_TEXT_FORMAT format = ZPD_LayerText_GetDrawingTextFormat(m_hCanvas, layer);
    ZPD_LayerText_SetDrawingTextFormat(m_hCanvas, layer, &format, true);
    // The path controls are not updated during the drag, so they get the final points here.
    getAndSetTextBPathUI(layer);
}

// Made anew for each use because it depends on the part of the canvas now in view and on the
// window size. A mapping kept across a zoom or scroll would give wrong positions.
TextPathMapping DrawView::readTextPathMapping() {
    const ZP_RECT view = readViewRect();
    const CCSize visible = visibleSize();
    return TextPathMapping(view.x, view.y, view.width, view.height, visible.width, visible.height);
}

// A true result also guarantees that the main view exists, which setLayerText() relies on. Without
// a main view the answer is no caret.
bool DrawView::caretShown() {
    MainView* main = mainView();
    return main != nullptr && main->hasFocusOnCanvas();
}
