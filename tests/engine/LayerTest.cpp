// Layers: their touch, keypad and accelerometer registrations while running, and the colour,
// gradient and multiplex layers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "EngineTestSupport.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "shaders/CCShaderCache.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

using namespace pel2d;
using pel2d_test::CallLog;
using pel2d_test::DirectorGLTest;

namespace {

// Drives layers through a bare node that the fixture enters by hand, so that adding and removing a
// layer is what starts and stops it, and then asks the dispatchers what they hold. Handlers are
// looked up afresh after a change of mode, because a standard and a targeted handler are different
// objects. The keypad test sends messages itself and compares the logged callbacks with the
// expected order. The colour and gradient tests need no scene: they create a layer in a bound view
// and read its corner vertices and colours without drawing.
CCTouchHandler* handlerOf(CCLayer* layer) {
    return CCDirector::sharedDirector()->getTouchDispatcher()->findHandler(layer);
}

// The dispatcher hands out the base type, so the kind has to be found with a cast. A null handler
// gives false as well, which is why the callers assert that there is a handler first.
bool isTargeted(CCTouchHandler* h) { return dynamic_cast<CCTargetedTouchHandler*>(h) != nullptr; }

// A layer whose child checks, while it exits, whether the layer still holds a touch handler.
class WatchingChild : public CCNode {
public:
    // Kept without a retain: the layer holds this child, and a retain in the other direction would
    // keep both alive.
    explicit WatchingChild(CCLayer* layer) : m_layer(layer) {}
    void onExit() override {
        layerWasRegistered = handlerOf(m_layer) != nullptr;
        CCNode::onExit();
    }
    // Starts true, so a check for false passes only if onExit has really run and found no handler.
    bool layerWasRegistered = true;

private:
    CCLayer* m_layer;
};

class LayerTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        bindView(480, 320);
        scene = CCNode::create();
        // Makes the scene a running parent, so a layer added later is entered at once; without it
        // addChild would only link the layer and nothing would register.
        scene->onEnter();
    }
    void TearDown() override {
        scene->onExit();
        DirectorGLTest::TearDown();
    }
    CCNode* scene = nullptr;
};

}  // namespace

