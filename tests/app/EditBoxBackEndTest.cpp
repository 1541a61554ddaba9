// The edit box's desktop back end in the real window: the line edit over the box, what typing,
// Return and a click on the canvas (after typing or not) tell the delegate, text set from code,
// placeholder, font, colour, and the length limit and input mode for typed and pasted text alike.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <string>
#include <vector>

#include "CCEditBox.h"
#include "CCEditBoxImplQt.h"
#include "CCScene.h"
#include "EditBoxImplQt.h"
#include "EngineWindow.h"
#include "ImageFiles.h"
#include "TempDir.h"
#include "WaitLimit.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace pelorin_test;

namespace {

// Notes each delegate call as one string, in the order of arrival, so a test can compare a whole
// sequence at once. As a CCObject it is reference counted, which the last test of this fixture
// uses to let a delegate go while editing is under way.
class Listener : public CCObject, public CCEditBoxDelegate {
public:
    void editBoxEditingDidBegin(CCEditBox*) override { log.push_back("begin"); }
    // The text is read back from the box, not passed in, so "end ab" also shows that the box
    // already held "ab" when the end was reported.
    void editBoxEditingDidEnd(CCEditBox* box) override { log.push_back(std::string("end ") + box->getText()); }
    void editBoxTextChanged(CCEditBox*, const std::string& text) override { log.push_back("changed " + text); }
    void editBoxReturn(CCEditBox*) override { log.push_back("return"); }

    std::vector<std::string> log;
};

// A 200 x 30 box centred at (200, 150) of a 400 x 300 window: its top left corner is 100
// points from the left and 135 from the top.
class EditBoxBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the box is created: the cast to CCEditBoxImplQt further down holds only if
        // the box got its implementation from this back end.
        CCEditBoxImplQt::install();
        ASSERT_TRUE(window.start());
        ASSERT_TRUE(window.waitFrames(2));
        window.window().activateWindow();
        // Qt gives keyboard focus only to widgets of the active window, so without this wait the
        // hasFocus() checks and the end of editing on a lost focus would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window(), pelorin_test::kWaitLimitMs));

        // 12 x 12 pixels of 4 bytes each make 576 bytes, all set to 200.
        std::vector<uint8_t> grey(12 * 12 * 4, 200);
        std::string file = files.file("field.png");
        ASSERT_TRUE(WritePng(file, grey, 12, 12));
        // Loading the sprite's image makes a texture, which needs the view's GL context to be
        // current. The lock lasts until SetUp returns.
        ViewContextLock context(window.view());
        ASSERT_TRUE(context.locked());
        box = CCEditBox::create(CCSizeMake(200, 30), CCScale9Sprite::create(file.c_str()));
        ASSERT_NE(box, nullptr);
        box->setPosition(ccp(200, 150));
        box->setDelegate(&listener);
        // The scene now keeps the box alive; the fixture's own pointer holds no reference.
        window.app().scene()->addChild(box);
        field = static_cast<CCEditBoxImplQt*>(box->getEditBoxImpl())->controller()->textField();
        ASSERT_NE(field, nullptr);
    }

    // GoogleTest runs this even when an ASSERT in SetUp failed, hence the null check on the box.
    // The box goes first, with the context locked, while the window and its view still exist.
    void TearDown() override {
        if (box != nullptr) {
            ViewContextLock context(window.view());
            box->removeFromParentAndCleanup(true);
        }
        window.stop();
        // The factory is static state that outlives the fixture, so it is cleared for the tests
        // that run afterwards.
        CCEditBoxImpl::setSystemFactory(nullptr);
    }

    // A click on the box opens the field; the delegate's log starts afresh.
    void startEditing() {
        // The control event is sent straight to the box, so no mouse position or hit test takes
        // part in opening the field.
        box->sendActionsForControlEvents(CCControlEventTouchUpInside);  // a tap ending inside
        QApplication::processEvents();
        // A failed ASSERT here leaves only this helper; the calling test goes on, though it is
        // marked as failed.
        ASSERT_TRUE(field->hasFocus());
        // Drops the "begin" entry, so the logs expected after startEditing() hold only what
        // follows it.
        listener.log.clear();
    }

    TempDir files;
    EngineWindow window{ccc4(30, 30, 30, 255), 1, 400, 300};
    Listener listener;
    CCEditBox* box = nullptr;
    QLineEdit* field = nullptr;
};

}  // namespace

TEST_F(EditBoxBackEnd, TheFieldLiesOverTheBoxWithATwoThirdsSystemFont) {
    EXPECT_TRUE(field->isVisible());
    // The engine counts y upwards from the bottom and Qt downwards from the top: x = 200 - 200 / 2
    // = 100, y = 300 - (150 + 30 / 2) = 135.
    EXPECT_EQ(field->geometry(), QRect(100, 135, 200, 30));
    // Two thirds of the box height: 30 * 2 / 3 = 20.
    EXPECT_EQ(field->font().pixelSize(), 20);
    EXPECT_EQ(field->parentWidget(), &window.view());

    box->setPosition(ccp(150, 100));  // moving the box moves the field
    // x = 150 - 100 = 50 and y = 300 - (100 + 15) = 185: a lower y in the engine puts the field
    // further down in Qt.
    EXPECT_EQ(field->pos(), QPoint(50, 185));

    // Keeps the box alive between leaving the scene and being added again; the matching release
    // comes once the scene holds it.
    box->retain();
    box->removeFromParentAndCleanup(false);  // off the scene: no field over the canvas
    EXPECT_FALSE(field->isVisible());
    window.app().scene()->addChild(box);
    box->release();
    EXPECT_TRUE(field->isVisible());
}

