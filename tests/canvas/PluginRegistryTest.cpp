// The plug-in registry: one instance per module and canvas, calls by name reaching only the
// named module, no call after unregistering, and class-90 events handed back to the module that
// recorded them.
#include "CanvasTestUtil.h"
#include "TestPluginModule.h"

using namespace canvas_test;
using test_plugin::CallsOf;
using test_plugin::kOther;
using test_plugin::kShape;
using test_plugin::Log;
using test_plugin::Module;
using test_plugin::Name;

namespace {

class PluginTest : public CanvasTest {
protected:
    void SetUp() override {
        Log().clear();
        CanvasTest::SetUp();
    }
    void TearDown() override {
        if (handle != nullptr) {
            ZPD_UnregisterPlugin(handle, Name(kShape));
            ZPD_UnregisterPlugin(handle, Name(kOther));
        }
        CanvasTest::TearDown();
    }
    // The newest event of the log with the class.
    myeventinfo Newest(int eventClass) {
        myeventinfo found;
        for (const myeventinfo& ev : Events())
            if (ev.EventClass == eventClass) found = ev;
        return found;
    }
};

}  // namespace

TEST_F(PluginTest, CallsByNameReachOnlyTheNamedModuleWithItsInstanceOnThisCanvas) {
    int window = 0;
    ASSERT_EQ(ZPD_RegisterPlugin(handle, Module(kShape), &window), 0);
    ASSERT_EQ(ZPD_RegisterPlugin(handle, Module(kOther), &window), 0);
    ASSERT_EQ(CallsOf("create").size(), 2u);
    test_plugin::Instance* made[2] = {nullptr, nullptr};
    for (const auto& c : CallsOf("create")) {
        EXPECT_EQ(c.instance->context, static_cast<void*>(handle));
        EXPECT_EQ(c.instance->window, &window);
        made[c.module] = c.instance;
    }
    EXPECT_EQ(canvas()->GetPluginModuleFromPluginName(Name(kOther)), Module(kOther));
    EXPECT_EQ(canvas()->GetPluginModuleFromPluginName("TestOthe"), nullptr);
    EXPECT_EQ(canvas()->GetPluginModuleFromPluginName("TestOtherX"), nullptr);

    struct Step {
        int (*fn)(CanvasHandle, const char*);
        const char* name;
        const char* call;  // what the named module must receive, null for nothing
    };
    const Step steps[] = {
        {ZPD_RunPlugin, "TestOther", "run"},
        {ZPD_StopPlugin, "TestOther", "stop"},
        {ZPD_RunPlugin, "TestShape", "run"},
        {ZPD_RunPlugin, "NoSuchTool", nullptr},
        {ZPD_StopPlugin, "", nullptr},
        {ZPD_UnregisterPlugin, "NoSuchTool", nullptr},
        {ZPD_UnregisterPlugin, "TestOther", "destroy"},
        // Forgotten: no call reaches the module any more.
        {ZPD_RunPlugin, "TestOther", nullptr},
        {ZPD_UnregisterPlugin, "TestOther", nullptr},
    };
    for (const Step& s : steps) {
        Log().clear();
        EXPECT_EQ(s.fn(handle, s.name), 0) << s.name;
        if (s.call == nullptr) {
            EXPECT_TRUE(Log().empty()) << s.name;
            continue;
        }
        ASSERT_EQ(Log().size(), 1u) << s.name << " " << s.call;
        EXPECT_EQ(Log()[0].what, s.call);
        EXPECT_EQ(std::string(Name(Log()[0].module)), s.name);
        EXPECT_EQ(Log()[0].instance, made[Log()[0].module]);
    }
    EXPECT_EQ(canvas()->GetPluginModuleFromPluginName(Name(kOther)), nullptr);
    EXPECT_EQ(canvas()->GetPluginModuleFromPluginName(Name(kShape)), Module(kShape));
}