TEST_F(LayerTest, ANewLayerFillsTheWindowAndIsNotRegistered) {
    CCLayer* layer = CCLayer::create();
    EXPECT_TRUE(layer->getContentSize().equals(CCSizeMake(480, 320)));
    EXPECT_TRUE(layer->getAnchorPoint().equals(ccp(0.5f, 0.5f)));
    // Half of 480 x 320. The layer ignores this anchor for its position, so its origin maps to (0,
    // 0) and not to (-240, -160).
    EXPECT_TRUE(layer->getAnchorPointInPoints().equals(ccp(240, 160)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->convertToWorldSpace(CCPointZero).equals(CCPointZero));
    EXPECT_EQ(layer->getTouchMode(), kCCTouchesAllAtOnce);
    EXPECT_EQ(layer->getTouchPriority(), 0);
    scene->addChild(layer);
    EXPECT_EQ(handlerOf(layer), nullptr);
    EXPECT_TRUE(layer->ccTouchBegan(nullptr, nullptr));  // a plain layer claims every touch
}

TEST_F(LayerTest, TouchRegistrationFollowsTheSwitchModeAndPriorityWhileRunning) {
    CCLayer* layer = CCLayer::create();
    scene->addChild(layer);

    layer->setTouchEnabled(true);
    // The repeated call must not register a second time; the count of 1 below would show it.
    layer->setTouchEnabled(true);
    CCTouchHandler* h = handlerOf(layer);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(isTargeted(h));
    EXPECT_EQ(director->getTouchDispatcher()->getStandardHandlers()->count(), 1u);

    layer->setTouchPriority(-7);              // standard handlers ignore it...
    layer->setTouchMode(kCCTouchesOneByOne);  // ...targeted ones take it, and swallow
    h = handlerOf(layer);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(isTargeted(h));
    EXPECT_EQ(h->getPriority(), -7);
    EXPECT_TRUE(static_cast<CCTargetedTouchHandler*>(h)->isSwallowsTouches());
    EXPECT_EQ(director->getTouchDispatcher()->getStandardHandlers()->count(), 0u);

    layer->setTouchPriority(-7);  // unchanged: no re-registration
    EXPECT_EQ(handlerOf(layer), h);

    layer->setTouchEnabled(false);
    EXPECT_EQ(handlerOf(layer), nullptr);
}

TEST_F(LayerTest, AnOffStageLayerRegistersOnEnterAndLeavesBeforeItsChildrenExit) {
    CCLayer* layer = CCLayer::create();
    layer->setTouchEnabled(true);
    EXPECT_EQ(handlerOf(layer), nullptr);
    WatchingChild* child = new WatchingChild(layer);
    layer->addChild(child);
    // From here on only the layer holds the child.
    child->release();

    scene->addChild(layer);
    EXPECT_NE(handlerOf(layer), nullptr);
    scene->removeChild(layer);
    EXPECT_EQ(handlerOf(layer), nullptr);
    // The child looked during the layer's own exit, so false means that the layer drops its
    // handler before it passes onExit on. Checking after removeChild alone could not tell the two
    // orders apart.
    EXPECT_FALSE(child->layerWasRegistered);

    CCLayer* idle = CCLayer::create();
    idle->setTouchEnabled(true);
    idle->setTouchEnabled(false);  // not running: only the flag
    EXPECT_FALSE(idle->isTouchEnabled());
}

TEST_F(LayerTest, KeypadRegistrationAndDeferredChangesDuringADispatch) {
    class KeyLayer : public CCLayer {
    public:
        KeyLayer(CallLog* log, const std::string& name) : m_log(log), m_name(name) { init(); }
        void keyBackClicked() override {
            m_log->add(m_name + ".back");
            if (hook) hook();
        }
        void keyMenuClicked() override { m_log->add(m_name + ".menu"); }
        std::function<void()> hook;

    private:
        CallLog* m_log;
        std::string m_name;
    };
    CallLog log;
    KeyLayer* a = new KeyLayer(&log, "a");
    KeyLayer* b = new KeyLayer(&log, "b");
    // a is enabled before it enters and b while it is running. Both ways end in a registration,
    // and a, registered first, hears the message first.
    a->setKeypadEnabled(true);
    scene->addChild(a);
    scene->addChild(b);
    b->setKeypadEnabled(true);
    CCKeypadDispatcher* keypad = director->getKeypadDispatcher();

    // a removes itself during the message: b still hears it; a is gone afterwards
    a->hook = [&] {
        // Both requests arrive while the dispatcher walks its delegates and wait until the walk is
        // over, so they neither shift the list under it nor get a called twice.
        keypad->removeDelegate(a);
        keypad->addDelegate(a);
    };
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.back", "b.back"}));
    a->hook = nullptr;
    log.clear();
    keypad->dispatchKeypadMSG(kTypeBackClicked);  // removal first, then addition: a at the end
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b.back", "a.back"}));

    log.clear();
    // A type that matches neither callback calls nobody yet returns true, so the result does not
    // tell whether a delegate was reached.
    EXPECT_TRUE(keypad->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(3)));
    EXPECT_TRUE(log.calls.empty());
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(log.calls.size(), 2u);

    scene->removeChild(a);
    scene->removeChild(b);
    EXPECT_EQ(keypad->getDelegates()->count(), 0u);
    // The layers were made with new, so the test gives up its own references once they have left
    // the scene and the dispatcher.
    a->release();
    b->release();

    // a null delegate is ignored; a delegate that is no engine object cannot be held
    keypad->addDelegate(nullptr);
    EXPECT_EQ(CCKeypadHandler::handlerWithDelegate(nullptr), nullptr);
    EXPECT_EQ(keypad->getDelegates()->count(), 0u);
}

TEST_F(LayerTest, AccelerometerSwitchIsAcceptedAndProducesNothing) {
    CCLayer* layer = CCLayer::create();
    scene->addChild(layer);
    layer->setAccelerometerEnabled(true);
    layer->setAccelerometerInterval(0.1);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(layer->isAccelerometerEnabled());
}

TEST_F(LayerTest, MultiplexShowsOneLayerAtATime) {
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    // The null ends the variable argument list.
    CCLayerMultiplex* mux = CCLayerMultiplex::create(a, b, nullptr);
    scene->addChild(mux);
    EXPECT_EQ(a->getParent(), mux);
    mux->switchTo(1);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), mux);
    EXPECT_TRUE(b->isRunning());
    mux->switchTo(0);
    EXPECT_EQ(a->getParent(), mux);  // kept by the list
    mux->switchTo(7);                // out of range: nothing
    EXPECT_EQ(mux->getEnabledLayer(), 0u);

    // Empties the entry of the layer being left but does not close the gap: index 1 still means b,
    // and index 0 stays in range with nothing behind it.
    mux->switchToAndReleaseMe(1);
    EXPECT_EQ(b->getParent(), mux);
    mux->switchTo(0);  // the emptied entry: nothing
    EXPECT_EQ(mux->getEnabledLayer(), 1u);
}

// colour layers use the built-in programs: a GL context is needed

