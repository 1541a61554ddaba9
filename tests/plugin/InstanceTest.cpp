// The per-canvas instance and its main view: built on the first run only, hidden by stop and
// shown again by run, destroyed with the instance, handed the shape events a playback meets; the
// tool's state as isActive reports it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DrawGraphicModule.h"
#include "PelorinPluginDrawGraphic.h"
#include "kestrum/store/EventInfo.h"

namespace {

// What the fake main views went through, in order.
struct ViewLog {
    int built = 0;
    int destroyed = 0;
    std::vector<bool> hidden;  // every setHidden
    int played = 0;            // shape events handed to the view
    void* context = nullptr;
    void* window = nullptr;
};

ViewLog& Log() {
    static ViewLog log;
    return log;
}

class FakeMainView : public DrawGraphicMainViewBase {
public:
    ~FakeMainView() override { Log().destroyed++; }
    void setHidden(bool hidden) override { Log().hidden.push_back(hidden); }
    void dealPlay(myeventinfo*) override { Log().played++; }
};

std::unique_ptr<DrawGraphicMainViewBase> MakeFakeView(void* context, void* window) {
    Log().built++;
    Log().context = context;
    Log().window = window;
    return std::make_unique<FakeMainView>();
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log() = ViewLog();
        SetDrawGraphicMainViewFactory(MakeFakeView);
        record = NewDrawGraphicModule();
    }
    void TearDown() override {
        DeleteDrawGraphicModule(record);
        SetDrawGraphicMainViewFactory(nullptr);
    }
    QV_PLUGIN_MODULE* record = nullptr;
    int canvas = 0, window = 0;
};

TEST_F(InstanceTest, TheFirstRunBuildsTheMainViewAndLaterRunsShowItAgain) {
    void* instance = record->create(&canvas, &window);
    EXPECT_EQ(Log().built, 0);
    // A stop before any run only clears the flag.
    EXPECT_EQ(record->stop(instance), 0);
    EXPECT_EQ(record->isActive(instance), 0);
    EXPECT_TRUE(Log().hidden.empty());

    record->run(instance);
    EXPECT_EQ(Log().built, 1);
    EXPECT_EQ(Log().context, &canvas);
    EXPECT_EQ(Log().window, &window);
    DrawGraphicMainViewBase* view = static_cast<PelorinPluginDrawGraphic*>(instance)->getMainView();
    ASSERT_NE(view, nullptr);
    // A second run while running changes nothing.
    record->run(instance);
    EXPECT_EQ(Log().built, 1);
    EXPECT_TRUE(Log().hidden.empty());

    record->stop(instance);
    record->run(instance);
    EXPECT_EQ(Log().built, 1);
    EXPECT_EQ(static_cast<PelorinPluginDrawGraphic*>(instance)->getMainView(), view);
    EXPECT_EQ(Log().hidden, (std::vector<bool>{true, false}));
    EXPECT_EQ(record->isActive(instance), 1);
    // a shape event met in a playback goes to the view, which replays it by its kind
    myeventinfo event;
    EXPECT_EQ(record->play(instance, &event), 0);
    EXPECT_EQ(Log().played, 1);

    EXPECT_EQ(record->destroy(instance), 0);
    EXPECT_EQ(Log().destroyed, 1);
}

TEST_F(InstanceTest, WithoutViewsTheToolStillRunsAndStops) {
    SetDrawGraphicMainViewFactory(nullptr);
    void* instance = record->create(&canvas, nullptr);
    record->run(instance);
    EXPECT_EQ(record->isActive(instance), 1);
    EXPECT_EQ(static_cast<PelorinPluginDrawGraphic*>(instance)->getMainView(), nullptr);
    record->stop(instance);
    EXPECT_EQ(record->isActive(instance), 0);
    record->destroy(instance);
    EXPECT_EQ(Log().built, 0);
}

}  // namespace
