// The zoom bar: the property bar of the canvas zoom mode. The zoom as a percentage, zoom-out and
// zoom-in buttons that step through fixed levels, and a slider for any level from 20 to 800
// percent. Every change is announced with "notificationZoomValue" (a CCInteger percentage), which
// the workspace routes to the canvas view.
#ifndef PELORIN_CLASSES_ZOOMBAR_H
#define PELORIN_CLASSES_ZOOMBAR_H

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CIBar.h"
#include "label_nodes/CCLabelTTF.h"

class ZoomBar : public CIBar {
public:
    /// The zoom levels the buttons step through, in percent.
    static const int s_ratioStandard[9];
    static constexpr float kMinimumRatio = 0.2f;
    static constexpr float kMaximumRatio = 8.0f;
    static constexpr int kTouchPriority = -10;
    static constexpr float kLabelFontSize = 14;

    ZoomBar();
    virtual ~ZoomBar();
    static ZoomBar* create();
    bool init() override { return true; }

    void setContentSize(const pel2d::CCSize& size) override;

    /// Back to 100 % (observer of "notificationSetZoomBar"); the reset is posted too.
    void setUIValue(pel2d::CCObject* object = nullptr);
    /// The slider's value, 1.0 = 100 %.
    float getZoomRatio();
    /// Sets the slider (clamped to 0.2-8.0), which posts the zoom.
    void setZoomRatio(float ratio);

    void onZoomOut(pel2d::CCObject* sender, unsigned int event);
    void onZoomIn(pel2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(pel2d::CCObject* sender, unsigned int event);

    /// The zoom of a slider value: v x 100 in single precision, truncated.
    static int zoomOfRatio(float ratio);
    /// The next level below (above) the zoom; the lowest (highest) level when there is none.
    static int levelBelow(int zoom);
    static int levelAbove(int zoom);

    int getZoom() const { return m_nZoom; }
    pel2d::CCLabelTTF* getLabel() const { return m_pLabel; }
    pel2d::extension::CCControlSlider* getSlider() const { return m_pSlider; }
    pel2d::extension::CCControlButton* getZoomInButton() const { return m_pZoomIn; }
    pel2d::extension::CCControlButton* getZoomOutButton() const { return m_pZoomOut; }
    pel2d::CCSprite* getSeparator() const { return m_pSeparator; }

private:
    void initUI(float width, float height);
    /// Sets the slider to the level, then shows and posts the level once more.
    void stepTo(int zoom);
    void showAndPost();

    pel2d::extension::CCControlButton* m_pZoomIn = nullptr;
    pel2d::extension::CCControlButton* m_pZoomOut = nullptr;
    pel2d::CCLabelTTF* m_pLabel = nullptr;
    int m_nZoom = 100;
    pel2d::extension::CCControlSlider* m_pSlider = nullptr;
    pel2d::CCSprite* m_pToolSprite = nullptr;
    pel2d::CCSprite* m_pSeparator = nullptr;
};

#endif  // PELORIN_CLASSES_ZOOMBAR_H