namespace {

// The tolerance is below one 8-bit step, 1 / 255 = 0.0039, so a colour that is off by a single
// level fails.
void expectColor(const ccColor4F& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-3);
    EXPECT_NEAR(c.g, g, 1e-3);
    EXPECT_NEAR(c.b, b, 1e-3);
    EXPECT_NEAR(c.a, a, 1e-3);
}

class ColorLayerTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        bindView(300, 200);
    }
};

}  // namespace

TEST_F(ColorLayerTest, ACreatedColourLayerFillsTheWindowWithStraightAlphaBlending) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128));
    EXPECT_TRUE(layer->getContentSize().equals(CCSizeMake(300, 200)));
    // The corners run bottom left, bottom right, top left, top right; the gradient weights further
    // down use the same order.
    const ccVertex2F* v = layer->getSquareVertices();
    EXPECT_FLOAT_EQ(v[1].x, 300);
    EXPECT_FLOAT_EQ(v[2].y, 200);
    EXPECT_FLOAT_EQ(v[3].x, 300);
    EXPECT_FLOAT_EQ(v[3].y, 200);
    for (int i = 0; i < 4; ++i) {
        expectColor(layer->getSquareColors()[i], 1, 0, 0, 0.50196f);
    }
    EXPECT_EQ(layer->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(layer->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(layer->getShaderProgram(), CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor"));

    layer->changeWidth(50);
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[1].x, 50);
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[3].x, 50);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 200);

    // Only alpha drops. Red stays 1 because the corner colours are not premultiplied, which fits
    // the GL_SRC_ALPHA source factor.
    layer->setOpacity(0);
    expectColor(layer->getSquareColors()[0], 1, 0, 0, 0);

    // The constructor alone leaves the source factor at GL_ONE; straight alpha comes with the
    // set-up that create adds.
    CCLayerColor* bare = new CCLayerColor();
    EXPECT_EQ(bare->getBlendFunc().src, GLenum(GL_ONE));
    bare->release();
}

struct GradientCase {
    const char* name;
    CCPoint vector;
    bool compressed;
    float bottomLeft, bottomRight, topLeft, topRight;  // weight towards the start colour
};

class Gradient : public ColorLayerTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(Gradient, CornersGetTheirWeightedMixOfStartAndEnd) {
    const GradientCase& c = GetParam();
    // Going from opaque red to transparent blue lets the channels show the weight: 0.1464 gives
    // (0.1464, 0, 0.8536, 0.1464).
    CCLayerGradient* g = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0), c.vector);
    // Set after create, so the corner colours have to be computed again here.
    g->setCompressedInterpolation(c.compressed);
    const float w[4] = {c.bottomLeft, c.bottomRight, c.topLeft, c.topRight};
    for (int i = 0; i < 4; ++i) {
        // red and alpha follow the weight; blue the opposite
        expectColor(g->getSquareColors()[i], w[i], 0, 1 - w[i], w[i]);
    }
}

// Uncompressed weights measure a corner along the unit direction against a half length of sqrt(2).
// For (0, -1) that gives (1.4142 - 1) / 2.8284 = 0.1464 at the bottom and (1.4142 + 1) / 2.8284 =
// 0.8536 at the top. Compression stretches the range to a full 0 and 1. On the diagonal the
// corners already lie sqrt(2) away, so both modes agree.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Gradient,
    ::testing::Values(GradientCase{"downCompressed", ccp(0, -1), true, 0, 0, 1, 1},
                      GradientCase{"downUncompressed", ccp(0, -1), false, 0.1464f, 0.1464f, 0.8536f, 0.8536f},
                      GradientCase{"diagonalCompressed", ccp(1, 1), true, 1, 0.5f, 0.5f, 0},
                      GradientCase{"diagonalUncompressed", ccp(1, 1), false, 1, 0.5f, 0.5f, 0}),
    [](const ::testing::TestParamInfo<GradientCase>& info) { return std::string(info.param.name); });

TEST_F(ColorLayerTest, AGradientWithoutDirectionIsPlainAndOpacityScalesTheStartSide) {
    // A zero vector cannot be normalised, so the start colour is used unmixed; the end colour
    // differs in every channel, so a mix would show.
    CCLayerGradient* g = CCLayerGradient::create(ccc4(10, 20, 30, 255), ccc4(0, 0, 0, 0), CCPointZero);
    expectColor(g->getSquareColors()[0], 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);

    CCLayerGradient* h = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    h->setOpacity(128);
    expectColor(h->getSquareColors()[2], 1, 0, 0, 0.502f);  // top left: the start side
    // Opacity is multiplied in while the corners are computed, 255 x 128 / 255 = 128 or 0.502, and
    // is not written back to the start value.
    EXPECT_EQ(h->getStartOpacity(), 255);
    EXPECT_EQ(h->getEndColor().b, 255);
}
