// The brush preview: a small layer that paints a sample stroke of a brush on its own scratch
// canvas, so that the user can judge a brush before choosing it. The canvas is a temporary
// document in the library's private temporary folder with a 1024 x 1024 display; showBrush clears
// it and draws a black sine-shaped stroke across it, one step every 0.05 s. The document is
// closed and deleted when the preview goes (or when a new size opens a new one).
#ifndef PELORIN_CLASSES_SHOWBRUSHVIEW_H
#define PELORIN_CLASSES_SHOWBRUSHVIEW_H

#include <string>

#include "CanvasDisplaySource.h"
#include "kestrum/kestrum.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class ShowBrushView : public pel2d::CCLayer {
public:
    static constexpr int kDisplaySize = 1024;
    static constexpr int kScale = 2;
    /// Seconds between two steps of the stroke, and the view units a step advances.
    static constexpr float kStepInterval = 0.05f;
    static constexpr int kStepWidth = 20;
    static constexpr float kPressure = 0.5f;
    /// The interval given with the first point of a stroke.
    static constexpr float kFirstInterval = 5.1f;
    static constexpr const char* kDefaultBrush = "brush_1.bru";

    ShowBrushView();
    virtual ~ShowBrushView();
    static ShowBrushView* create();
    bool init() override;

    /// Sets the size and opens the preview canvas (closing one a previous size opened).
    void setContentSize(const pel2d::CCSize& size) override;
    /// Opens the preview canvas; false (nothing open) when it cannot be opened.
    bool initData();
    /// Ends a running stroke, destroys the brush, closes the canvas and deletes its document.
    void releaseData();
    /// Starts the sample stroke of the named brush (without ".bru").
    void showBrush(const char* name);
    /// One step of the stroke, scheduled.
    void drawTest(float dt);
    void draw() override;
    /// While running, the preview canvas is a display source of the director.
    void onEnter() override;
    void onExit() override;
    static int NotifyRefreshCallback1(int code, int value);

    /// The canvas point of step t for a visible size (W, H), a view of (cw, ch) and the preview
    /// canvas's view rectangle.
    static void strokePoint(int t, float W, float H, float cw, float ch, const int rect[4], int* X, int* Y);

    CanvasHandle getCanvas() const { return m_hCanvas; }
    void* getBrush() const { return m_pBrush; }
    bool isStrokeRunning() const { return m_bStrokeOpen; }
    int getStep() const { return m_nStep; }
    const std::string& getDocumentPath() const { return m_strDocument; }

private:
    void sendPoint(float interval);
    void endStroke();

    CanvasHandle m_hCanvas = nullptr;
    void* m_pBrush = nullptr;
    int m_nStep = 0;
    int m_nScale = kScale;
    bool m_bStrokeOpen = false;
    bool m_bScheduled = false;
    std::string m_strDocument;
    // what the frame shows of the preview canvas, asked before a frame is left undrawn
    CanvasDisplaySource m_displaySource{this, [this] { return m_hCanvas; }};
};

#endif  // PELORIN_CLASSES_SHOWBRUSHVIEW_H
