// The application's interface images and the build's resource checks: images whose size a
// layout fixes are rendered at that size (the shape plug-in's in its own resources), the cursors
// are opaque at their hot spots, and a build stops when a list names a brush without a preset
// or a source names an image the resources lack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "media/ImageDecoder.h"

namespace {

// Checks the interface images and the CMake functions that guard the resources. The image tests
// decode files from the application's and the plug-in's resource folders and compare their size or
// the opacity of one pixel. The resource checks write a tiny CMake project into a temporary
// directory, run CMake on it and judge the exit status and the log. They depend on the paths of
// the resources, the sources and the CMake program, which the build passes in as macros.
const media::ImageLimits kLimits = {4096, 4096 * 4096, 64 << 20};
const std::filesystem::path kResources = PELORIN_RESOURCE_DIR;
// The plug-in's folder is found from the parent of the resource folder, so PELORIN_RESOURCE_DIR
// must not end in a slash: parent_path() would then only strip the slash and stay in the same
// folder.
const std::filesystem::path kPluginResources =
    kResources.parent_path() / "PlugIns" / "PelorinPlugin_DrawGraphic" / "Resources";

// Returns false when the file cannot be decoded within the limits. Straight alpha leaves the
// colours unmultiplied.
bool Decode(const std::filesystem::path& file, media::DecodedImage& image) {
    return media::DecodeImageFile(file.string(), kLimits, media::AlphaMode::Straight, image);
}

// Files of one folder that share a size. The initializer_list does not own its names: they live as
// long as the array initialised with them in the test, so a copy that outlives that array would
// point at dead storage.
struct SizedImages {
    std::filesystem::path folder;
    int width, height;
    std::initializer_list<const char*> names;
};

}  // namespace

// The names must match the files letter for letter, including the mix of upper and lower case and
// the unusual spellings; tidying a name only here would make its decode fail.
TEST(ApplicationImages, ImagesWhoseSizeTheLayoutsFixHaveThatSize) {
    const SizedImages groups[] = {
        {kResources,
         30,
         30,
         {"tool_canvaszoom.png", "tool_canvaszoom_selected.png", "tool_image.png", "tool_image_selected.png",
          "tool_text.png", "tool_text_selected.png", "tool_pickcolor.png", "tool_pickcolor_selected.png",
          "tool_eraser.png", "tool_eraser_selected.png", "tool_brush.png", "tool_brush_selected.png",
          "tool_transform.png", "tool_transform_selected.png", "tool_move.png", "tool_move_selected.png",
          "tool_play.png", "property_brush_replace.png"}},
        {kResources,
         24,
         24,
         {"toolbar_new.png", "toolbar_open.png", "toobar_save.png", "toolbar_import.png", "toolbar_export.png",
          "toolbar_undo.png", "toolbar_redo.png", "toolbar_play.png", "toolbar_tool.png", "toolbar_color.png",
          "toolbar_layer.png", "toolbar_property.png"}},
        {kResources,
         18,
         12,
         {"layer_cell_visible.png", "layer_cell_invisible.png", "layer_cell_visible_selected.png",
          "layer_cell_invisible_selected.png"}},
        {kResources, 53, 40, {"Layer_cell_thumbNail.png", "layer_cell_thumbNali_text.png"}},
        {kResources,
         60,
         30,
         {"replacebrush_brush.png", "replacebrush_pen.png", "replacebrush_blur.png", "replacebrush_decoration.png",
          "replacebrush_pencil.png"}},
        {kResources, 30, 20, {"layer_btn_add.png", "layer_btn_del.png", "Layer_btn_clear.png"}},
        {kResources,
         74,
         52,
         {"text_bPathType1.png", "text_bPathType2.png", "text_bPathType3.png", "text_bPathType4.png",
          "text_bPathType5.png", "text_bPathType6.png", "text_bPathType7.png", "text_bPathType8.png",
          "text_bPathType9.png", "text_bPathType10.png", "text_bPathType11.png", "text_bPathType12.png",
          "text_bPathType13.png", "text_bPathType14.png", "text_bPathType15.png"}},
        {kPluginResources,
         24,
         24,
         {"tool_drawgraphic.png", "line.png", "line2.png", "rectangle.png", "rectangle2.png", "ellipse.png",
          "ellipse2.png", "roundrectangle.png", "roundrectangle2.png", "regularpolygon.png", "regularpolygon2.png"}},
        {kPluginResources, 16, 53, {"property_bg.png"}},
    };
    // Goes through the groups by reference, so the lists of names stay with the array that keeps
    // them alive.
    for (const SizedImages& group : groups) {
        for (const char* name : group.names) {
            media::DecodedImage image;
            // An image that cannot be decoded ends the test, since it has no size to compare.
            // Wrong sizes are only recorded, so one run reports all of them up to that point.
            ASSERT_TRUE(Decode(group.folder / name, image)) << group.folder / name;
            EXPECT_EQ(image.width, group.width) << name;
            EXPECT_EQ(image.height, group.height) << name;
        }
    }
}

