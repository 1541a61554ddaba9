// The animate action: frames shown from their share of each loop on, the loop count, the sprite's
// own frame put back, the reverse and copies, and targets that are not sprites.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionSprite.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// Frames A, B, C, D: the four 4 x 4 corners of one 8 x 8 texture; a sprite showing D.
class AnimateTest : public ActionGLTest {
protected:
    void SetUp() override {
        ActionGLTest::SetUp();
        // Every pixel is the same white, so the frames differ only in their rectangles.
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSizeMake(8, 8));
        texture->autorelease();
        for (int i = 0; i < 4; ++i) {
            // The remainder picks the column and the quotient the row: A at (0, 0), B at (4, 0), C
            // at (0, 4), D at (4, 4). The extra reference keeps the frames for the whole test and
            // is given back in TearDown.
            spriteFrames[i] = CCSpriteFrame::createWithTexture(texture, CCRectMake((i % 2) * 4, (i / 2) * 4, 4, 4));
            spriteFrames[i]->retain();
        }
        sprite = CCSprite::createWithTexture(texture);
        // D is in none of the animations built by abc, so a test can tell the sprite's own frame
        // from one that was played.
        sprite->setDisplayFrame(spriteFrames[3]);
        scene->addChild(sprite);
    }
    void TearDown() override {
        for (CCSpriteFrame* f : spriteFrames) {
            f->release();
        }
        ActionGLTest::TearDown();
    }

    // An animation of frames A, B, C with the given delay units.
    CCAnimation* abc(float a, float b, float c, float delayPerUnit, unsigned int loops) {
        CCArray* list = CCArray::create();
        float units[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrames[i], units[i], nullptr);
            list->addObject(frame);
            // The array holds its own reference, so the one from new is dropped here.
            frame->release();
        }
        return CCAnimation::create(list, delayPerUnit, loops);
    }

    // Which of A, B, C, D the sprite shows.
    char shown() {
        // The frames are asked in order and the first match wins; '?' stands for a sprite showing
        // none of the four.
        for (int i = 0; i < 4; ++i) {
            if (sprite->isFrameDisplayed(spriteFrames[i])) {
                return static_cast<char>('A' + i);
            }
        }
        return '?';
    }

    CCTexture2D* texture = nullptr;
    CCSpriteFrame* spriteFrames[4] = {};
    CCSprite* sprite = nullptr;
};

TEST_F(AnimateTest, FramesShowFromTheirShareOfEachLoopOnAndTheLastOneEnds) {
    // units 1, 2, 1 at 0.1 s: frames begin at 0, 0.25 and 0.75 of a 0.4 s loop; two loops
    CCAnimate* animate = CCAnimate::create(abc(1, 2, 1, 0.1f, 2));
    ASSERT_NE(animate, nullptr);
    // Four delay units of 0.1 s make a loop of 0.4 s, and two loops make 0.8 s.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);

    animate->startWithTarget(sprite);
    std::string seen;
    // Doubling t gives the place in the loops: 0.1 is 0.2 of the first loop (A), 0.3 is 0.6 (B),
    // 0.4 is 0.8 (C), 0.65 is 0.3 of the second (B) and 0.9 is 0.8 of it (C). At 1.0 the last
    // frame has to stay.
    for (float t : {0.0f, 0.1f, 0.3f, 0.4f, 0.65f, 0.9f, 1.0f}) {
        animate->update(t);
        seen += shown();
    }
    // at t = 0.65 the second loop has begun: A and then B are passed in one update
    EXPECT_EQ(seen,
              "AAB"
              "C"
              "BC"
              "C");
}

TEST_F(AnimateTest, TheSpritesOwnFrameComesBackOnlyWhenTheAnimationAsks) {
    CCAnimation* animation = abc(1, 1, 1, 0.1f, 1);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(CCAnimate::create(animation));
    // The animation lasts 0.3 s and the first tick only starts it at 0, so four ticks are needed
    // and the fifth leaves room for rounding.
    frames(5, 0.1);
    EXPECT_EQ(shown(), 'D');
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    // The same animation without the restore flag, again starting from D, has to leave its last
    // frame on the sprite.
    sprite->runAction(CCAnimate::create(abc(1, 1, 1, 0.1f, 1)));
    frames(5, 0.1);
    EXPECT_EQ(shown(), 'C');
}

