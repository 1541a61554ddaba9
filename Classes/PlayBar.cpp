// The replay bar: layout for the bar's width, the speed steps, the buttons' posts and the
// progress and play/pause state it follows.
#include "PlayBar.h"

#include <string>

#include "BarControls.h"
#include "CIImages.h"
#include "NodeFactory.h"
#include "cocoa/CCInteger.h"
#include "platform/CCCommon.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

const char* const kToolImage = "tool_play.png";
const char* const kSpeedDownImage = "property_play_speeddown.png";
const char* const kAgainImage = "property_play_again.png";
const char* const kPlayImage = "property_play_play.png";
const char* const kPauseImage = "property_play_pause.png";
const char* const kSpeedUpImage = "property_play_speedup.png";
const char* const kEditImage = "property_play_edit.png";
const char* const kExitImage = "property_play_exit.png";
const char* const kTrackImage = "property_play_track.png";
const char* const kProcessImage = "property_play_process.png";
// The widest speed label, whose width the layout reserves.
const char* const kWidestSpeed = "X32";
// Size given to the buttons and the track when their images are missing.
const CCSize kFallbackButtonSize(30, 30);
const CCSize kFallbackTrackSize(200, 10);

const char* const kProgressValue = "notificationPlayProgressValue";
const char* const kPlayPauseState = "notificationSetPlayPauseState";
const char* const kEditTitle = "Edit the playing Layer!";

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

}  // namespace

PlayBar::PlayBar()
    : m_pLabelSpeed(nullptr),
      m_pProgress(nullptr),
      m_pBtnAgain(nullptr),
      m_pBtnPlayPause(nullptr),
      m_pBtnSpeedUp(nullptr),
      m_pBtnSpeedDown(nullptr),
      m_pBtnEdit(nullptr),
      m_pBtnExit(nullptr),
      m_nSpeed(kMaxSpeed),
      m_bShowPlayImage(true),
      m_nProgress(0),
      m_pTrack(nullptr),
      m_fGap(kMinGap) {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(this, notificationSelector(PlayBar::setProgress), kProgressValue, nullptr);
    centre->addObserver(this, notificationSelector(PlayBar::setPlayPauseState), kPlayPauseState, nullptr);
}

PlayBar::~PlayBar() {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->removeObserver(this, kProgressValue);
    centre->removeObserver(this, kPlayPauseState);
    removeAllChildren();
}

PlayBar* PlayBar::create() { return createAutoreleased<PlayBar>(); }

