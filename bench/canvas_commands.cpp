// The painter's commands right after a stroke, while the stroke's commit is in flight, as a host
// drawing frames sees them: undo, redo, a layer's eye, its opacity, a layer added (as the window
// adds one: above the active layer) and the active layer removed, on a drawing of 20 document
// strokes (bench/BenchCanvas.h) at a 2048 x 2048 display. Each command is timed on the calling
// thread (call_ms), and until shown (shown_ms: from the call to the end of the first frame, frames
// drawn back to back, after which the canvas is idle and, for a command that changes what is
// shown, the display has the change where the stroke is).
// Baselines in the same iterations: the same command with nothing in flight (quiet_call_ms,
// quiet_shown_ms: after ZPD_WaitForWrites returned), and an idle frame of the canvas
// (idle_frame_ms). Counted through bench/SlowSync.h: the syncs a stroke makes (stroke_syncs) and
// those of the quiet command (syncs), each until ZPD_WaitForWrites returns after it.
// In a folder on this machine's disk (place:0) and on a tmpfs (place:1), each sync as the disk
// makes it (sync_ms:0) and 50 ms slower (sync_ms:50). Medians of the iterations, and the slowest
// call (call_max_ms); not_shown counts the commands whose change no frame showed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "BenchCanvas.h"
#include "BenchPlace.h"
#include "Elapsed.h"
#include "SlowSync.h"

namespace {

using bench::At;
using bench::Clock;
using bench::MsSince;

enum Command { kUndo, kRedo, kEye, kOpacity, kLayerAdded, kLayerRemoved };

const int kDocumentStrokes = 20;
const unsigned kProbeColour = 0x20C040;  // the timed strokes' (0x00BBGGRR)
const int kFramesAtMost = 1000;          // frames after a command before it counts as not shown

// A point of the canvas, in the view from -1024 to 1024 that the display shows whole (canvas y
// grows down the screen; the display's rows are read from the bottom up).
struct Probe {
    int x = 0, y = 0;
};

// The display's pixel at a point of the canvas (0xRRGGBBAA).
uint32_t PixelAt(bench::Canvas& canvas, const Probe& p) {
    return canvas.screen->pixel(p.x + bench::kDisplay / 2, bench::kDisplay / 2 - p.y);
}

void Presented(bench::Canvas& canvas) {
    canvas.Frame();
    glFinish();
}

// The figures of one command.
struct Timing {
    double callMs = 0, shownMs = 0;
    bool shown = false;
};

// Calls the command and draws frames until it is shown: until the canvas is idle and, when
// `changes`, the pixel at the probe differs from what it was before the call.
Timing Timed(bench::Canvas& canvas, const Probe& probe, bool changes, const std::function<void()>& command) {
    Timing t;
    const uint32_t before = PixelAt(canvas, probe);
    const auto start = Clock::now();
    command();
    t.callMs = MsSince(start);
    for (int n = 0; n < kFramesAtMost && !t.shown; ++n) {
        Presented(canvas);
        t.shown =
            canvas.c()->GetRefreshStatus() == REFRESH_STATUS_IDLE && (!changes || PixelAt(canvas, probe) != before);
    }
    t.shownMs = MsSince(start);
    return t;
}

// The benchmark's drawing and its base layer, with the strokes the commands act on: each a
// horizontal line across the view at a row of its own, shown by one frame as a host shows it.
class Drawing {
public:
    bench::Canvas canvas{"commands.qvdb"};
    int base = -1;

