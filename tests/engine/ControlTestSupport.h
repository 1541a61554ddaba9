// Shared set-up of the extension-control tests: a running scene in a 320 x 240 window over an
// off-screen target, touches fed through the GL view as the platform feeds them, interface
// images written as small PNG files, a recorder of control events, and a label of a fixed size.
#ifndef PELORIN_TESTS_ENGINE_CONTROL_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_CONTROL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCControl.h"
#include "CCDirector.h"
#include "CCProtocols.h"
#include "ImageFiles.h"
#include "RenderTestSupport.h"
#include "TempDir.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace pel2d_test {

// The control events a target received, in order, as (sender, event) pairs.
class EventRecorder : public pel2d::CCObject {
public:
    struct Event {
        pel2d::CCObject* sender;
        pel2d::extension::CCControlEvent event;
    };

    void onEvent(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event) {
        events.push_back({sender, event});
        if (then) {
            then(sender, event);
        }
    }
    void other(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event) { onEvent(sender, event); }

    std::vector<pel2d::extension::CCControlEvent> kinds() const {
        std::vector<pel2d::extension::CCControlEvent> out;
        for (const Event& e : events) {
            out.push_back(e.event);
        }
        return out;
    }
    void clear() { events.clear(); }

    std::vector<Event> events;
    std::function<void(pel2d::CCObject*, pel2d::extension::CCControlEvent)> then;
};

// A label node of a fixed size whatever its text: what a title label needs (a string and a
// colour) without depending on the fonts of the machine.
class FixedLabel : public pel2d::CCNodeRGBA, public pel2d::CCLabelProtocol {
public:
    static FixedLabel* create(const char* text, float width, float height) {
        FixedLabel* label = new FixedLabel();
        label->init();
        label->setString(text);
        label->setContentSize(CCSizeMake(width, height));
        label->setAnchorPoint(pel2d::CCPoint(0.5f, 0.5f));
        label->autorelease();
        return label;
    }
    void setString(const char* text) override { m_text = text != nullptr ? text : ""; }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

class ControlTest : public RenderTest {
protected:
    static const int kViewWidth = 320;
    static const int kViewHeight = 240;

    void SetUp() override {
        RenderTest::SetUp();
        // a larger window than the rendering tests use
        target.reset();
        target.reset(new pelorin_test::OffscreenTarget(kViewWidth, kViewHeight));
        ASSERT_TRUE(target->complete());
        view = bindView(kViewWidth, kViewHeight);
        director->setProjection(pel2d::kCCDirectorProjection2D);
        clear();
        scene = pel2d::CCScene::create();
        scene->retain();
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }

    void TearDown() override {
        scene->onExit();
        scene->cleanup();
        scene->release();
        director->getTouchDispatcher()->removeAllDelegates();
        RenderTest::TearDown();
    }

    // Touches at points of the window in GL coordinates (origin at the bottom left), fed to the
    // GL view as the platform layer does (origin at the top left).
    void touchBegin(float x, float y, int id = 1) { feed(&pel2d::CCEGLViewProtocol::handleTouchesBegin, x, y, id); }
    void touchMove(float x, float y, int id = 1) { feed(&pel2d::CCEGLViewProtocol::handleTouchesMove, x, y, id); }
    void touchEnd(float x, float y, int id = 1) { feed(&pel2d::CCEGLViewProtocol::handleTouchesEnd, x, y, id); }
    void touchCancel(float x, float y, int id = 1) { feed(&pel2d::CCEGLViewProtocol::handleTouchesCancel, x, y, id); }

    // A PNG file of w x h pixels, each 0xRRGGBBAA from its column and row (row 0 at the top).
    std::string imageFile(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& rgbaAt) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t c = rgbaAt(x, y);
                pixels.insert(pixels.end(), {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                             static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            }
        }
        std::string path = files.file(name);
        EXPECT_TRUE(pelorin_test::WritePng(path, pixels, w, h));
        return path;
    }
    std::string solidImage(const std::string& name, int w, int h, uint32_t rgba) {
        return imageFile(name, w, h, [rgba](int, int) { return rgba; });
    }

    // Draws the scene once into the target.
    void draw() {
        clear();
        scene->visit();
    }

    HeadlessView* view = nullptr;
    pel2d::CCScene* scene = nullptr;
    pelorin_test::TempDir files;

private:
    void feed(void (pel2d::CCEGLViewProtocol::*handle)(int, int[], float[], float[]), float x, float y, int id) {
        int ids[] = {id};
        float xs[] = {x};
        float ys[] = {static_cast<float>(kViewHeight) - y};
        (view->*handle)(1, ids, xs, ys);
    }
};

}  // namespace pel2d_test

#endif
