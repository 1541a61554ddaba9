// The application loads its plug-ins when the workspace asks: the shape plug-in of the build,
// and planted plug-ins refused with a line each (one outside the folder, one group-writable,
// one without DeletePlugin); at shutdown the kept plug-ins are handed back.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppController.h"
#include "EnvSetting.h"
#include "ImageFiles.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "kestrum/PluginModule.h"

namespace fs = std::filesystem;
using pelorin_test::EnvSetting;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;

namespace {

fs::path plantVariant(const fs::path& plugins, const std::string& name, const std::string& kind, fs::perms perms) {
    fs::create_directories(plugins / name);
    // whatever the umask: no one else may write the folders
    fs::permissions(plugins, fs::perms(0755));
    fs::permissions(plugins / name, fs::perms(0755));
    const fs::path library = plugins / name / (name + ".so");
    fs::copy_file(fs::path(PELORIN_FAKE_PLUGIN_DIR) / ("fake_plugin_" + kind + ".so"), library);
    fs::permissions(library, perms);
    return library;
}

int linesWith(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    int n = 0;
    for (const std::string& line : lines) {
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace

TEST(AppPlugins, TheShapePluginLoadsPlantedOnesAreRefusedAndKeptOnesGoBackAtShutdown) {
    PelorinHarness harness;
    const fs::path plugins = harness.root() / "PlugIns";
    const fs::path outside = harness.root() / "elsewhere";
    fs::create_directories(plugins);
    // the build's shape plug-in, copied whole (library and resources)
    fs::copy(fs::path(PELORIN_PLUGIN_DIR) / "PelorinPlugin_DrawGraphic", plugins / "PelorinPlugin_DrawGraphic",
             fs::copy_options::recursive);
    plantVariant(plugins, "Kept", "whole", fs::perms(0755));
    plantVariant(outside, "Outside", "whole", fs::perms(0755));
    fs::create_directory_symlink(outside / "Outside", plugins / "Outside");
    plantVariant(plugins, "Shared", "whole", fs::perms(0775));
    plantVariant(plugins, "Undeletable", "nodelete", fs::perms(0755));
    const fs::path log = harness.root() / "deleted.log";
    EnvSetting logFile("PELORIN_FAKE_PLUGIN_LOG", log.c_str());

    HarnessOptions options;
    options.pluginFolder = plugins.string();
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);

    MainView* main = harness.mainView();
    ASSERT_EQ(main->getPluginCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < main->getPluginCount(); ++i) names.push_back(main->getPluginAtIndex(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"FakeTool", "DrawGraphic"}));
    EXPECT_EQ(main->getPluginMainWindow(), static_cast<void*>(&harness.window()));

    const auto& refusals = harness.pluginRefusals();
    EXPECT_EQ(refusals.size(), 3u);
    EXPECT_EQ(linesWith(refusals, "Outside.so", "lies outside"), 1);
    EXPECT_EQ(linesWith(refusals, "Shared.so", "group or others may write it"), 1);
    EXPECT_EQ(linesWith(refusals, "Undeletable.so", "has no DeletePlugin"), 1);

    harness.stop();
    EXPECT_EQ(pelorin_test::FileBytes(log), "deleted FakeTool\n");
}