// The hot spots are pixel positions counted from 0: (13, 13) is the centre of the 27 by 27 brush
// cursor, and (0, 25) is the first pixel in the last row of the 26 by 26 colour picker.
TEST(ApplicationImages, CursorsAreDrawnAtTheirHotSpots) {
    const struct {
        const char* name;
        int width, height, hotX, hotY;
    } cursors[] = {{"cursor_move.png", 26, 26, 0, 0},
                   {"cursor_brush.png", 27, 27, 13, 13},
                   {"cursor_pickcolor.png", 26, 26, 0, 25}};
    for (const auto& c : cursors) {
        media::DecodedImage image;
        ASSERT_TRUE(Decode(kResources / c.name, image)) << c.name;
        // The size is settled before the pixel is addressed; with a smaller image the index below
        // could lie outside the buffer.
        ASSERT_EQ(image.width, c.width) << c.name;
        ASSERT_EQ(image.height, c.height) << c.name;
        // Pixels take four bytes each and lie row by row. For the brush cursor this is (13 * 27 +
        // 13) * 4 = 1456, and the alpha value follows at 1459.
        const unsigned char* hot = &image.pixels[(static_cast<size_t>(c.hotY) * image.width + c.hotX) * 4];
        EXPECT_GT(hot[3], 128) << c.name << ": the hot spot is on the cursor's picture";
    }
}

namespace {

// Gives the whole text of a file, or an empty string when it cannot be opened, so a lost log shows
// up as a failed search for the message.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Configures and, when asked, builds a small project whose CMakeLists.txt body follows the
// inclusion of the resource checks; the exit status, with the output in *log.
int RunProject(const pelorin_test::TempDir& dir, const std::string& body, bool build, std::string* log) {
    // The project enables no languages, so configuring it needs no compiler. The temporary stream
    // closes the file at the end of the statement, before CMake reads it.
    std::ofstream(dir.file("CMakeLists.txt")) << "cmake_minimum_required(VERSION 3.25)\nproject(ResourceProbe NONE)\n"
                                              << "include(\"" << PELORIN_SOURCE_DIR << "/cmake/ResourceLists.cmake\")\n"
                                              << body;
    // Paths are put in quotes so that a directory with spaces stays one argument.
    std::string command =
        "\"" PELORIN_CMAKE_COMMAND "\" -S \"" + dir.path().string() + "\" -B \"" + dir.file("build") + "\" -G Ninja";
    // The build starts only after a successful configuration, so a failure of either step gives a
    // status other than 0.
    if (build) command += " && \"" PELORIN_CMAKE_COMMAND "\" --build \"" + dir.file("build") + "\"";
    command += " > \"" + dir.file("log.txt") + "\" 2>&1";
    // What a nonzero status looks like depends on the platform, so callers should only compare it
    // with 0.
    const int status = std::system(command.c_str());
    *log = ReadAll(dir.file("log.txt"));
    return status;
}

}  // namespace

