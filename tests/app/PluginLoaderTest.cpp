// The plug-in loader: which PlugIns/<Name>/<Name>.so it loads, which it refuses and why (one line
// each), and that it hands back and unloads exactly the plug-ins it kept. Built plug-in variants
// stand in for plug-ins (tests/app/plugins/FakePlugin.cpp); no window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "ImageFiles.h"
#include "PluginLoader.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace fs = std::filesystem;
using pelorin_test::EnvSetting;
using pelorin_test::FileBytes;
using pelorin_test::TempDir;

namespace {

// The path of a plug-in built for these tests: "whole" gives fake_plugin_whole.so. The kind says
// what the library has or lacks, and it is independent of the name it is planted under.
fs::path variant(const std::string& kind) {
    return fs::path(PELORIN_FAKE_PLUGIN_DIR) / ("fake_plugin_" + kind + ".so");
}

// PlugIns/<name>/<name>.so, a copy of the variant with the permissions.
fs::path plant(const fs::path& plugins, const std::string& name, const std::string& kind,
               fs::perms perms = fs::perms(0755)) {
    // The name serves twice, for the folder and for the library: "Tool" gives
    // PlugIns/Tool/Tool.so.
    const fs::path folder = plugins / name;
    fs::create_directories(folder);
    // whatever the umask: no one else may write the folders
    fs::permissions(plugins, fs::perms(0755));
    fs::permissions(folder, fs::perms(0755));
    const fs::path library = folder / (name + ".so");
    // A real copy and not a link, since a link would lead out of PlugIns and be refused for that
    // reason. Overwriting lets a name be planted again.
    fs::copy_file(variant(kind), library, fs::copy_options::overwrite_existing);
    // Set after the copy, because copying brings the built file's own mode with it. Setting it
    // explicitly also makes modes such as 0775 come out whole under any umask.
    fs::permissions(library, perms);
    return library;
}

// One way of filling the PlugIns folder and what the loader should make of it. The function is
// also given a folder beside PlugIns, for cases in which the library really lies elsewhere.
struct Planting {
    const char* name;
    std::function<void(const fs::path& plugins, const fs::path& outside)> plant;
    const char* reason;  // "" when the plug-in is kept
};

void PrintTo(const Planting& p, std::ostream* os) { *os << p.name; }

}  // namespace

class PluginLoading : public ::testing::TestWithParam<Planting> {};

// Watches the loader through both its callbacks: the reporter given to the constructor collects
// the refusals, and the one given to loadAll collects the modules. Either the module arrives and
// nothing is reported, or one line is reported and no module arrives.
TEST_P(PluginLoading, KeepsOrRefusesWithOneLineSayingWhy) {
    TempDir root;
    const fs::path plugins = root.path() / "PlugIns";
    const fs::path outside = root.path() / "elsewhere";
    fs::create_directories(plugins);
    fs::create_directories(outside);
    GetParam().plant(plugins, outside);

    std::vector<std::string> lines;
    // The reporter refers to lines, which is declared first and so outlives the loader.
    PluginLoader loader(plugins.string(), [&](const std::string& line) { lines.push_back(line); });
    // These pointers are only borrowed for the comparison with the loader's own list. The loader
    // hands the modules back, so the test must not delete them.
    std::vector<QV_PLUGIN_MODULE*> accepted;
    loader.loadAll([&](QV_PLUGIN_MODULE* module) { accepted.push_back(module); });

    const std::string reason = GetParam().reason;
    if (reason.empty()) {
        // The message is evaluated only when the check fails, that is when lines has an element,
        // so front() is never called on an empty vector.
        EXPECT_TRUE(lines.empty()) << lines.front();
        ASSERT_EQ(accepted.size(), 1u);
        ASSERT_EQ(loader.plugins().size(), 1u);
        EXPECT_EQ(loader.plugins()[0].module, accepted[0]);
        EXPECT_EQ(loader.plugins()[0].name, "FakeTool");
    } else {
        EXPECT_TRUE(accepted.empty());
        EXPECT_TRUE(loader.plugins().empty());
        // Fatal, because the checks after it index lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("is not loaded"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
    }
}