void PlayBar::setContentSize(const CCSize& size) {
    removeAllChildren();
    m_pLabelSpeed = nullptr;
    m_pProgress = nullptr;
    m_pTrack = nullptr;
    m_pBtnAgain = m_pBtnPlayPause = m_pBtnSpeedUp = m_pBtnSpeedDown = m_pBtnEdit = m_pBtnExit = nullptr;
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

CCControlButton* PlayBar::makeButton(const char* image, const CCSize& size, float x, float y,
                                     extension::SEL_CCControlHandler action) {
    CCControlButton* button = BarControls::imageButton(image, size);
    button->setTouchPriority(kTouchPriority);
    button->addTargetWithActionForControlEvents(this, action, extension::CCControlEventTouchUpInside);
    button->setPosition(CCPoint(x, y));
    addChild(button, 1);
    return button;
}

void PlayBar::initUI(float A, float B) {
    const float yc = B / 2;
    const float s = getFirstSeparatorPositionX();

    CCSprite* tool = BarControls::sprite(kToolImage, kFallbackButtonSize);
    tool->setPosition(CCPoint(s / 2, yc + 1));
    addChild(tool, 0);

    CCSize button = ciImageSize(kAgainImage);
    if (button.width <= 0 || button.height <= 0) {
        button = kFallbackButtonSize;
    }
    const float bw = button.width;
    const CCSize trackImage = ciImageSize(kTrackImage).width > 0 ? ciImageSize(kTrackImage) : kFallbackTrackSize;
    float tw = trackImage.width;
    CCLabelTTF* measure = CCLabelTTF::create(kWidestSpeed, BarControls::kLabelFont, kMeasureFontSize);
    const float lw = measure->getContentSize().width;

    float g = ((A - s) - 6 * bw - tw - lw) / 5;
    if (g < kMinGap) {
        g = kMinGap;
        tw = (A - s) - 6 * bw - lw - 5 * kMinGap;
        // a window too narrow for any track: the track vanishes rather than turning round
        if (tw < 0) {
            tw = 0;
        }
    }
    m_fGap = g;

    const float x1 = s + bw / 2 + g;
    m_pBtnSpeedDown = makeButton(kSpeedDownImage, button, x1, yc, cccontrol_selector(PlayBar::onSpeedDown));
    m_pBtnAgain = makeButton(kAgainImage, button, x1 + bw, yc, cccontrol_selector(PlayBar::onPlayAgain));
    m_pBtnPlayPause = makeButton(m_bShowPlayImage ? kPlayImage : kPauseImage, button, x1 + 2 * bw, yc,
                                 cccontrol_selector(PlayBar::onPlayOrPause));
    m_pBtnSpeedUp = makeButton(kSpeedUpImage, button, x1 + 3 * bw, yc, cccontrol_selector(PlayBar::onSpeedUp));

    const float labelX = x1 + 3 * bw + bw / 2 + g + lw / 2;
    m_pLabelSpeed = BarControls::label(("X" + std::to_string(m_nSpeed)).c_str(), kLabelFontSize);
    m_pLabelSpeed->setPosition(CCPoint(labelX, yc));
    addChild(m_pLabelSpeed, 1);

    const float xt = labelX + lw / 2 + g + tw / 2;
    const float scaleX = trackImage.width > 0 ? tw / trackImage.width : 0;
    m_pTrack = BarControls::sprite(kTrackImage, kFallbackTrackSize);
    m_pTrack->setScaleX(scaleX);
    m_pTrack->setPosition(CCPoint(xt, yc));
    addChild(m_pTrack, 0);

    m_pProgress = CCProgressTimer::create(BarControls::sprite(kProcessImage, kFallbackTrackSize));
    m_pProgress->setType(kCCProgressTimerTypeBar);
    m_pProgress->setMidpoint(CCPoint(0, 0));
    m_pProgress->setBarChangeRate(CCPoint(1, 0));
    m_pProgress->setScaleX(scaleX);
    m_pProgress->setPosition(CCPoint(xt, yc));
    m_pProgress->setPercentage(static_cast<float>(m_nProgress));
    addChild(m_pProgress, 1);

    const float xe = xt + tw / 2 + g + bw / 2;
    m_pBtnEdit = makeButton(kEditImage, button, xe, yc, cccontrol_selector(PlayBar::onEdit));
    m_pBtnExit = makeButton(kExitImage, button, xe + bw, yc, cccontrol_selector(PlayBar::onExit));
}

// ---- what the bar follows ------------------------------------------------------------------------

void PlayBar::setProgress(CCObject* percent) {
    auto* value = dynamic_cast<CCInteger*>(percent);
    if (value == nullptr) {
        return;
    }
    m_nProgress = value->getValue();
    if (m_pProgress != nullptr) {
        m_pProgress->setPercentage(static_cast<float>(m_nProgress));
    }
}

void PlayBar::setPlayPauseState(CCObject* state) {
    auto* value = dynamic_cast<CCInteger*>(state);
    if (value == nullptr || (value->getValue() != 0 && value->getValue() != 1)) {
        return;
    }
    // playing shows the pause image, paused the play image
    m_bShowPlayImage = value->getValue() == 0;
    showPlayPauseImage();
}

void PlayBar::showPlayPauseImage() {
    if (m_pBtnPlayPause != nullptr) {
        m_pBtnPlayPause->setBackgroundSpriteForState(
            BarControls::nineSlice(m_bShowPlayImage ? kPlayImage : kPauseImage), extension::CCControlStateNormal);
    }
}

void PlayBar::reset() {
    m_nSpeed = kMaxSpeed;
    showAndPostSpeed();
    m_nProgress = 0;
    if (m_pProgress != nullptr) {
        m_pProgress->setPercentage(0);
    }
}

void PlayBar::showAndPostSpeed() {
    if (m_pLabelSpeed != nullptr) {
        m_pLabelSpeed->setString(("X" + std::to_string(m_nSpeed)).c_str());
    }
    post("notificationPlaySpeedValue", CCInteger::create(m_nSpeed));
}

// ---- buttons ----------------------------------------------------------------------------------------

void PlayBar::onSpeedDown(CCObject*, unsigned int) {
    if (m_nSpeed > kMinSpeed) {
        m_nSpeed /= 2;
    }
    showAndPostSpeed();
}

void PlayBar::onSpeedUp(CCObject*, unsigned int) {
    if (m_nSpeed < kMaxSpeed) {
        m_nSpeed *= 2;
    }
    showAndPostSpeed();
}

void PlayBar::onPlayAgain(CCObject*, unsigned int) {
    m_nProgress = 0;
    if (m_pProgress != nullptr) {
        m_pProgress->setPercentage(0);
    }
    post("notificationPlayAgain");
}

void PlayBar::onPlayOrPause(CCObject*, unsigned int) {
    m_bShowPlayImage = !m_bShowPlayImage;
    showPlayPauseImage();
    post("notificationPlayOrPause");
}

PlayEditRequest* PlayEditRequest::create() {
    auto* request = new PlayEditRequest();
    request->autorelease();
    return request;
}

void PlayBar::tellEdited() { CCMessageBox("", kEditTitle); }

void PlayBar::onEdit(CCObject*, unsigned int) {
    PlayEditRequest* request = PlayEditRequest::create();
    post("notificationPlayEdit", request);
    if (!request->isHeld()) {
        tellEdited();
    }
}

void PlayBar::onExit(CCObject*, unsigned int) {
    post("notificationPlayExit");
    post("notificationToolBrush");
}
