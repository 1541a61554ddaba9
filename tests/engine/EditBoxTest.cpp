// The edit box on its headless back end: size and background, fonts passed on only when both
// halves are known, text as the back end holds it, the tap that opens the editor, states
// without their own backgrounds, and the text each input mode accepts.
#include <gtest/gtest.h>

#include "CCEditBox.h"
#include "ControlTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;

namespace {

// Changes settings through the edit box and reads them back from its headless back end, which also
// counts how often the editor was opened. Some tests write to the back end directly, as a typing
// user would, to see whether the box asks it for the current value. The input mode test needs
// neither scene nor box, because it calls a free function on plain text.
class EditBoxTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        background = CCScale9Sprite::create(solidImage("field.png", 12, 12, 0xEEEEEEFFu).c_str());
        box = CCEditBox::create(CCSizeMake(200, 30), background);
        ASSERT_NE(box, nullptr);
        box->setPosition(ccp(160, 120));
        scene->addChild(box);
        // The cast gives null if the box was built on another back end. A fatal failure here makes
        // the test framework skip the test body.
        impl = dynamic_cast<CCEditBoxImplHeadless*>(box->getEditBoxImpl());
        ASSERT_NE(impl, nullptr);
    }

    // These are plain pointers that hold no reference. The box is kept alive by the scene, so a
    // test that removes it must retain it first.
    CCScale9Sprite* background = nullptr;
    CCEditBox* box = nullptr;
    CCEditBoxImplHeadless* impl = nullptr;
};

}  // namespace

TEST_F(EditBoxTest, TheBoxHasExactlyItsSizeAndATapOpensTheEditorWithoutZooming) {
    EXPECT_TRUE(box->getContentSize().equals(CCSizeMake(200, 30)));
    EXPECT_TRUE(background->getContentSize().equals(CCSizeMake(200, 30)));
    EXPECT_TRUE(impl->position().equals(ccp(160, 120)));
    // The box is centred on (160, 120) and 200 wide, so it spans x from 60 to 260: 100 is inside
    // and 300 is outside. Pressing alone must not open the editor.
    touchBegin(100, 120);
    EXPECT_EQ(impl->openCount(), 0);
    touchEnd(100, 120);
    EXPECT_EQ(impl->openCount(), 1);
    EXPECT_TRUE(impl->isEditing());
    frame(0);
    // An animation started by the tap would have had time to change the scale by now.
    frame(0.1);
    EXPECT_FLOAT_EQ(box->getScale(), 1.0f);

    touchBegin(100, 120);
    touchEnd(300, 120);  // released outside: stays as it was
    EXPECT_EQ(impl->openCount(), 1);

    // The scene's reference goes away with removeChild. This one keeps the box, and the back end
    // read below, alive until the check is done.
    box->retain();
    scene->removeChild(box, false);  // leaving the scene closes the editor
    EXPECT_FALSE(impl->isEditing());
    box->release();
}

TEST_F(EditBoxTest, FontsReachTheBackEndOnlyWhenNameAndSizeAreKnown) {
    box->setFontSize(18);
    // -1 shows that the size alone was held back. Once the name arrives, both go over together.
    EXPECT_EQ(impl->fontSize(), -1);
    box->setFontName("Arial");
    EXPECT_EQ(impl->fontName(), "Arial");
    EXPECT_EQ(impl->fontSize(), 18);
    box->setFont(NULL, 30);  // a null name is neither kept nor passed on
    // The null name discards the whole call, so its size of 30 is dropped too.
    EXPECT_EQ(impl->fontSize(), 18);

    box->setPlaceholderFontName("Arial");
    EXPECT_EQ(impl->placeholderFontSize(), -1);
    box->setPlaceholderFontSize(11);
    EXPECT_EQ(impl->placeholderFontSize(), 11);
}

TEST_F(EditBoxTest, TextIsWhatTheBackEndHoldsAndNullChangesNothing) {
    EXPECT_STREQ(box->getText(), "");
    box->setText("hello");
    impl->setText("hello, typed");  // what the user typed into the field
    EXPECT_STREQ(box->getText(), "hello, typed");
    box->setText(NULL);
    EXPECT_STREQ(box->getText(), "hello, typed");
    box->setPlaceHolder("Name");
    box->setPlaceHolder(NULL);
    EXPECT_STREQ(box->getPlaceHolder(), "Name");
    EXPECT_EQ(impl->placeHolder(), "Name");
    box->setMaxLength(5);
    EXPECT_EQ(box->getMaxLength(), 5);
    EXPECT_EQ(impl->getMaxLength(), 5);
}

TEST_F(EditBoxTest, WithoutPressedAndDisabledBackgroundsTheNormalOneServesEveryState) {
    EXPECT_EQ(box->getBackgroundSpriteForState(CCControlStateHighlighted), background);
    EXPECT_EQ(box->getBackgroundSpriteForState(CCControlStateDisabled), background);
    CCScale9Sprite* pressed = CCScale9Sprite::create(solidImage("p.png", 12, 12, 0xFFu).c_str());
    // The normal background is a different sprite, so getting pressed back cannot be the fallback.
    CCEditBox* other = CCEditBox::create(CCSizeMake(50, 20), CCScale9Sprite::create(), pressed);
    EXPECT_EQ(other->getBackgroundSpriteForState(CCControlStateHighlighted), pressed);
}

TEST_F(EditBoxTest, ADelegateThatIsGoneIsForgotten) {
    struct Listener : CCObject, CCEditBoxDelegate {
        void editBoxReturn(CCEditBox*) override {}
    };
    Listener* listener = new Listener();
    box->setDelegate(listener);
    EXPECT_EQ(impl->getDelegate(), listener);
    // new gave the only reference and setDelegate adds none, so this deletes the listener. The box
    // and the back end must both read null afterwards, or one would keep a dangling pointer.
    listener->release();
    EXPECT_EQ(box->getDelegate(), nullptr);
    EXPECT_EQ(impl->getDelegate(), nullptr);
}

TEST(EditBoxInputModes, EachModeAcceptsItsTextAndItsPartTypedForms) {
    struct Case {
        EditBoxInputMode mode;
        const char* text;
        bool fits;
    };
    // Unfinished input has to pass: -12.5 starts as a lone minus, and a field can be emptied. A
    // second point, a letter or a decimal comma can be refused at once.
    const Case cases[] = {
        {kEditBoxInputModeAny, "anything at all, é", true},
        {kEditBoxInputModeSingleLine, "two\nlines", false},
        {kEditBoxInputModeNumeric, "-12.5", true},
        {kEditBoxInputModeNumeric, "-", true},
        {kEditBoxInputModeNumeric, "", true},
        {kEditBoxInputModeNumeric, "1.2.3", false},
        {kEditBoxInputModeNumeric, "12a", false},
        {kEditBoxInputModeDecimal, "3.", true},
        {kEditBoxInputModeDecimal, "3,5", false},
        {kEditBoxInputModePhoneNumber, "+49 (0) 30-123#", true},
        {kEditBoxInputModePhoneNumber, "call me", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ccEditBoxTextFitsInputMode(c.mode, c.text), c.fits) << c.mode << " '" << c.text << "'";
    }
}
