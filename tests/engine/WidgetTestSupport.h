// Shared set-up of the widget-kit tests: the control fixture with the application's interface
// images on the search path, a window whose size a test may change, touches fed through the GL
// view at any window size, and a recorder installed in the shell's place behind the bridge
// functions (tooltip rectangles and mouse-tracking areas).
#ifndef PELORIN_TESTS_ENGINE_WIDGET_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_WIDGET_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "BridgeFunctions.h"
#include "ControlTestSupport.h"
#include "platform/CCFileUtils.h"

namespace pel2d_test {

// What the shell would have been asked through the bridge, and what it would hold now.
struct BridgeRecorder {
    struct ToolTipCall {
        int id;
        int enable;
        pel2d::CCRect rect;
        std::string text;
    };
    struct TrackingCall {
        bool add;
        std::string key;
        pel2d::CCRect rect;
    };

    BridgeHandlers handlers() {
        BridgeHandlers h;
        h.refreshToolTipArea = [this](int id, int enable, float x, float y, float w, float hgt, const char* text) {
            toolTipCalls.push_back({id, enable, pel2d::CCRect(x, y, w, hgt), text});
            if (enable != 0) {
                toolTips[id] = toolTipCalls.back();
            } else {
                toolTips.erase(id);
            }
        };
        h.addMouseTrackingArea = [this](const char* key, float x, float y, float w, float hgt) {
            trackingCalls.push_back({true, key, pel2d::CCRect(x, y, w, hgt)});
            areas[key] = pel2d::CCRect(x, y, w, hgt);
        };
        h.removeMouseTrackingArea = [this](const char* key) {
            trackingCalls.push_back({false, key, pel2d::CCRect()});
            areas.erase(key);
        };
        return h;
    }

    void clear() {
        toolTipCalls.clear();
        trackingCalls.clear();
    }

    std::vector<ToolTipCall> toolTipCalls;
    std::vector<TrackingCall> trackingCalls;
    std::map<int, ToolTipCall> toolTips;         // the rectangles the shell holds, by id
    std::map<std::string, pel2d::CCRect> areas;  // the tracking areas the shell holds, by key
};

inline bool rectNear(const pel2d::CCRect& a, const pel2d::CCRect& b, float tolerance = 1e-3f) {
    return std::fabs(a.origin.x - b.origin.x) <= tolerance && std::fabs(a.origin.y - b.origin.y) <= tolerance &&
           std::fabs(a.size.width - b.size.width) <= tolerance && std::fabs(a.size.height - b.size.height) <= tolerance;
}

class WidgetTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        savedSearchPaths = pel2d::CCFileUtils::sharedFileUtils()->getSearchPaths();
        pel2d::CCFileUtils::sharedFileUtils()->setSearchPaths({std::string(PELORIN_RESOURCE_DIR) + "/"});
        previousHandlers = setBridgeHandlers(bridge.handlers());
    }

    void TearDown() override {
        ControlTest::TearDown();
        setBridgeHandlers(previousHandlers);
        pel2d::CCFileUtils::sharedFileUtils()->setSearchPaths(savedSearchPaths);
    }

    // A window (and visible area) of another size.
    void resizeWindow(float width, float height) {
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, pel2d::kResolutionNoBorder);
    }

    // Touches at window points in GL coordinates (origin at the bottom left) at any window size.
    void touchDown(float x, float y, int id = 1) { feedAt(&pel2d::CCEGLViewProtocol::handleTouchesBegin, x, y, id); }
    void touchDrag(float x, float y, int id = 1) { feedAt(&pel2d::CCEGLViewProtocol::handleTouchesMove, x, y, id); }
    void touchUp(float x, float y, int id = 1) { feedAt(&pel2d::CCEGLViewProtocol::handleTouchesEnd, x, y, id); }

    BridgeRecorder bridge;

private:
    void feedAt(void (pel2d::CCEGLViewProtocol::*handle)(int, int[], float[], float[]), float x, float y, int id) {
        int ids[] = {id};
        float xs[] = {x};
        float ys[] = {view->getFrameSize().height - y};
        (view->*handle)(1, ids, xs, ys);
    }

    std::vector<std::string> savedSearchPaths;
    BridgeHandlers previousHandlers;
};

// A targeted, swallowing layer that claims every touch at a priority: what lies under a widget
// (the canvas, a panel body) and so shows which touches a widget let through.
class TouchCatcher : public pel2d::CCLayer {
public:
    static TouchCatcher* create(int priority) {
        TouchCatcher* layer = new TouchCatcher();
        layer->init();
        layer->setTouchMode(pel2d::kCCTouchesOneByOne);
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(pel2d::CCTouch*, pel2d::CCEvent*) override {
        ++began;
        return true;
    }
    int began = 0;
};

}  // namespace pel2d_test

#endif
