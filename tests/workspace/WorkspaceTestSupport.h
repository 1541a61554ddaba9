// Shared set-up of the workspace tests: the widget fixture in a 1024 x 768 window, the user's
// folders in a private temporary folder, interface images and brush previews of known sizes
// written into a test resource folder that is searched before the application's built
// resources, name lists written there, a recorder of notifications and a BrushDelegate that
// records its calls.
#ifndef PELORIN_TESTS_WORKSPACE_WORKSPACE_TEST_SUPPORT_H
#define PELORIN_TESTS_WORKSPACE_WORKSPACE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BrushDelegate.h"
#include "ShellBridge.h"
#include "TestPlatform.h"
#include "WidgetTestSupport.h"
#include "cocoa/CCInteger.h"
#include "kestrum/kestrum.h"
#include "support/CCNotificationCenter.h"
#include "textures/CCTextureCache.h"

namespace workspace_test {

// Every notification of the names given, with its CCInteger value (or -1), in order.
class NotificationRecorder : public pel2d::CCObject {
public:
    struct Post {
        std::string name;
        int value;
    };
    explicit NotificationRecorder(std::vector<std::string> names) : m_names(std::move(names)) {
        for (size_t i = 0; i < m_names.size(); ++i) {
            pel2d::CCNotificationCenter::sharedNotificationCenter()->addObserver(this, selectors()[i],
                                                                                 m_names[i].c_str(), nullptr);
        }
    }
    ~NotificationRecorder() override {
        for (const std::string& name : m_names) {
            pel2d::CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, name.c_str());
        }
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const Post& post : posts) n += post.name == name ? 1 : 0;
        return n;
    }
    std::vector<int> values(const std::string& name) const {
        std::vector<int> out;
        for (const Post& post : posts)
            if (post.name == name) out.push_back(post.value);
        return out;
    }
    std::vector<Post> posts;

private:
    template <int I>
    void on(pel2d::CCObject* object) {
        auto* value = dynamic_cast<pel2d::CCInteger*>(object);
        posts.push_back({m_names[I], value != nullptr ? value->getValue() : -1});
    }
    static const std::vector<pel2d::CCObjectSelector>& selectors() {
        static const std::vector<pel2d::CCObjectSelector> s = {
            notificationSelector(NotificationRecorder::on<0>), notificationSelector(NotificationRecorder::on<1>),
            notificationSelector(NotificationRecorder::on<2>), notificationSelector(NotificationRecorder::on<3>)};
        return s;
    }
    std::vector<std::string> m_names;
};

// The calls a bar makes of the canvas view.
class RecordingBrushDelegate : public BrushDelegate {
public:
    void setBrush(const char* name) override { calls.push_back(std::string("setBrush ") + name); }
    void setBrushProperty(int index, float value) override {
        std::ostringstream text;
        text << "setBrushProperty " << index << " " << value;
        calls.push_back(text.str());
    }
    std::vector<std::string> calls;
};

class WorkspaceTest : public pel2d_test::WidgetTest {
protected:
    static constexpr float kWindowWidth = 1024;
    static constexpr float kWindowHeight = 768;

    void SetUp() override {
        WidgetTest::SetUp();
        resizeWindow(kWindowWidth, kWindowHeight);
        std::filesystem::create_directories(resources());
        std::filesystem::create_directories(documents());
        std::filesystem::create_directories(temp());
        setDocumentsFolder(documents());
        setCachesFolder(temp());
        setTempFolder(temp());
        setExtraResourceFolder(resources());
        pel2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        pel2d::CCFileUtils::sharedFileUtils()->setSearchPaths(
            {resources() + "/", std::string(PELORIN_RESOURCE_DIR) + "/"});
        KSSetResourceDirectory(PELORIN_RESOURCE_DIR);
        previousShell = setShellHandlers(ShellHandlers());
    }

    void TearDown() override {
        setShellHandlers(previousShell);
        WidgetTest::TearDown();
        pel2d::CCTextureCache::sharedTextureCache()->removeAllTextures();
        pel2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        setExtraResourceFolder("");
    }

    std::string resources() const { return files.file("resources"); }
    std::string documents() const { return files.file("documents"); }
    std::string temp() const { return files.file("temp"); }
    std::string favouritesPath() const { return documents() + "/favouritebrushconfig.txt"; }

    // An interface image of w x h in the test resources.
    void image(const std::string& name, int w, int h, uint32_t rgba = 0x808080ffu) {
        solidImage("resources/" + name, w, h, rgba);
    }
    // A preview image for each brush name.
    void previews(const std::vector<std::string>& names, int side = 40) {
        for (const std::string& name : names) image(name + "_prev.png", side, side);
    }
    static void writeText(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void list(const std::string& name, const std::string& text) { writeText(resources() + "/" + name, text); }
    void favourites(const std::string& text) { writeText(favouritesPath(), text); }

    // Frames of the director until `seconds` have passed, in steps of 1/60 s.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) frame(1.0 / 60);
    }

    // The centre of a node in window coordinates.
    static pel2d::CCPoint centreOf(pel2d::CCNode* node) {
        const pel2d::CCSize size = node->getContentSize();
        return node->convertToWorldSpace(pel2d::CCPoint(size.width / 2, size.height / 2));
    }

    ShellHandlers previousShell;
};

}  // namespace workspace_test

#endif
