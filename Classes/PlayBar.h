// The replay bar: the property bar shown during a replay. Speed down, again, play or pause and
// speed up on the left, the speed ("X32") and the progress bar in the middle, edit and exit on
// the right. It talks to the replay view only through engine notifications: it posts the speed,
// again, play or pause, edit and exit, and follows the replay's progress and play/pause state.
// After an edit it tells the painter that painting goes on from the replay ("Edit the playing
// Layer!"); an edit the workspace holds while it asks about unsaved changes is told when made.
#ifndef PELORIN_CLASSES_PLAYBAR_H
#define PELORIN_CLASSES_PLAYBAR_H

#include "CCControlButton.h"
#include "CIBar.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCProgressTimer.h"

/// What the bar posts with "notificationPlayEdit". An observer that does not edit at once (it asks
/// about the drawing's unsaved changes first) holds the request, and the bar leaves the notice
/// to the edit made later.
class PlayEditRequest : public pel2d::CCObject {
public:
    static PlayEditRequest* create();
    void hold() { m_bHeld = true; }
    bool isHeld() const { return m_bHeld; }

private:
    bool m_bHeld = false;
};

class PlayBar : public CIBar {
public:
    static constexpr int kTouchPriority = -10;
    static constexpr int kMaxSpeed = 32;
    static constexpr int kMinSpeed = 1;
    /// The gaps between the groups never shrink below this; the track does instead.
    static constexpr float kMinGap = 30;
    /// The speed label's font size, and the size its width is measured at.
    static constexpr float kLabelFontSize = 15;
    static constexpr float kMeasureFontSize = 14;

    /// Observes the replay's progress and play/pause state.
    PlayBar();
    /// Stops observing and removes the children.
    virtual ~PlayBar();
    static PlayBar* create();
    bool init() override { return true; }

    /// Removes every child, sizes the bar and lays it out for the size.
    void setContentSize(const pel2d::CCSize& size) override;

    /// Observer of "notificationPlayProgressValue": a CCInteger percentage.
    void setProgress(pel2d::CCObject* percent);
    /// Observer of "notificationSetPlayPauseState": a CCInteger, 1 playing (the pause image shows),
    /// 0 paused (the play image shows); other values change nothing.
    void setPlayPauseState(pel2d::CCObject* state);
    /// Speed 32 (posted), label "X32", progress 0.
    void reset();
    /// The notice that painting goes on from the replay, shown after an edit.
    static void tellEdited();

    void onSpeedDown(pel2d::CCObject* sender, unsigned int event);
    void onPlayAgain(pel2d::CCObject* sender, unsigned int event);
    void onPlayOrPause(pel2d::CCObject* sender, unsigned int event);
    void onSpeedUp(pel2d::CCObject* sender, unsigned int event);
    /// Posts "notificationPlayEdit" with a PlayEditRequest, then tells the edit unless it was held.
    void onEdit(pel2d::CCObject* sender, unsigned int event);
    void onExit(pel2d::CCObject* sender, unsigned int event);

    int getSpeed() const { return m_nSpeed; }
    int getProgressPercent() const { return m_nProgress; }
    /// The play/pause button shows the play image (the replay is paused).
    bool showsPlayImage() const { return m_bShowPlayImage; }
    pel2d::CCLabelTTF* getSpeedLabel() const { return m_pLabelSpeed; }
    pel2d::CCProgressTimer* getProgressTimer() const { return m_pProgress; }
    pel2d::CCSprite* getTrack() const { return m_pTrack; }
    pel2d::extension::CCControlButton* getAgainButton() const { return m_pBtnAgain; }
    pel2d::extension::CCControlButton* getPlayPauseButton() const { return m_pBtnPlayPause; }
    pel2d::extension::CCControlButton* getSpeedUpButton() const { return m_pBtnSpeedUp; }
    pel2d::extension::CCControlButton* getSpeedDownButton() const { return m_pBtnSpeedDown; }
    pel2d::extension::CCControlButton* getEditButton() const { return m_pBtnEdit; }
    pel2d::extension::CCControlButton* getExitButton() const { return m_pBtnExit; }
    /// The gap between the groups at the last layout.
    float getGap() const { return m_fGap; }

private:
    PlayBar(const PlayBar&) = delete;
    PlayBar& operator=(const PlayBar&) = delete;

    void initUI(float width, float height);
    pel2d::extension::CCControlButton* makeButton(const char* image, const pel2d::CCSize& size, float x, float y,
                                                  pel2d::extension::SEL_CCControlHandler action);
    /// The label shows the speed and the speed is posted.
    void showAndPostSpeed();
    /// The play/pause button's normal image follows the flag.
    void showPlayPauseImage();

    pel2d::CCLabelTTF* m_pLabelSpeed;
    pel2d::CCProgressTimer* m_pProgress;
    pel2d::extension::CCControlButton* m_pBtnAgain;
    pel2d::extension::CCControlButton* m_pBtnPlayPause;
    pel2d::extension::CCControlButton* m_pBtnSpeedUp;
    pel2d::extension::CCControlButton* m_pBtnSpeedDown;
    pel2d::extension::CCControlButton* m_pBtnEdit;
    pel2d::extension::CCControlButton* m_pBtnExit;
    int m_nSpeed;
    bool m_bShowPlayImage;
    int m_nProgress;
    pel2d::CCSprite* m_pTrack;
    float m_fGap;
};

#endif  // PELORIN_CLASSES_PLAYBAR_H
