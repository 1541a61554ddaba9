// Scrolling a table view of 10,000 rows: the frames of a fling (the offset moves 40 points a
// frame, the window's rows are recycled and drawn) and how many cells were ever made, next to a
// plain container that holds every row as a node and is moved and drawn the same way.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CCTableView.h"
#include "EngineStage.h"
#include "cocoa/CCAutoreleasePool.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

const unsigned int kRows = 10000;
const float kRowHeight = 20;
const float kWindow = 200;    // 10 rows in sight
const float kFlingStep = 40;  // points a frame

CCLayerColor* rowFace(unsigned int idx) {
    return CCLayerColor::create(ccc4(GLubyte(idx * 7), GLubyte(idx * 13), 90, 255), kWindow, kRowHeight - 1);
}

class TenThousandRows : public CCObject, public CCTableViewDataSource {
public:
    CCSize cellSizeForTable(CCTableView*) override { return CCSizeMake(kWindow, kRowHeight); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        CCTableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = new CCTableViewCell();
            cell->autorelease();
            cell->addChild(rowFace(idx));
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return kRows; }

    int64_t created = 0;
};

void BM_TableViewFlingFrame(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    bench::Stage stage(256);
    TenThousandRows rows;
    CCTableView* table = CCTableView::create(&rows, CCSizeMake(kWindow, kWindow));
    table->retain();
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    const float lowest = table->minContainerOffset().y;
    float y = lowest;
    for (auto _ : state) {
        y += kFlingStep;
        if (y > 0) y = lowest;
        table->setContentOffset(ccp(0, y));
        table->visit();
    }
    glFinish();
    state.counters["cells_created"] = double(rows.created);
    state.counters["cells_in_use"] = double(table->numberOfCellsInUse());
    table->release();
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_TableViewFlingFrame)->Unit(benchmark::kMicrosecond);

// Every row a node of one container in a clipping scroll view: no reuse, everything visited.
void BM_PlainContainerOfAllRowsFrame(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    bench::Stage stage(256);
    CCScrollView* view = CCScrollView::create(CCSizeMake(kWindow, kWindow));
    view->retain();
    for (unsigned int i = 0; i < kRows; ++i) {
        CCLayerColor* face = rowFace(i);
        face->setPosition(ccp(0, float(i) * kRowHeight));
        view->addChild(face);
    }
    view->setContentSize(CCSizeMake(kWindow, kRows * kRowHeight));
    CCPoolManager::sharedPoolManager()->pop();
    const float lowest = view->minContainerOffset().y;
    float y = lowest;
    for (auto _ : state) {
        y += kFlingStep;
        if (y > 0) y = lowest;
        view->setContentOffset(ccp(0, y));
        view->visit();
    }
    glFinish();
    state.counters["cells_created"] = double(kRows);
    view->release();
}
BENCHMARK(BM_PlainContainerOfAllRowsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
