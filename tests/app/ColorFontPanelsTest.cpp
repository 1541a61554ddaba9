// The colour and font dialogs behind the text bar's and the image-filter bar's buttons: a colour
// chosen in the shared colour dialog reaches the control that asked last, in 0-255 components
// (the dialog holds 8 bits a component, so a half is 127 or 128 as the user sets it);
// a face chosen in the font dialog is posted as its file with its size. No GL view is needed.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>

#include <memory>
#include <string>
#include <vector>

#include "ColorFontPanels.h"
#include "EngineWindow.h"
#include "PlatformHelpers.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// The last dictionary posted under each name it listens to.
class PostRecorder : public CCObject {
public:
    explicit PostRecorder(std::vector<const char*> names) : names_(std::move(names)) {
        for (const char* name : names_) {
            CCNotificationCenter::sharedNotificationCenter()->addObserver(
                this, notificationSelector(PostRecorder::note), name, nullptr);
        }
    }
    ~PostRecorder() override {
        CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(this);
        if (last != nullptr) last->release();
    }
    void note(CCObject* object) {
        ++posts;
        if (last != nullptr) last->release();
        last = static_cast<CCDictionary*>(object);
        last->retain();
    }
    int integer(const char* key) { return static_cast<CCInteger*>(last->objectForKey(key))->getValue(); }

    int posts = 0;
    CCDictionary* last = nullptr;

private:
    std::vector<const char*> names_;
};

class ColorFontPanels : public ::testing::Test {
protected:
    void SetUp() override { pelorin_test::qtApplication(); }
    void TearDown() override { destroyColorFontPanels(); }
};

}  // namespace

TEST_F(ColorFontPanels, AColourReachesTheTextBarsButtonInWholeComponents) {
    PostRecorder font({"notificationTextFontColorChanged"});
    PostRecorder edge({"notificationTextEdgeColorChanged"});
    {
        MyColorPanelMac request(551);
        EXPECT_TRUE(sharedColorDialog()->isVisible());
        EXPECT_TRUE(sharedColorDialog()->testOption(QColorDialog::ShowAlphaChannel));
        EXPECT_EQ(sharedColorDialog()->windowModality(), Qt::NonModal);
        sharedColorDialog()->setCurrentColor(QColor(255, 127, 0, 255));
    }
    ASSERT_EQ(font.posts, 1);
    EXPECT_EQ(font.integer("red"), 255);
    EXPECT_EQ(font.integer("green"), 127);
    EXPECT_EQ(font.integer("blue"), 0);
    EXPECT_EQ(font.integer("alpha"), 255);
    EXPECT_EQ(edge.posts, 0);
    // the request is gone: the dialog, still open, routes nowhere
    sharedColorDialog()->setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(font.posts, 1);
}

TEST_F(ColorFontPanels, TheRequestMadeLastTakesTheColoursAndAFilterButtonGetsItsParameter) {
    PostRecorder edge({"notificationTextEdgeColorChanged"});
    PostRecorder filter({"notificationSetImageFilterBarColorBtn"});
    auto first = std::make_unique<MyColorPanelMac>(552);
    auto second = std::make_unique<MyColorPanelMac>(503);
    sharedColorDialog()->setCurrentColor(QColor(255, 127, 0, 255));
    EXPECT_EQ(edge.posts, 0);
    ASSERT_EQ(filter.posts, 1);
    EXPECT_EQ(filter.integer("paramIndex"), 3);
    EXPECT_EQ(filter.integer("type"), 4);
    EXPECT_EQ(filter.integer("green"), 127);
    // the older request going away does not silence the newer one
    first.reset();
    sharedColorDialog()->setCurrentColor(QColor(10, 20, 30, 40));
    ASSERT_GE(filter.posts, 2);
    EXPECT_EQ(filter.integer("alpha"), 40);
    second->closeColorPanelMac();
    EXPECT_FALSE(sharedColorDialog()->isVisible());
}

TEST_F(ColorFontPanels, AChosenFaceIsPostedAsItsFileWithItsSize) {
    PostRecorder font({"notificationTextFontChanged"});
    MyFontPanelMac request;
    EXPECT_TRUE(sharedFontDialog()->isVisible());
    EXPECT_EQ(sharedFontDialog()->currentFont().pointSizeF(), 72);  // nothing chosen before
    QFont bold("DejaVu Sans", 20);
    bold.setBold(true);
    sharedFontDialog()->setCurrentFont(bold);
    ASSERT_GE(font.posts, 1);
    const std::string file = static_cast<CCString*>(font.last->objectForKey("fontName"))->getCString();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isFile()) << file;
    EXPECT_NE(file.find("DejaVuSans-Bold"), std::string::npos) << file;
    EXPECT_FLOAT_EQ(static_cast<CCFloat*>(font.last->objectForKey("fontSize"))->getValue(), 20.0f);
    request.closeFontPanelMac();
    EXPECT_FALSE(sharedFontDialog()->isVisible());
}

TEST_F(ColorFontPanels, FontconfigFindsTheFileOfEachStyle) {
    QFont regular("DejaVu Sans", 12);
    QFont italic("DejaVu Sans", 12);
    italic.setItalic(true);
    EXPECT_NE(fontFileOfFont(regular).find("DejaVuSans.ttf"), std::string::npos) << fontFileOfFont(regular);
    EXPECT_NE(fontFileOfFont(italic).find("DejaVuSans-Oblique"), std::string::npos) << fontFileOfFont(italic);
}
