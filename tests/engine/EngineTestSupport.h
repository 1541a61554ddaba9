// Shared set-up of the scene-graph tests: a clock the test moves by hand, a headless GL view,
// a director made fresh for every test and purged after it, and recorders of calls.
#ifndef PELORIN_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "GLFixture.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCTime.h"

namespace pel2d_test {

// The frame clock of the tests: microseconds that only move when a test moves them.
struct FakeClock {
    static int64_t& now() {
        static int64_t us = 1000000000;
        return us;
    }
    static int64_t read() { return now(); }
    static void install() { pel2d::CCTime::setClockFunction(&FakeClock::read); }
    static void uninstall() { pel2d::CCTime::setClockFunction(nullptr); }
    static void advance(double seconds) { now() += static_cast<int64_t>(seconds * 1000000.0 + 0.5); }
};

// A GL view without a window: counts presents and deletes itself on end.
class HeadlessView : public pel2d::CCEGLViewProtocol {
public:
    explicit HeadlessView(int* presents = nullptr) : m_presents(presents) {}

    void end() override { delete this; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {
        if (m_presents != nullptr) {
            ++*m_presents;
        }
    }
    void setIMEKeyboardState(bool) override {}

private:
    int* m_presents;
};

// A fresh director per test, on the fake clock; ended and purged after the test (which also
// deletes a bound view and drains every pool).
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pel2d::CCPoolManager::purgePoolManager();
        FakeClock::install();
        director = pel2d::CCDirector::sharedDirector();
    }

    void TearDown() override {
        endDirector();
        pel2d::CCEGLViewProtocol::resetTouches();
        pel2d::CCPoolManager::purgePoolManager();
        FakeClock::uninstall();
    }

    // Ends the director through its own purge (as the frame driver's next tick does).
    void endDirector() {
        if (director != nullptr) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
    }

    // A view of the given frame size bound to the director, design size = frame size.
    HeadlessView* bindView(float width, float height, int* presents = nullptr) {
        HeadlessView* view = new HeadlessView(presents);
        view->setFrameSize(width, height);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(width, height, pel2d::kResolutionNoBorder);
        return view;
    }

    // One frame after `seconds` on the clock.
    void frame(double seconds) {
        FakeClock::advance(seconds);
        director->mainLoop();
    }

    pel2d::CCDirector* director = nullptr;
};

// The same with the headless GL context current and an off-screen target bound.
class DirectorGLTest : public DirectorTest {
public:
    // One context for the whole program, never torn down: unloading the driver would leave
    // its own caches of drawn frames unreachable, and the leak checker would blame them on us.
    static void SetUpTestSuite() { pelorin_test::GLTest::SetUpTestSuite(); }
    static void TearDownTestSuite() {}

protected:
    void SetUp() override {
        struct Access : pelorin_test::GLTest {
            static bool current() { return gl() != nullptr && gl()->ok() && gl()->makeCurrent(); }
        };
        ASSERT_TRUE(Access::current()) << "no headless GL context";
        DirectorTest::SetUp();
    }
};

// Records calls as text, in order.
struct CallLog {
    std::vector<std::string> calls;
    void add(const std::string& s) { calls.push_back(s); }
    void clear() { calls.clear(); }
};

}  // namespace pel2d_test

#endif