    Drawing() {
        if (canvas.h == nullptr) return;
        bench::PaintDocumentStrokes(canvas, kDocumentStrokes, false);
        base = ZPD_Layer_GetActive(canvas.h);
        Quiet();
    }
    // Everything committed and shown.
    void Quiet() {
        ZPD_WaitForWrites(canvas.h);
        canvas.Idle();
        Presented(canvas);
    }
    // A stroke on the active layer, shown; where it is.
    Probe Stroke() {
        const int y = -900 + (m_row++ % 36) * 50;
        canvas.Stroke(-600, y, 600, y, 60, kProbeColour, 1.0f);
        Presented(canvas);
        return Probe{0, y};
    }
    // A stroke, and the syncs it made until it was kept.
    Probe StrokeCounted(std::vector<double>& syncs) {
        const bench::SyncCount synced = bench::SyncsMade();
        const Probe p = Stroke();
        Quiet();
        syncs.push_back(double(bench::SyncsSince(synced).all()));
        return p;
    }
    // A layer above the active one, made active, as the window adds one.
    int AddLayer() { return ZPD_Layer_Add(canvas.h, ZPD_Layer_GetOrder(canvas.h, ZPD_Layer_GetActive(canvas.h)) + 1); }

private:
    int m_row = 0;
};

// One iteration's figures: the command right after a stroke, and with nothing in flight.
struct Iteration {
    Timing inFlight, quiet;
};

// The command of the case, right after a stroke and then quietly, each shown; the syncs of the
// quiet one (until kept) and of a stroke appended.
Iteration Run(Command command, Drawing& d, std::vector<double>& syncs, std::vector<double>& strokeSyncs) {
    CanvasHandle h = d.canvas.h;
    Iteration it;
    auto quietCounted = [&](const Probe& p, bool changes, const std::function<void()>& call) {
        const bench::SyncCount synced = bench::SyncsMade();
        it.quiet = Timed(d.canvas, p, changes, call);
        d.Quiet();
        syncs.push_back(double(bench::SyncsSince(synced).all()));
    };
    auto undo = [h] { ZPD_UndoStroke(h); };
    auto redo = [h] { ZPD_RedoStroke(h); };
    switch (command) {
    case kUndo: {
        const Probe first = d.StrokeCounted(strokeSyncs);
        const Probe second = d.Stroke();
        it.inFlight = Timed(d.canvas, second, true, undo);
        d.Quiet();
        quietCounted(first, true, undo);
        break;
    }
    case kRedo: {
        d.StrokeCounted(strokeSyncs);
        const Probe p = d.Stroke();
        Timed(d.canvas, p, true, undo);
        it.inFlight = Timed(d.canvas, p, true, redo);
        d.Quiet();
        Timed(d.canvas, p, true, undo);
        d.Quiet();
        quietCounted(p, true, redo);
        break;
    }
    case kEye: {
        d.StrokeCounted(strokeSyncs);
        const Probe p = d.Stroke();
        it.inFlight = Timed(d.canvas, p, true, [&] { ZPD_Layer_SetVisible(h, d.base, false); });
        d.Quiet();
        quietCounted(p, true, [&] { ZPD_Layer_SetVisible(h, d.base, true); });
        break;
    }
    case kOpacity: {
        d.StrokeCounted(strokeSyncs);
        const Probe p = d.Stroke();
        const int alpha = ZPD_Layer_GetAlpha(h, d.base);
        it.inFlight = Timed(d.canvas, p, true, [&] { ZPD_Layer_SetAlpha(h, d.base, alpha / 2, true); });
        d.Quiet();
        quietCounted(p, true, [&] { ZPD_Layer_SetAlpha(h, d.base, alpha, true); });
        break;
    }
    case kLayerAdded: {
        const Probe p = d.StrokeCounted(strokeSyncs);
        d.Stroke();
        int added = -1;
        it.inFlight = Timed(d.canvas, p, false, [&] { added = d.AddLayer(); });
        d.Quiet();
        ZPD_Layer_Delete(h, added, false);
        d.Quiet();
        quietCounted(p, false, [&] { added = d.AddLayer(); });
        ZPD_Layer_Delete(h, added, false);
        d.Quiet();
        break;
    }
    case kLayerRemoved: {
        d.StrokeCounted(strokeSyncs);
        d.AddLayer();
        d.Quiet();
        Probe p = d.Stroke();
        it.inFlight = Timed(d.canvas, p, true, [&] { ZPD_Layer_Delete(h, ZPD_Layer_GetActive(h), false); });
        d.Quiet();
        d.AddLayer();
        p = d.Stroke();
        d.Quiet();
        quietCounted(p, true, [&] { ZPD_Layer_Delete(h, ZPD_Layer_GetActive(h), false); });
        break;
    }
    }
    ZPD_Layer_SetActive(h, d.base);
    d.Quiet();
    return it;
}

void BM_Command(benchmark::State& state, Command command) {
    if (!bench::LibraryReady(state)) return;
    const auto place = bench::EnterPlace(state, bench::Place(state.range(0)));
    if (!place) return;
    Drawing d;
    if (d.canvas.h == nullptr) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    const bench::SlowSyncs slow{std::chrono::milliseconds(state.range(1))};
    std::vector<double> call, shown, quietCall, quietShown, syncs, strokeSyncs, idle;
    double notShown = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Presented(d.canvas);
        idle.push_back(MsSince(start));
        const Iteration it = Run(command, d, syncs, strokeSyncs);
        call.push_back(it.inFlight.callMs);
        shown.push_back(it.inFlight.shownMs);
        quietCall.push_back(it.quiet.callMs);
        quietShown.push_back(it.quiet.shownMs);
        notShown += (it.inFlight.shown ? 0 : 1) + (it.quiet.shown ? 0 : 1);
        state.SetIterationTime(it.inFlight.callMs / 1000.0);
    }
    state.counters["call_ms"] = At(call, 0.5);
    state.counters["call_max_ms"] = At(call, 1.0);
    state.counters["shown_ms"] = At(shown, 0.5);
    state.counters["quiet_call_ms"] = At(quietCall, 0.5);
    state.counters["quiet_shown_ms"] = At(quietShown, 0.5);
    state.counters["idle_frame_ms"] = At(idle, 0.5);
    state.counters["syncs"] = At(syncs, 0.5);
    state.counters["stroke_syncs"] = At(strokeSyncs, 0.5);
    state.counters["not_shown"] = notShown;
}
#define COMMAND_CASE(name, command)                             \
    BENCHMARK_CAPTURE(BM_Command, name, command)                \
        ->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {0, 50}}) \
        ->ArgNames({"place", "sync_ms"})                        \
        ->UseManualTime()                                       \
        ->Iterations(5)                                         \
        ->Unit(benchmark::kMillisecond)
COMMAND_CASE(undo, kUndo);
COMMAND_CASE(redo, kRedo);
COMMAND_CASE(eye, kEye);
COMMAND_CASE(opacity, kOpacity);
COMMAND_CASE(layer_added, kLayerAdded);
COMMAND_CASE(layer_removed, kLayerRemoved);

}  // namespace

BENCHMARK_MAIN();
