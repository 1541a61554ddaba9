// The plug-in loader: which PlugIns/<Name>/<Name>.so it loads, which it refuses and why (one line
// each), and that it hands back and unloads exactly the plug-ins it kept. Built plug-in variants
// stand in for plug-ins (tests/app/plugins/FakePlugin.cpp); no window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "PluginLoader.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using pelorin_test::EnvSetting;
using pelorin_test::TempDir;

namespace {

fs::path variant(const std::string& kind) {
    return fs::path(PELORIN_FAKE_PLUGIN_DIR) / ("fake_plugin_" + kind + ".so");
}

// PlugIns/<name>/<name>.so, a copy of the variant with the permissions.
fs::path plant(const fs::path& plugins, const std::string& name, const std::string& kind,
               fs::perms perms = fs::perms(0755)) {
    const fs::path folder = plugins / name;
    fs::create_directories(folder);
    const fs::path library = folder / (name + ".so");
    fs::copy_file(variant(kind), library, fs::copy_options::overwrite_existing);
    fs::permissions(library, perms);
    return library;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Planting {
    const char* name;
    std::function<void(const fs::path& plugins, const fs::path& outside)> plant;
    const char* reason;  // "" when the plug-in is kept
};

void PrintTo(const Planting& p, std::ostream* os) { *os << p.name; }

}  // namespace

class PluginLoading : public ::testing::TestWithParam<Planting> {};

TEST_P(PluginLoading, KeepsOrRefusesWithOneLineSayingWhy) {
    TempDir root;
    const fs::path plugins = root.path() / "PlugIns";
    const fs::path outside = root.path() / "elsewhere";
    fs::create_directories(plugins);
    fs::create_directories(outside);
    GetParam().plant(plugins, outside);

    std::vector<std::string> lines;
    PluginLoader loader(plugins.string(), [&](const std::string& line) { lines.push_back(line); });
    std::vector<QV_PLUGIN_MODULE*> accepted;
    loader.loadAll([&](QV_PLUGIN_MODULE* module) { accepted.push_back(module); });

    const std::string reason = GetParam().reason;
    if (reason.empty()) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        ASSERT_EQ(accepted.size(), 1u);
        ASSERT_EQ(loader.plugins().size(), 1u);
        EXPECT_EQ(loader.plugins()[0].module, accepted[0]);
        EXPECT_EQ(loader.plugins()[0].name, "FakeTool");
    } else {
        EXPECT_TRUE(accepted.empty());
        EXPECT_TRUE(loader.plugins().empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("is not loaded"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginLoading,
    ::testing::Values(
        Planting{"Whole", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "whole"); }, ""},
        Planting{"FolderLinkedFromOutside",
                 [](const fs::path& p, const fs::path& out) {
                     plant(out, "Outside", "whole");
                     fs::create_directory_symlink(out / "Outside", p / "Outside");
                 },
                 "lies outside"},
        Planting{"LibraryLinkedFromOutside",
                 [](const fs::path& p, const fs::path& out) {
                     const fs::path library = plant(out, "Linked", "whole");
                     fs::create_directories(p / "Linked");
                     fs::create_symlink(library, p / "Linked" / "Linked.so");
                 },
                 "lies outside"},
        Planting{"GroupWritable",
                 [](const fs::path& p, const fs::path&) { plant(p, "Tool", "whole", fs::perms(0775)); },
                 "group or others may write it"},
        Planting{"OthersWritable",
                 [](const fs::path& p, const fs::path&) { plant(p, "Tool", "whole", fs::perms(0757)); },
                 "group or others may write it"},
        Planting{"NotAFile", [](const fs::path& p, const fs::path&) { fs::create_directories(p / "Tool" / "Tool.so"); },
                 "not a regular file"},
        Planting{"NoLibraryInItsFolder", [](const fs::path& p, const fs::path&) { fs::create_directories(p / "Tool"); },
                 "cannot be found"},
        Planting{"NotALibrary",
                 [](const fs::path& p, const fs::path&) {
                     fs::create_directories(p / "Tool");
                     std::ofstream(p / "Tool" / "Tool.so") << "text";
                     fs::permissions(p / "Tool" / "Tool.so", fs::perms(0644));
                 },
                 "cannot be loaded"},
        Planting{"NoDeletePlugin", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "nodelete"); },
                 "has no DeletePlugin"},
        Planting{"NoModule", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "nomodule"); },
                 "GetPlugin gave no module"},
        Planting{"ModuleWithoutRun", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "norun"); },
                 "its module lacks run"},
        Planting{"ModuleWithoutName", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "noname"); },
                 "its module has no name"}),
    [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

TEST(PluginLoader, ASecondPluginOfTheSameNameIsRefusedAndOnlyTheKeptOnesAreHandedBack) {
    TempDir root;
    const fs::path plugins = root.path() / "PlugIns";
    const fs::path log = root.path() / "deleted.log";
    EnvSetting logFile("PELORIN_FAKE_PLUGIN_LOG", log.c_str());
    plant(plugins, "A", "whole");
    plant(plugins, "B", "whole");

    std::vector<std::string> lines;
    PluginLoader loader(plugins.string(), [&](const std::string& line) { lines.push_back(line); });
    int accepted = 0;
    loader.loadAll([&](QV_PLUGIN_MODULE*) { ++accepted; });
    EXPECT_EQ(accepted, 1);
    ASSERT_EQ(loader.plugins().size(), 1u);
    EXPECT_NE(loader.plugins()[0].path.find("/A/A.so"), std::string::npos);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("B.so"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the name FakeTool is taken"), std::string::npos) << lines[0];
    // the refused one's module went straight back to it
    EXPECT_EQ(contents(log), "deleted FakeTool\n");

    loader.deleteModules();
    EXPECT_EQ(contents(log), "deleted FakeTool\ndeleted FakeTool\n");
    EXPECT_TRUE(loader.plugins().empty());
    loader.closeLibraries();
    loader.unloadAll();  // nothing left: nothing handed back twice
    EXPECT_EQ(contents(log), "deleted FakeTool\ndeleted FakeTool\n");
}

TEST(PluginLoader, AMissingPlugInsFolderLoadsNothingAndSaysNothing) {
    TempDir root;
    std::vector<std::string> lines;
    PluginLoader loader((root.path() / "none").string(), [&](const std::string& line) { lines.push_back(line); });
    loader.loadAll([](QV_PLUGIN_MODULE*) { FAIL(); });
    EXPECT_TRUE(loader.plugins().empty());
    EXPECT_TRUE(lines.empty());
}