TEST_F(PluginTest, OneModuleOnTwoCanvasesHasAnInstanceForEach) {
    pelorin_test::TempDir other;
    CanvasHandle second =
        ZPD_OpenDatabaseAndTable2(other.file("b.qvdb").c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
    ASSERT_NE(second, nullptr);
    ZPD_RegisterPlugin(handle, Module(kShape), nullptr);
    ZPD_RegisterPlugin(second, Module(kShape), nullptr);
    ASSERT_EQ(CallsOf("create").size(), 2u);
    test_plugin::Instance* first = CallsOf("create")[0].instance;
    test_plugin::Instance* made = CallsOf("create")[1].instance;
    EXPECT_NE(first, made);
    EXPECT_EQ(first->context, static_cast<void*>(handle));
    EXPECT_EQ(made->context, static_cast<void*>(second));

    Log().clear();
    ZPD_RunPlugin(second, Name(kShape));
    ASSERT_EQ(CallsOf("run").size(), 1u);
    EXPECT_EQ(CallsOf("run")[0].instance, made);

    // Unregistering on one canvas leaves the other's instance registered.
    ZPD_UnregisterPlugin(second, Name(kShape));
    ASSERT_EQ(CallsOf("destroy").size(), 1u);
    EXPECT_EQ(CallsOf("destroy")[0].instance, made);
    ZPD_CloseDatabase(second);
    Log().clear();
    ZPD_RunPlugin(handle, Name(kShape));
    ASSERT_EQ(CallsOf("run").size(), 1u);
    EXPECT_EQ(CallsOf("run")[0].instance, first);
}

TEST_F(PluginTest, ClassNinetyEventsAreHandedBackToTheModuleThatRecordedThem) {
    ZPD_RegisterPlugin(handle, Module(kShape), nullptr);
    ZPD_RegisterPlugin(handle, Module(kOther), nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    const int before = canvas()->GetMaxEventIndex();
    ASSERT_EQ(test_plugin::DoAction(handle, kShape, 1, 64, 64, 64, 0xFF0000FFu), 0);
    // The import logs 10, 80, 11 and moves the newest index; the plug-in's own event takes the
    // next index and leaves the newest index where it was.
    EXPECT_EQ(canvas()->GetEventIndex(), before + 4);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), before + 3);
    const myeventinfo recorded = Newest(90);
    ASSERT_EQ(recorded.EventIndex, before + 4);
    EXPECT_EQ(recorded.FileNameFrom, "TestShape");
    EXPECT_EQ(recorded.FileName, "64#64#64#4278190335");

    using HandBack = int (CPaintCanvas::*)(const myeventinfo&);
    const struct {
        HandBack fn;
        const char* call;
    } kinds[] = {{&CPaintCanvas::UndoPluginEvent, "undo"},
                 {&CPaintCanvas::RedoPluginEvent, "redo"},
                 {&CPaintCanvas::PlayPluginEvent, "play"}};
    for (const auto& k : kinds) {
        Log().clear();
        EXPECT_EQ((canvas()->*k.fn)(recorded), 0);
        ASSERT_EQ(Log().size(), 1u) << k.call;
        const test_plugin::Call& c = Log()[0];
        EXPECT_EQ(c.what, k.call);
        EXPECT_EQ(c.module, kShape);
        EXPECT_EQ(c.event.EventIndex, recorded.EventIndex);
        EXPECT_EQ(c.event.StrokeID, recorded.StrokeID);
        EXPECT_EQ(c.event.EventClass, 90);
        EXPECT_EQ(c.event.Para1, 1.0f);
        EXPECT_EQ(c.event.Para3, 1.0f);
        EXPECT_EQ(c.event.FileName, recorded.FileName);
        EXPECT_EQ(c.event.FileNameFrom, recorded.FileNameFrom);
    }

    // A module that is no longer registered is never reached.
    ZPD_UnregisterPlugin(handle, Name(kShape));
    Log().clear();
    for (const auto& k : kinds) EXPECT_EQ((canvas()->*k.fn)(recorded), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(PluginTest, RecordEventWritesNothingWhileUndoing) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    const int cursor = canvas()->GetEventIndex();
    myeventinfo ev;
    ev.EventClass = 90;
    ev.FileNameFrom = "TestShape";
    EXPECT_EQ(ZPD_RecordEvent(handle, &ev), 0);
    EXPECT_EQ(canvas()->GetEventIndex(), cursor);
    for (const myeventinfo& e : Events()) EXPECT_NE(e.EventClass, 90);
}

// Undo and redo reach a plug-in through the canvas's own walk over the log.
TEST_F(PluginTest, UndoAndRedoThroughTheLogReachThePlugin) {
    Brush();  // the host's first brush: the log's second event, which undo never passes
    ZPD_RegisterPlugin(handle, Module(kShape), nullptr);
    ZPD_RunPlugin(handle, Name(kShape));
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> empty = Shown();
    ASSERT_EQ(test_plugin::DoAction(handle, kShape, 1, 64, 64, 64, 0xFF0000FFu), 0);
    const myeventinfo recorded = Newest(90);
    const int importEnd = recorded.EventIndex - 1;

    // Undo hands the event over; the plug-in's nested undo takes the import back.
    Log().clear();
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(CallsOf("undo").size(), 1u);
    EXPECT_EQ(CallsOf("undo")[0].event.FileName, recorded.FileName);
    EXPECT_LT(canvas()->GetEventIndex(), importEnd);
    EXPECT_EQ(Shown(), empty);

    // Redo repeats the import and stops at its end, the newest index: the plug-in's redo is not
    // reached.
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(canvas()->GetEventIndex(), importEnd);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    EXPECT_TRUE(CallsOf("redo").empty());
}
