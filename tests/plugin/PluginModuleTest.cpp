// The shipped module as the host loads it: the two exported functions and nothing else, the
// fourteen slots of the record they give, one record per call, and the icons found beside the
// module whatever the working folder.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "PluginTestUtil.h"

using namespace plugin_test;
namespace fs = std::filesystem;

namespace {

const fs::path kModuleDir = fs::path(kModulePath).parent_path();

// Width and height of a PNG file from its header; false when it is not a PNG.
bool PngSize(const std::string& path, unsigned* width, unsigned* height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    *width = unsigned(head[16]) << 24 | unsigned(head[17]) << 16 | unsigned(head[18]) << 8 | head[19];
    *height = unsigned(head[20]) << 24 | unsigned(head[21]) << 16 | unsigned(head[22]) << 8 | head[23];
    return true;
}

// Restores the working folder when it dies.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& to) : m_old(fs::current_path()) { fs::current_path(to); }
    ~WorkingFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

TEST(DrawGraphicModule, ExportsOnlyGetPluginAndDeletePlugin) {
    LoadedModule& m = ShippedModule();
    ASSERT_TRUE(m.ok()) << dlerror();
    for (const char* hidden : {"createPluginDrawGraphic", "getNameDrawGraphic", "NewDrawGraphicModule",
                               "CreateImageBufferFromDrawGraphicLine", "EncodeShapeParameters"})
        EXPECT_EQ(dlsym(m.library, hidden), nullptr) << hidden;
}

TEST(DrawGraphicModule, TheRecordAnswersAsTheToolDoes) {
    LoadedModule& m = ShippedModule();
    ASSERT_TRUE(m.ok()) << dlerror();
    QV_PLUGIN_MODULE* record = m.getPlugin();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "DrawGraphic");
    EXPECT_STREQ(record->getVersion(), "1.0");
    EXPECT_STREQ(record->getToolTip(), "DrawGraphic");
    EXPECT_EQ(record->getRecommendedLocation(), 1);

    // Instance slots refuse a null instance; a null instance counts as active.
    EXPECT_EQ(record->destroy(nullptr), -1);
    EXPECT_EQ(record->run(nullptr), -1);
    EXPECT_EQ(record->stop(nullptr), -1);
    myeventinfo ev;
    EXPECT_EQ(record->undo(nullptr, &ev), -1);
    EXPECT_EQ(record->redo(nullptr, &ev), -1);
    EXPECT_EQ(record->play(nullptr, &ev), -1);
    EXPECT_EQ(record->isActive(nullptr), 1);

    // An instance keeps its canvas and is active between run and stop.
    int canvas = 0;
    void* instance = record->create(&canvas, nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(record->isActive(instance), 0);
    EXPECT_EQ(record->run(instance), 0);
    EXPECT_EQ(record->isActive(instance), 1);
    EXPECT_EQ(record->stop(instance), 0);
    EXPECT_EQ(record->isActive(instance), 0);
    EXPECT_EQ(record->destroy(instance), 0);

    // The icons of the host's tool button: our 30 x 30 images in the module's Resources/.
    for (const char* (*iconPath)(void) : {record->getNormalIconPath, record->getSelectedIconPath}) {
        const char* path = iconPath();
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(fs::path(path).is_absolute()) << path;
        EXPECT_EQ(fs::path(path).parent_path(), fs::canonical(kModuleDir / "Resources")) << path;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(PngSize(path, &w, &h)) << path;
        EXPECT_EQ(w, 30u);
        EXPECT_EQ(h, 30u);
    }
    EXPECT_EQ(fs::path(record->getNormalIconPath()).filename(), "normalIcon.png");
    EXPECT_EQ(fs::path(record->getSelectedIconPath()).filename(), "selectedIcon.png");
    m.deletePlugin(record);
}

TEST(DrawGraphicModule, EachCallGivesARecordOfItsOwnAndDeletePluginFreesOne) {
    LoadedModule& m = ShippedModule();
    ASSERT_TRUE(m.ok()) << dlerror();
    QV_PLUGIN_MODULE* first = m.getPlugin();
    QV_PLUGIN_MODULE* second = m.getPlugin();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    m.deletePlugin(first);
    // The other record is whole and works on.
    EXPECT_STREQ(second->getName(), "DrawGraphic");
    void* instance = second->create(nullptr, nullptr);
    EXPECT_EQ(second->destroy(instance), 0);
    m.deletePlugin(second);
    m.deletePlugin(nullptr);
}

TEST(DrawGraphicModule, FindsItsResourcesBesideItselfWhateverTheWorkingFolder) {
    // A copy of the module in a folder of its own, loaded through a path relative to the
    // working folder at that moment; the working folder then changes again.
    pelorin_test::TempDir dir;
    const fs::path withResources = dir.path() / "with" / "PelorinPlugin_DrawGraphic";
    const fs::path without = dir.path() / "without" / "PelorinPlugin_DrawGraphic";
    fs::create_directories(withResources / "Resources");
    fs::create_directories(without);
    fs::copy_file(kModulePath, withResources / "PelorinPlugin_DrawGraphic.so");
    fs::copy_file(kModulePath, without / "PelorinPlugin_DrawGraphic.so");
    fs::copy_file(kModuleDir / "Resources" / "normalIcon.png", withResources / "Resources" / "normalIcon.png");
    fs::create_directories(dir.path() / "elsewhere");

    const char* normal = nullptr;
    const char* selected = nullptr;
    const char* missing = nullptr;
    {
        WorkingFolder in(dir.path() / "with");
        LoadedModule copy("./PelorinPlugin_DrawGraphic/PelorinPlugin_DrawGraphic.so");
        LoadedModule bare((without / "PelorinPlugin_DrawGraphic.so").string());
        ASSERT_TRUE(copy.ok()) << dlerror();
        ASSERT_TRUE(bare.ok()) << dlerror();
        WorkingFolder away(dir.path() / "elsewhere");
        QV_PLUGIN_MODULE* record = copy.getPlugin();
        QV_PLUGIN_MODULE* bareRecord = bare.getPlugin();
        normal = record->getNormalIconPath();
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(fs::path(normal), fs::canonical(withResources / "Resources" / "normalIcon.png"));
        // An image missing from Resources/, or Resources/ itself missing, gives no path.
        selected = record->getSelectedIconPath();
        missing = bareRecord->getNormalIconPath();
        EXPECT_EQ(selected, nullptr);
        EXPECT_EQ(missing, nullptr);
        copy.deletePlugin(record);
        bare.deletePlugin(bareRecord);
    }
}

}  // namespace
