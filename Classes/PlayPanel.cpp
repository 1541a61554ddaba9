// The replay panel: its playback canvas on the document, the steps, speed, pause and again, and
// the display in the content area.
#include "PlayPanel.h"

#include <cstdio>

#include "CCDirector.h"
#include "SaidLine.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

}  // namespace

const char* const PlayPanel::kClassName = "PlayPanel";

PlayPanel::PlayPanel(const std::string& documentPath)
    : m_replay(kStartSpeed), m_strDocumentPath(documentPath), m_bObserving(false) {
    setClassName(kClassName);
}

PlayPanel::~PlayPanel() {
    // Observers and timer go first, so neither a notification nor a step can reach the replay once
    // its canvas is closed. The scratch file is deleted only after the close, because the canvas
    // works on it until then.
    removeObservers();
    unscheduleAllSelectors();
    m_replay.close();
    m_replay.removeScratch();
    removeAllChildren();
}

PlayPanel* PlayPanel::create(const std::string& documentPath, std::string* why) {
    std::string reason;
    // A local string stands in for a null why, so the steps below can store a reason without
    // checking the pointer.
    if (why == nullptr) {
        why = &reason;
    }
    if (documentPath.empty()) {
        *why = "no drawing was named";
        return nullptr;
    }
    PlayPanel* panel = new PlayPanel(documentPath);
    // The canvas is opened only when init succeeded. A failed panel is deleted outright because it
    // has not been autoreleased yet, and its destructor finds no observers to remove.
    if (!panel->init() || !panel->openPlayback(why)) {
        delete panel;
        return nullptr;
    }
    panel->addObservers();
    panel->autorelease();
    post(replay::kSetPlayPauseState, CCInteger::create(1));
    return panel;
}

void PlayPanel::addObservers() {
    replay::ObservePlayBar(this);
    m_bObserving = true;
}

void PlayPanel::removeObservers() {
    if (!m_bObserving) {
        return;
    }
    replay::StopObservingPlayBar(this);
    m_bObserving = false;
}

bool PlayPanel::openPlayback(std::string* why) {
    if (!m_replay.open(m_strDocumentPath, why)) {
        return false;
    }
    // A canvas shows its layers once a first refresh has run.
    ZPD_StartRefreshing(m_replay.handle());
    unschedule(schedule_selector(PlayPanel::play));
    schedule(schedule_selector(PlayPanel::play), m_replay.stepSeconds());
    return true;
}

void PlayPanel::play(float) { m_replay.step(); }

void PlayPanel::setSpeed(CCObject* speed) {
    auto* value = dynamic_cast<CCInteger*>(speed);
    if (value == nullptr) {
        return;
    }
    m_replay.setSpeed(value->getValue());
    // The timer keeps the interval it was scheduled with, so a new speed takes effect only through
    // a fresh schedule.
    unschedule(schedule_selector(PlayPanel::play));
    schedule(schedule_selector(PlayPanel::play), m_replay.stepSeconds());
}

void PlayPanel::playAgain(CCObject*) {
    post(replay::kSetPlayPauseState, CCInteger::create(1));
    // Steps stop before the canvas closes. If reopening fails no timer is left running, because
    // openPlayback schedules one only after the canvas has opened.
    unschedule(schedule_selector(PlayPanel::play));
    m_replay.close();
    m_replay.removeScratch();
    std::string why;
    if (!openPlayback(&why)) {
        said_line::sayLine("Pelorin: the replay panel cannot start again: %s\n", why.c_str());
    }
}

void PlayPanel::playOrPause(CCObject*) { m_replay.togglePause(); }

void PlayPanel::onEnter() {
    CIPanel::onEnter();
    m_displaySource.attach();
}

void PlayPanel::onExit() {
    m_displaySource.detach();
    CIPanel::onExit();
}

void PlayPanel::draw() {
    CIPanel::draw();
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize& size = getContentSize();
    const float height = size.height - getPanelBarHeight();
    // Without a size, or when the panel is no taller than its title bar, there is no content area
    // to show the replay in.
    if (size.width <= 0 || height <= 0) {
        return;
    }
    m_replay.display(visible.width, visible.height, size.width, height);
}