TEST(ResourceChecks, AListNamingABrushWithoutAPresetStopsTheConfiguration) {
    pelorin_test::TempDir dir;
    // A brush named in a list counts as present when this directory has a .bru file of that name,
    // so "soft" is the only valid one.
    std::filesystem::create_directories(dir.file("brushes"));
    std::ofstream(dir.file("brushes/soft.bru")) << "opaque 1.0\n";
    // Names may be separated by line ends, spaces or tabs, and repeated names count each time:
    // this list holds 3, exactly the minimum its case asks for.
    std::ofstream(dir.file("good.txt")) << "soft\n  soft\tsoft\n";
    std::ofstream(dir.file("bad.txt")) << "soft\nmissing\n";
    std::ofstream(dir.file("short.txt")) << "soft soft\n";
    const std::string brushes = dir.file("brushes");

    std::string log;
    // Each failing list breaks one rule only. bad.txt holds 2 names against a minimum of 1, so
    // just the unknown brush can stop it; short.txt names only known brushes but has 2 where 8 are
    // needed.
    const struct {
        const char* list;
        int minimum;
        bool passes;
        const char* message;
    } cases[] = {{"good.txt", 3, true, ""},
                 {"bad.txt", 1, false, "the brush \"missing\" has no preset"},
                 {"short.txt", 8, false, "holds 2 names; it needs at least 8"}};
    for (const auto& c : cases) {
        // A new directory for each case keeps CMake's cache from one run out of the next.
        pelorin_test::TempDir project;
        const std::string body = "pelorin_check_brush_list(\"" + dir.file(c.list) + "\" BRUSH_DIR \"" + brushes +
                                 "\" MIN_NAMES " + std::to_string(c.minimum) + ")\n";
        // The brush list is checked while CMake configures, so no build is needed.
        const int status = RunProject(project, body, false, &log);
        EXPECT_EQ(status == 0, c.passes) << c.list << "\n" << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.list << "\n" << log;
    }
}

TEST(ResourceChecks, ASourceNamingAnImageTheResourcesLackStopsTheBuild) {
    // The first source passes because known.png is listed as an image, copy.png is exempted
    // through NOT_RESOURCES and the name with %s is a pattern, not a file. In the last one the
    // name and the extension are separate arguments, with a line break between them in the second
    // call, and still have to be joined to ghost.png.
    const struct {
        const char* source;
        bool passes;
    } cases[] = {
        {"const char* a = \"known.png\"; const char* b = \"copy.png\"; const char* c = \"%s_prev.png\";\n", true},
        {"const char* a = \"known.png\"; const char* b = \"ghost.png\";\n", false},
        {"std::string a = getPathForResource(\"known\", \"png\");\nstd::string b = getPathForResource(\"ghost\",\n"
         "    \"png\");\n",
         false},
    };
    for (const auto& c : cases) {
        pelorin_test::TempDir project;
        std::filesystem::create_directories(project.file("src"));
        // The source is only searched for names and never compiled, so it need not be a complete
        // program.
        std::ofstream(project.file("src/view.cpp")) << c.source;
        const std::string body = "pelorin_check_image_names(probe_names SOURCE_DIRS \"" + project.file("src") +
                                 "\" IMAGES known.png NOT_RESOURCES copy.png)\n";
        std::string log;
        const int status = RunProject(project, body, true, &log);
        EXPECT_EQ(status == 0, c.passes) << log;
        if (!c.passes) {
            // The log has to name the image that is lacking and must not accuse the one that
            // exists.
            EXPECT_NE(log.find("\"ghost.png\""), std::string::npos) << log;
            EXPECT_EQ(log.find("\"known.png\""), std::string::npos) << log;
        }
    }
}