TEST_F(AnimateTest, AnAnimationWithoutDelaysStillEndsOnItsLastFrame) {
    CCAnimate* animate = CCAnimate::create(abc(1, 1, 1, 0.0f, 1));
    ASSERT_NE(animate, nullptr);
    // All delays are 0, yet the duration is the smallest step above it, so the action still has a
    // start and an end: the first tick shows A at progress 0, the second passes the end and shows
    // C.
    EXPECT_FLOAT_EQ(animate->getDuration(), FLT_EPSILON);
    sprite->runAction(animate);
    frame(0.1);
    EXPECT_EQ(shown(), 'A');
    frame(0.1);
    EXPECT_EQ(shown(), 'C');
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, AFrameOfNoDelayIsPassedOnTheWayToTheNext) {
    CCAnimate* animate = CCAnimate::create(abc(1, 0, 1, 0.1f, 1));
    animate->startWithTarget(sprite);
    // With units 1, 0, 1 both B and C begin at half of the loop. At 0.25 only A has begun; at 0.5
    // both are due in the same update, and the later one has to be what remains.
    animate->update(0.25f);
    EXPECT_EQ(shown(), 'A');
    animate->update(0.5f);
    EXPECT_EQ(shown(), 'C');
}

TEST_F(AnimateTest, TheReverseShowsTheFramesBackwardsWithTheirOwnDelays) {
    CCAnimation* animation = abc(1, 2, 1, 0.1f, 3);
    animation->setRestoreOriginalFrame(true);
    CCAnimate* reversed = static_cast<CCAnimate*>(CCAnimate::create(animation)->reverse());
    ASSERT_NE(reversed, nullptr);
    CCAnimation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames()->count(), 3u);
    std::string order;
    std::vector<float> units;
    for (unsigned int i = 0; i < 3; ++i) {
        CCAnimationFrame* f = static_cast<CCAnimationFrame*>(back->getFrames()->objectAtIndex(i));
        units.push_back(f->getDelayUnits());
        for (int k = 0; k < 3; ++k) {
            // The frames are recognised by their rectangles, which differ for A, B and C, so the
            // test does not need the reversed animation to hold the very same frame objects.
            if (f->getSpriteFrame()->getRect().equals(spriteFrames[k]->getRect())) {
                order += static_cast<char>('A' + k);
            }
        }
    }
    EXPECT_EQ(order, "CBA");
    // The middle 2 shows that B kept its own delay and was not given a default one.
    EXPECT_EQ(units, (std::vector<float>{1, 2, 1}));
    EXPECT_EQ(back->getLoops(), 3u);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    // Four units of 0.1 s over three loops: 1.2 s, the same as forwards.
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.2f);
}

TEST_F(AnimateTest, ACopyPlaysItsOwnCopyOfTheAnimation) {
    CCAnimate* animate = CCAnimate::create(abc(1, 1, 2, 0.5f, 1));
    // copy hands over a reference that the caller owns; autorelease gives it to the pool.
    CCAnimate* copy = static_cast<CCAnimate*>(animate->copy()->autorelease());
    ASSERT_NE(copy->getAnimation(), animate->getAnimation());
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    copy->startWithTarget(sprite);
    // Units 1, 1, 2 begin at 0, 0.25 and 0.5, so this is exactly the point where C takes over.
    copy->update(0.5f);
    EXPECT_EQ(shown(), 'C');
    EXPECT_EQ(CCAnimate::create(nullptr), nullptr);
}

TEST_F(AnimateTest, OnANodeThatIsNotASpriteItDoesNothingAndSaysSoOnce) {
    CCNode* node = addNode();
    // Capturing begins before the action is started, so a message from the start and one from any
    // later frame are both caught.
    testing::internal::CaptureStderr();
    node->runAction(CCAnimate::create(abc(1, 1, 1, 0.1f, 1)));
    frames(5, 0.1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("CCAnimate needs a sprite"), std::string::npos) << said;
    // The second search begins one character after the first hit and must find nothing, so five
    // frames have produced the name only once.
    EXPECT_EQ(said.find("CCAnimate", said.find("CCAnimate") + 1), std::string::npos) << said;
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

}  // namespace
