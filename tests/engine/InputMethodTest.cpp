// The input-method dispatcher: attaching and detaching delegates, typed text to the attached
// one, keyboard notifications to all, newest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_input_node/CCIMEDelegate.h"
#include "text_input_node/CCIMEDispatcher.h"

using namespace pel2d;

namespace {

// Drives the shared input-method dispatcher with small recording delegates and checks who is
// called and in which order. The editors log to this one list, so calls to different editors can
// be compared in sequence, while typed text goes into each editor's own string. An editor is known
// to the dispatcher from construction to destruction, but attachment has to be asked for. The
// dispatcher outlives the tests; the editors are locals and leave it at the end of their scope.
std::vector<std::string> g_calls;

class Editor : public CCIMEDelegate {
public:
    Editor(const std::string& name, bool willing) : m_name(name), m_willing(willing) {}

    std::string text;

protected:
    bool canAttachWithIME() override { return m_willing; }
    // The same flag answers both questions, so a willing editor also gives way when another one
    // attaches.
    bool canDetachWithIME() override { return m_willing; }
    void didAttachWithIME() override { g_calls.push_back(m_name + ".attached"); }
    void didDetachWithIME() override { g_calls.push_back(m_name + ".detached"); }
    // Takes exactly len bytes, so the text needs no terminator.
    void insertText(const char* t, int len) override { text.append(t, len); }
    void deleteBackward() override {
        // pop_back on an empty string is undefined, hence the check. It removes one byte, which is
        // one character for the ASCII typed here.
        if (!text.empty()) text.pop_back();
    }
    const char* getContentText() override { return text.c_str(); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { g_calls.push_back(m_name + ".willShow"); }

private:
    std::string m_name;
    bool m_willing;
};

class InputMethodTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
};

}  // namespace

TEST_F(InputMethodTest, TextGoesToTheAttachedDelegateOnly) {
    Editor a("a", true), b("b", true);
    // With nobody attached the content is an empty string, not null.
    EXPECT_STREQ(ime->getContentText(), "");
    ime->dispatchInsertText("x", 1);  // nobody attached: nothing

    ASSERT_TRUE(a.attachWithIME());
    ime->dispatchInsertText("hello", 5);
    ime->dispatchInsertText("ignored", 0);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(a.text, "hell");
    EXPECT_STREQ(ime->getContentText(), "hell");

    // moving the attachment detaches the old one first
    g_calls.clear();
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.detached", "b.attached"}));
    g_calls.clear();
    ASSERT_TRUE(b.attachWithIME());  // the same one again: both calls
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.detached", "b.attached"}));
    EXPECT_FALSE(a.detachWithIME());  // not attached
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
}

TEST_F(InputMethodTest, AnUnwillingDelegateCannotAttachAndADestroyedOneIsForgotten) {
    Editor willing("w", true);
    {
        Editor reluctant("r", false);
        EXPECT_FALSE(reluctant.attachWithIME());
        ASSERT_TRUE(willing.attachWithIME());
        EXPECT_FALSE(reluctant.attachWithIME());  // it would have to accept as well
        // A refused attempt leaves the earlier attachment in place.
        EXPECT_EQ(ime->attachedDelegate(), &willing);
    }
    {
        Editor temporary("t", true);
        // This takes the attachment from willing; the clear below drops the calls that causes.
        // Once temporary is gone nobody is attached: the attachment does not fall back to willing.
        ASSERT_TRUE(temporary.attachWithIME());
        g_calls.clear();
    }
    EXPECT_TRUE(g_calls.empty());  // no detach call on destruction
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
    EXPECT_STREQ(ime->getContentText(), "");
}

TEST_F(InputMethodTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    // Neither editor is attached or willing, and a notification needs neither. They are
    // constructed left to right, so newer is registered last and called first.
    Editor older("older", false), newer("newer", false);
    CCIMEKeyboardNotificationInfo info = {};
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"newer.willShow", "older.willShow"}));
}