TEST_F(EditBoxBackEnd, TypedTextReachesTheDelegateWithEveryChangeAndReturnEndsTheEditing) {
    // Opened by hand, not through startEditing(), because that would clear the "begin" this test
    // expects.
    box->sendActionsForControlEvents(CCControlEventTouchUpInside);
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(box->getEditBoxImpl()->isEditing());
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B);
    QTest::keyClick(field, Qt::Key_Return);
    // One "changed" for each key with the whole text so far, then the end before the return.
    std::vector<std::string> expected = {"begin", "changed a", "changed ab", "end ab", "return"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_STREQ(box->getText(), "ab");
    EXPECT_FALSE(field->hasFocus());  // back to the canvas
    EXPECT_FALSE(box->getEditBoxImpl()->isEditing());
}

TEST_F(EditBoxBackEnd, AClickOnTheCanvasEndsTheEditing) {
    startEditing();
    QTest::keyClicks(field, "hi");
    // (20, 20) is outside the field, which starts at (100, 135), so the canvas gets the click.
    QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QApplication::processEvents();
    std::vector<std::string> expected = {"changed h", "changed hi", "end hi", "return"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(EditBoxBackEnd, AClickOnTheCanvasWithoutTypingEndsTheEditingToo) {
    startEditing();
    QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QApplication::processEvents();
    // Nothing was typed, so the box's text is empty and the entry is "end " with its trailing
    // space.
    std::vector<std::string> expected = {"end ", "return"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_FALSE(box->getEditBoxImpl()->isEditing());

    // typed, then Return, then the focus leaving: one end
    startEditing();
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QApplication::processEvents();
    // The first round left the box empty, so the text is just "x". Return already ended the
    // editing, and the click after it adds no second "end" or "return".
    expected = {"changed x", "end x", "return"};
    EXPECT_EQ(listener.log, expected);
}

TEST_F(EditBoxBackEnd, TextFromCodeIsNoUserChange) {
    startEditing();
    box->setText("set by the program");
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(field->text(), QString("set by the program"));
}

TEST_F(EditBoxBackEnd, PlaceholderFontAndColourApply) {
    box->setPlaceHolder("Type here");
    box->setFont("DejaVu Sans", 14);
    box->setFontColor(ccc3(255, 0, 0));
    box->setPlaceholderFontColor(ccc3(0, 0, 255));
    EXPECT_EQ(field->placeholderText(), QString("Type here"));
    // family() gives the name that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(field->font().family(), QString("DejaVu Sans"));
    // The size given replaces the 20 pixels derived from the box height.
    EXPECT_EQ(field->font().pixelSize(), 14);
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(0, 0, 255));
}

TEST_F(EditBoxBackEnd, TheLengthLimitHoldsForTypingAndPasting) {
    box->setMaxLength(5);
    startEditing();
    QTest::keyClicks(field, "abcdefg");
    EXPECT_EQ(field->text(), QString("abcde"));
    // Only the last entry is compared: whatever the refused "f" and "g" did, the delegate last
    // heard of five letters.
    EXPECT_EQ(listener.log.back(), "changed abcde");

    // Empties the field so the paste has all five places free; of the nine digits the first five
    // stay.
    field->clear();
    QApplication::clipboard()->setText("123456789");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString("12345"));
    EXPECT_STREQ(box->getText(), "12345");
}

TEST_F(EditBoxBackEnd, ANumericBoxRefusesLettersTypedOrPasted) {
    box->setInputMode(kEditBoxInputModeNumeric);
    startEditing();
    QTest::keyClicks(field, "-1x2.5");
    // Only the "x" is refused; the sign, the digits and the point pass, and typing goes on after
    // the refused key.
    EXPECT_EQ(field->text(), QString("-12.5"));
    QApplication::clipboard()->setText("7 apples");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // A paste is taken whole or not at all: not even the 7 of "7 apples" gets in.
    EXPECT_EQ(field->text(), QString("-12.5"));
    QApplication::clipboard()->setText("75");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The accepted paste goes in at the cursor, at the end: "-12.5" followed by "75".
    EXPECT_EQ(field->text(), QString("-12.575"));
}

TEST_F(EditBoxBackEnd, ADelegateThatIsGoneHearsNothing) {
    Listener* gone = new Listener();
    box->setDelegate(gone);
    startEditing();
    // Gives up the reference that new created, with the field still open, so the typing and Return
    // below come after the test has let its delegate go.
    gone->release();
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_STREQ(box->getText(), "x");
    // The fixture's listener was replaced by setDelegate(), so it must stay silent too, while the
    // box itself still takes the text.
    EXPECT_TRUE(listener.log.empty());
}
