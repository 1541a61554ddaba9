// Receivers that write down what reaches them: a layer with a targeted touch handler, and mouse
// and keyboard delegates of the event dispatcher that also note the frame each event came in.
#pragma once

#include <vector>

#include "CCDirector.h"
#include "CCEventDelegate.h"
#include "CCLayer.h"
#include "CCTouch.h"

namespace pelorin_test {

struct TouchRecord {
    char phase;  // 'b'egan, 'm'oved, 'e'nded, 'c'ancelled
    int id;
    pel2d::CCPoint inView;  // view coordinates: origin top left
    pel2d::CCPoint inGL;    // GL coordinates: origin bottom left
};

// A swallowing, claiming targeted touch handler at priority 0 while it is on the stage.
class TouchRecorderLayer : public pel2d::CCLayer {
public:
    static TouchRecorderLayer* create() {
        auto* layer = new TouchRecorderLayer();
        layer->init();
        layer->setTouchMode(pel2d::kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(pel2d::CCTouch* t, pel2d::CCEvent*) override {
        note('b', t);
        return true;
    }
    void ccTouchMoved(pel2d::CCTouch* t, pel2d::CCEvent*) override { note('m', t); }
    void ccTouchEnded(pel2d::CCTouch* t, pel2d::CCEvent*) override { note('e', t); }
    void ccTouchCancelled(pel2d::CCTouch* t, pel2d::CCEvent*) override { note('c', t); }

    std::vector<TouchRecord> touches;
    std::string phases() const {
        std::string s;
        for (const auto& t : touches) s += t.phase;
        return s;
    }

private:
    void note(char phase, pel2d::CCTouch* t) {
        touches.push_back({phase, t->getID(), t->getLocationInView(), t->getLocation()});
    }
};

struct EventRecord {
    pel2d::CCPlatformEvent event;
    unsigned frame;  // the director's frame count when it arrived
};

inline unsigned currentFrame() { return pel2d::CCDirector::sharedDirector()->getTotalFrames(); }

class MouseRecorder : public pel2d::CCMouseEventDelegate {
public:
    explicit MouseRecorder(std::vector<EventRecord>* log) : log_(log) {}
    bool ccMouseDown(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccMouseMoved(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccMouseDragged(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccMouseUp(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccRightMouseDown(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccRightMouseDragged(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccRightMouseUp(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccOtherMouseDown(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccOtherMouseUp(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccScrollWheel(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccMouseEntered(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccMouseExited(const pel2d::CCPlatformEvent& e) override { return note(e); }

private:
    bool note(const pel2d::CCPlatformEvent& e) {
        log_->push_back({e, currentFrame()});
        return false;
    }
    std::vector<EventRecord>* log_;
};

class KeyRecorder : public pel2d::CCKeyboardEventDelegate {
public:
    explicit KeyRecorder(std::vector<EventRecord>* log) : log_(log) {}
    bool ccKeyDown(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccKeyUp(const pel2d::CCPlatformEvent& e) override { return note(e); }
    bool ccFlagsChanged(const pel2d::CCPlatformEvent& e) override { return note(e); }

private:
    bool note(const pel2d::CCPlatformEvent& e) {
        log_->push_back({e, currentFrame()});
        return false;
    }
    std::vector<EventRecord>* log_;
};

}  // namespace pelorin_test