// Each case breaks one rule and keeps the others, so that the expected reason is the one reported.
// 0775 lets the group write and 0757 lets others, which shows that either bit alone is enough to
// refuse. The last four load as libraries and fail later, on their entry points or on the module
// they give.
INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginLoading,
    ::testing::Values(
        Planting{"Whole", [](const fs::path& p, const fs::path&) { plant(p, "Tool", "whole"); }, ""},
        Planting{"FolderLinkedFromOutside",
                 [](const fs::path& p, const fs::path& out) {
                     // The planted folder and library have modes that would pass. Only the place
                     // the link leads to is wrong, although the path through PlugIns looks normal.
                     plant(out, "Outside", "whole");
                     fs::create_directory_symlink(out / "Outside", p / "Outside");
                 },
                 "lies outside"},
        Planting{"LibraryLinkedFromOutside",
                 [](const fs::path& p, const fs::path& out) {
                     // Here the folder in PlugIns is real and only the library is a link, so
                     // checking where the folder lies would not be enough.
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
                     // Mode 0644 gets the text file past the check for writing by group or others,
                     // whatever the umask, so that the attempt to load it is what fails.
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

// A and B are copies of one variant and both call themselves FakeTool, while C is OtherTool. The
// first claimant may not win by coming first, so a name can be accepted only once every plug-in's
// name is known.
TEST(PluginLoader, ANameClaimedTwiceIsTakenByNeitherEachSaidAndBothHandedBack) {
    TempDir root;
    const fs::path plugins = root.path() / "PlugIns";
    const fs::path log = root.path() / "deleted.log";
    // The plug-ins append a line to this file for each module deleted, which lets the test count
    // what was handed back and when. It is set before anything is loaded.
    EnvSetting logFile("PELORIN_FAKE_PLUGIN_LOG", log.c_str());
    plant(plugins, "A", "whole");
    plant(plugins, "B", "whole");
    plant(plugins, "C", "other");

    std::vector<std::string> lines;
    PluginLoader loader(plugins.string(), [&](const std::string& line) { lines.push_back(line); });
    // Holds the names as strings and not the modules, as modules are deleted further down.
    std::vector<std::string> accepted;
    loader.loadAll([&](QV_PLUGIN_MODULE* module) { accepted.push_back(module->getName()); });
    EXPECT_EQ(accepted, std::vector<std::string>{"OtherTool"});
    ASSERT_EQ(loader.plugins().size(), 1u);
    // The name alone would not show which file was kept, so the path is checked as well.
    EXPECT_NE(loader.plugins()[0].path.find("/C/C.so"), std::string::npos);
    // one line for each claimant, naming the other
    ASSERT_EQ(lines.size(), 2u);
    // The lines follow the order A, B. Each begins with the refused file and then names its rival.
    EXPECT_NE(lines[0].find("A.so is not loaded: the name FakeTool is claimed by"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("B.so too"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("B.so is not loaded: the name FakeTool is claimed by"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("A.so too"), std::string::npos) << lines[1];
    // both modules went straight back to their plug-ins
    EXPECT_EQ(FileBytes(log), "deleted FakeTool\ndeleted FakeTool\n");

    // Deleting comes before closing the libraries, because the code that deletes a module lies in
    // its library. Only the kept module is still to be handed back, so the log grows by one line,
    // from two to three.
    loader.deleteModules();
    EXPECT_EQ(FileBytes(log), "deleted FakeTool\ndeleted FakeTool\ndeleted OtherTool\n");
    EXPECT_TRUE(loader.plugins().empty());
    loader.closeLibraries();
    loader.unloadAll();  // nothing left: nothing handed back twice
    EXPECT_EQ(FileBytes(log), "deleted FakeTool\ndeleted FakeTool\ndeleted OtherTool\n");
}

// ---- plug-ins someone else could change ------------------------------------------------------

namespace {

// Gives the file or folder to another user; false when this process may not (not root).
bool giveToAnotherUser(const fs::path& path) {
    // The root check comes first, so an ordinary user's run stops there without trying the change.
    // lchown acts on a link itself and not on its target, and a group of -1 leaves the group as it
    // is.
    return pelorin_test::RunsAsRoot() && lchown(path.c_str(), pelorin_test::kAnotherUser, static_cast<gid_t>(-1)) == 0;
}

// The loader's message gives the owner by number, so the expected text is built from the same
// constant that giveToAnotherUser uses.
const std::string kAnotherUsersName = "user " + std::to_string(pelorin_test::kAnotherUser);

// One arrangement of files that someone other than the user or root could alter, with the parts
// its refusal must contain.
struct Plant {
    const char* name;
    // plants under root (PlugIns is root/PlugIns unless it says otherwise); false when the
    // plant cannot be made by this user
    std::function<bool(const fs::path& root)> plant;
    const char* plugins;            // the PlugIns folder, relative to root
    std::vector<std::string> says;  // what the one line says
};

void PrintTo(const Plant& p, std::ostream* os) { *os << p.name; }

}  // namespace

class UnsafePlugin : public ::testing::TestWithParam<Plant> {};

// Planted by root where it can; loaded by an ordinary user, for whom root's files are trusted and
// no one else's are.
TEST_P(UnsafePlugin, IsNeverLoadedAndOneLineSaysWhy) {
    TempDir root;
    // Kept apart from root so that the log's folder can change owner without altering the
    // ownership and modes under test.
    TempDir logs;
    // The loader runs as another user below, who must be able to enter this folder and read what
    // is planted in it.
    fs::permissions(root.path(), fs::perms(0755));
    // The unprivileged user must be able to create loaded.log here. Otherwise the file would be
    // missing even if the plug-in's code had run, and its absence would prove nothing.
    pelorin_test::GiveToUnprivilegedUser(logs.path());
    const fs::path loaded = logs.path() / "loaded.log";
    EnvSetting loadedLog("PELORIN_FAKE_PLUGIN_LOADED", loaded.c_str());
    // Planting comes before the change of user, while the process may still be root. False means
    // that the arrangement could not be made, so the test is skipped and not failed.
    if (!GetParam().plant(root.path())) {
        GTEST_SKIP() << "making a file of another user (uid " << pelorin_test::kAnotherUser
                     << ") needs root, which this test is not";
    }
    pelorin_test::RunAsUnprivilegedUser([&] {
        std::vector<std::string> lines;
        // The loader is made and destroyed inside the function, so its whole life is spent as the
        // unprivileged user.
        PluginLoader loader((root.path() / GetParam().plugins).string(),
                            [&](const std::string& line) { lines.push_back(line); });
        int accepted = 0;
        loader.loadAll([&](QV_PLUGIN_MODULE*) { ++accepted; });
        EXPECT_EQ(accepted, 0);
        EXPECT_TRUE(loader.plugins().empty());
        // its code never ran
        EXPECT_FALSE(fs::exists(loaded)) << FileBytes(loaded);
        // Leaves only this function when it fails, which is enough to keep the loop from indexing
        // an empty vector.
        ASSERT_EQ(lines.size(), 1u);
        for (const std::string& part : GetParam().says) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
    });
}

// In each case the library itself or a folder on the way to it is open to change. A fault in the
// library or its own folder refuses that one library, while a fault above PlugIns refuses the
// whole folder with a single line that names no library.
INSTANTIATE_TEST_SUITE_P(
    Plants, UnsafePlugin,
    ::testing::Values(Plant{"InAFolderEveryoneMayWrite",
                            [](const fs::path& r) {
                                plant(r / "PlugIns", "Tool", "whole");
                                // Loosened after planting, because plant sets the folder to 0755.
                                // The library keeps 0755, so the folder alone is the reason:
                                // whoever may write it could swap the file.
                                fs::permissions(r / "PlugIns" / "Tool", fs::perms(0777));
                                return true;
                            },
                            "PlugIns",
                            {"Tool.so is not loaded", "/PlugIns/Tool is not safe: group or others may write it"}},
                      Plant{"OwnedByAnotherUser",
                            [](const fs::path& r) { return giveToAnotherUser(plant(r / "PlugIns", "Tool", "whole")); },
                            "PlugIns",
                            {"Tool.so is not loaded: it belongs to " + kAnotherUsersName}},
                      Plant{"OfRootInAFolderOfAnotherUser",
                            [](const fs::path& r) {
                                const fs::path library = plant(r / "PlugIns", "Tool", "whole");
                                struct stat info {};
                                // Confirms that the library belongs to root before its folder
                                // changes hands. The change does not reach the files inside, so
                                // the loader has to look at the folder's owner too. If either
                                // condition fails, the case is skipped.
                                return stat(library.c_str(), &info) == 0 && info.st_uid == 0 &&
                                       giveToAnotherUser(r / "PlugIns" / "Tool");
                            },
                            "PlugIns",
                            {"Tool.so is not loaded", "/PlugIns/Tool is not safe: it belongs to " + kAnotherUsersName}},
                      Plant{"UnderAFolderEveryoneMayWrite",
                            [](const fs::path& r) {
                                plant(r / "open" / "PlugIns", "Tool", "whole");
                                // Only the folder above PlugIns is opened. PlugIns and Tool stay
                                // at 0755, so the fault is found only by checking further up the
                                // path.
                                fs::permissions(r / "open", fs::perms(0777));
                                return true;
                            },
                            "open/PlugIns",
                            {"no plug-in is loaded from", "/open is not safe: group or others may write it"}}),
    [](const ::testing::TestParamInfo<Plant>& info) { return std::string(info.param.name); });

TEST(PluginLoader, AMissingPlugInsFolderLoadsNothingAndSaysNothing) {
    TempDir root;
    std::vector<std::string> lines;
    PluginLoader loader((root.path() / "none").string(), [&](const std::string& line) { lines.push_back(line); });
    // FAIL() returns from a void function, which this callback is. It fires if any module is
    // handed over.
    loader.loadAll([](QV_PLUGIN_MODULE*) { FAIL(); });
    EXPECT_TRUE(loader.plugins().empty());
    EXPECT_TRUE(lines.empty());
}
