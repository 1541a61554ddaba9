// The engine in a real window (run under Xvfb when there is no display): the frames per second
// the frame driver holds with an empty scene and with 1,000 colour layers, against what the same
// scene costs drawn back to back and what a bare precise Qt timer holds; and the time from a
// synthetic mouse press to the engine's touch handler, against the same press reaching a plain
// Qt widget.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCTouch.h"
#include "cocoa/CCAutoreleasePool.h"
#include "EngineWindow.h"

using namespace pel2d;
using pelorin_test::EngineWindow;
using Clock = std::chrono::steady_clock;

namespace {

const int kFramesPerIteration = 30;

bool startOrSkip(EngineWindow& window, benchmark::State& state) {
    if (!window.start() || !window.waitFrames(2)) {
        state.SkipWithError("the window or its GL context did not come up (no display?)");
        return false;
    }
    return true;
}

// Frames the running frame driver draws, per second of wall time.
void BM_FrameDriver(benchmark::State& state) {
    pelorin_test::qtApplication();
    EngineWindow window(ccc4(40, 110, 220, 255), static_cast<int>(state.range(0)), 640, 480);
    if (!startOrSkip(window, state)) return;
    double frames = 0, seconds = 0;
    for (auto _ : state) {
        const unsigned first = CCDirector::sharedDirector()->getTotalFrames();
        const auto start = Clock::now();
        window.waitFrames(kFramesPerIteration);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        frames += CCDirector::sharedDirector()->getTotalFrames() - first;
        seconds += elapsed;
        state.SetIterationTime(elapsed / kFramesPerIteration);
    }
    state.counters["frames_per_second"] = frames / seconds;
}
BENCHMARK(BM_FrameDriver)
    ->ArgName("layers")
    ->Arg(1)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// Baseline: the same frame (lock, the director's frame and pool drain, flush, unlock) back to
// back, with glFinish so that the GL work is counted.
void BM_FrameBackToBack(benchmark::State& state) {
    pelorin_test::qtApplication();
    EngineWindow window(ccc4(40, 110, 220, 255), static_cast<int>(state.range(0)), 640, 480);
    if (!startOrSkip(window, state)) return;
    CCDirector* director = CCDirector::sharedDirector();
    director->stopAnimation();  // the timer draws nothing meanwhile
    for (auto _ : state) {
        window.view().lockOpenGLContext();
        director->drawScene();
        CCPoolManager::sharedPoolManager()->pop();
        glFinish();
        window.view().flushBuffer();
        window.view().unlockOpenGLContext();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    CCDirector::sharedDirector()->startAnimation();
}
BENCHMARK(BM_FrameBackToBack)->ArgName("layers")->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: ticks per second of a bare repeating precise Qt timer at 33 ms.
void BM_BarePreciseTimer(benchmark::State& state) {
    pelorin_test::qtApplication();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(33);
    double total = 0, seconds = 0;
    for (auto _ : state) {
        const int first = ticks;
        const auto start = Clock::now();
        while (ticks - first < kFramesPerIteration) QTest::qWait(2);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        total += ticks - first;
        seconds += elapsed;
        state.SetIterationTime(elapsed / kFramesPerIteration);
    }
    state.counters["ticks_per_second"] = total / seconds;
}
BENCHMARK(BM_BarePreciseTimer)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// A touch handler that notes when the press reached it.
class TimedTouchLayer : public CCLayer {
public:
    static TimedTouchLayer* create() {
        auto* layer = new TimedTouchLayer();
        layer->init();
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        reached = Clock::now();
        return true;
    }
    Clock::time_point reached;
};

// Presses go straight to the widget (argument 0) or through Qt's window-system layer to the
// window, which finds the widget under the point (1).
void press(QWidget* widget, QPoint at, bool throughWindow) {
    if (throughWindow) {
        QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(widget->window(), at));
    } else {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    }
}

void release(QWidget* widget, QPoint at, bool throughWindow) {
    if (throughWindow) {
        QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                            widget->mapTo(widget->window(), at));
    } else {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    }
}

void BM_MousePressToTouchHandler(benchmark::State& state) {
    pelorin_test::qtApplication();
    EngineWindow window(ccc4(0, 0, 0, 255), 1, 640, 480);
    if (!startOrSkip(window, state)) return;
    TimedTouchLayer* layer = TimedTouchLayer::create();
    window.app().scene()->addChild(layer);
    window.waitFrames(1);
    const QPoint at(100, 100);
    for (auto _ : state) {
        const auto sent = Clock::now();
        press(&window.view(), at, state.range(0) != 0);
        state.SetIterationTime(std::chrono::duration<double>(layer->reached - sent).count());
        release(&window.view(), at, state.range(0) != 0);
    }
}
BENCHMARK(BM_MousePressToTouchHandler)
    ->ArgName("through_window")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Baseline: the same synthetic press reaching a plain widget's handler.
class TimedWidget : public QWidget {
public:
    Clock::time_point reached;

protected:
    void mousePressEvent(QMouseEvent*) override { reached = Clock::now(); }
};

void BM_MousePressToPlainWidget(benchmark::State& state) {
    pelorin_test::qtApplication();
    TimedWidget widget;
    widget.resize(640, 480);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        state.SkipWithError("the window did not come up (no display?)");
        return;
    }
    const QPoint at(100, 100);
    for (auto _ : state) {
        const auto sent = Clock::now();
        press(&widget, at, state.range(0) != 0);
        state.SetIterationTime(std::chrono::duration<double>(widget.reached - sent).count());
        release(&widget, at, state.range(0) != 0);
    }
}
BENCHMARK(BM_MousePressToPlainWidget)
    ->ArgName("through_window")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
