// A file whose name a hostile author chose (a line break forging a line, escape sequences setting a
// terminal's title or clearing it, a bell, U+202E turning the name around, bytes that are no
// UTF-8, a path of 4 KiB), met on every route by which the window names a file: named on the
// command line (a drawing, a file that cannot be opened, a damaged drawing), Save As into a folder
// of that name, an image of that name that cannot be decoded, and the Open Recent menu. Whatever
// the window says of it (the notice, its title, a menu entry and its tip) is printable, each line
// bounded, and no line is the name's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "AppController.h"
#include "DrawingPages.h"
#include "MainWindow.h"
#include "NamedOnTheCommandLine.h"
#include "PelorinHarness.h"
#include "SaidLine.h"
#include "SaidText.h"
#include "TempDir.h"

using pelorin_test::PelorinHarness;
using said_text::Unsayable;
namespace fs = std::filesystem;

namespace {

// The line a hostile name forges after its line break.
const char kForged[] = "FORGED by the name";
// The most bytes of a line the window says: a path and its reason, with the window's own words.
const size_t kWindowLineBytes = 3 * said_line::kWindowLineBytes;

struct Name {
    const char* name;
    std::string text;
};
void PrintTo(const Name& name, std::ostream* out) { *out << name.name; }

// The path of a file of that name in folder (with suffix): a name longer than a file's name may be
// is a chain of folders, its last piece the file's name.
fs::path hostilePath(const fs::path& folder, const std::string& name, const std::string& suffix) {
    const size_t piece = 200;
    fs::path path = folder;
    size_t at = 0;
    for (; name.size() - at > piece; at += piece) path /= name.substr(at, piece);
    return path / (name.substr(at) + suffix);
}

// A path as the window takes it from the system (bytes decoded as file names are).
QString asGiven(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// Expects the text the window shows to be printable lines of bounded length, none forged.
void expectSayable(const char* where, const QString& shown) {
    SCOPED_TRACE(where);
    const std::string text = shown.toStdString();
    EXPECT_EQ(Unsayable(text, true, kWindowLineBytes), "") << text;
    EXPECT_EQ(text.find(std::string("\n") + kForged), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

// Expects a line of the window (its title, a menu entry, a tip) to be one printable line.
void expectOneLine(const char* where, const QString& shown) {
    SCOPED_TRACE(where);
    const std::string text = shown.toStdString();
    EXPECT_EQ(Unsayable(text, false, kWindowLineBytes), "") << text;
}

// What the window shows now: its title, the notice that is open, the entries of Open Recent.
void expectShownSayable(PelorinHarness& harness) {
    expectOneLine("the window's title", harness.window().windowTitle());
    if (QMessageBox* notice = harness.sheet()) {
        expectSayable("the notice", notice->text());
        expectSayable("the notice's text", notice->informativeText());
    }
    for (QAction* item : harness.controller().fileMenu()->actions()) {
        if (item->menu() == nullptr) continue;
        emit item->menu()->aboutToShow();
        for (QAction* entry : item->menu()->actions()) {
            expectOneLine("a recent drawing's entry", entry->text());
            expectOneLine("a recent drawing's tip", entry->toolTip());
        }
    }
}

// Hands path to the open panel of that name as if the painter had chosen it there (a name the
// panel's field could not take whole, a line break in it, is given all the same).
void chooseIn(PelorinHarness& harness, const char* panelName, const fs::path& path) {
    QFileDialog* panel = harness.waitForPanel(panelName);
    ASSERT_NE(panel, nullptr) << panelName;
    emit panel->fileSelected(asGiven(path));
    static_cast<QDialog*>(panel)->done(QDialog::Accepted);
}

// The painter answers the notice, once it has been looked at.
void closeNotice(PelorinHarness& harness) {
    if (QMessageBox* notice = harness.sheet()) PelorinHarness::answer(notice, "OK");
    harness.waitUntil([&] { return harness.sheet() == nullptr; });
}

class HostileNamesInTheWindow : public testing::TestWithParam<Name> {
protected:
    static void SetUpTestSuite() {
        sound_ = new pelorin_test::TempDir;
        command_line::paintADrawing(soundDrawing());
    }
    static void TearDownTestSuite() {
        delete sound_;
        sound_ = nullptr;
    }
    static fs::path soundDrawing() { return sound_->path() / "sound.qvdb"; }

    // Starts the window with file named on its command line, and waits for it to have opened the
    // file or told of it.
    void startNaming(PelorinHarness& harness, const fs::path& file) {
        pelorin_test::HarnessOptions options;
        options.files << asGiven(file);
        testing::internal::CaptureStderr();
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        harness.waitUntil([&] { return harness.sheet() != nullptr || harness.window().windowTitle() != "Untitled"; });
        testing::internal::GetCapturedStderr();
    }

    pelorin_test::TempDir folder_;
    static pelorin_test::TempDir* sound_;
};

pelorin_test::TempDir* HostileNamesInTheWindow::sound_ = nullptr;

}  // namespace

TEST_P(HostileNamesInTheWindow, EveryRouteThatNamesTheFileSaysItOnPrintableLines) {
    ASSERT_FALSE(HasFatalFailure()) << "no drawing to name";
    const std::string& name = GetParam().text;
    {
        SCOPED_TRACE("a drawing named on the command line, then in Open Recent");
        const fs::path drawing = hostilePath(folder_.path() / "drawing", name, ".qvdb");
        fs::create_directories(drawing.parent_path());
        fs::copy_file(soundDrawing(), drawing);
        PelorinHarness harness;
        ASSERT_NO_FATAL_FAILURE(startNaming(harness, drawing));
        expectShownSayable(harness);
    }
    {
        SCOPED_TRACE("a file that cannot be opened, named on the command line");
        const fs::path file = hostilePath(folder_.path() / "none", name, ".qvdb");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
        PelorinHarness harness;
        ASSERT_NO_FATAL_FAILURE(startNaming(harness, file));
        EXPECT_NE(harness.sheet(), nullptr);
        expectShownSayable(harness);
    }
    {
        SCOPED_TRACE("a damaged drawing named on the command line");
        const fs::path drawing = hostilePath(folder_.path() / "damaged", name, ".qvdb");
        fs::create_directories(drawing.parent_path());
        fs::copy_file(soundDrawing(), drawing);
        drawing_pages::TurnOverHeaderByte(drawing.string(), 21);
        PelorinHarness harness;
        ASSERT_NO_FATAL_FAILURE(startNaming(harness, drawing));
        EXPECT_NE(harness.sheet(), nullptr);
        expectShownSayable(harness);
    }

    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    {
        SCOPED_TRACE("Save As into a folder of that name, where a folder stands at the name chosen");
        const fs::path target = hostilePath(folder_.path() / "into", name, "") / "kept.qvdb";
        fs::create_directories(target);
        harness.controller().saveAsButtonPressed();
        ASSERT_NO_FATAL_FAILURE(chooseIn(harness, "SavePanel", target));
        EXPECT_NE(harness.waitForSheet(), nullptr);
        expectShownSayable(harness);
        closeNotice(harness);
    }
    {
        SCOPED_TRACE("an image of that name that cannot be decoded");
        const fs::path image = hostilePath(folder_.path() / "image", name, ".png");
        fs::create_directories(image.parent_path());
        std::ofstream(image, std::ios::binary) << "\x89PNG\r\n\x1a\n but no picture";
        harness.controller().importImage();
        ASSERT_NO_FATAL_FAILURE(chooseIn(harness, "ImportPanel", image));
        EXPECT_NE(harness.waitForSheet(), nullptr);
        expectShownSayable(harness);
        closeNotice(harness);
    }
    {
        SCOPED_TRACE("Save As under that name: the title, and Open Recent");
        const fs::path saved = hostilePath(folder_.path() / "saved", name, ".qvdb");
        fs::create_directories(saved.parent_path());
        harness.controller().saveAsButtonPressed();
        ASSERT_NO_FATAL_FAILURE(chooseIn(harness, "SavePanel", saved));
        harness.waitUntil([&] { return harness.sheet() != nullptr || harness.window().windowTitle() != "Untitled"; });
        expectShownSayable(harness);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNamesInTheWindow,
                         testing::Values(Name{"ALineBreak", std::string("a\n") + kForged},
                                         Name{"EscapeSequences", "e\x1b]0;owned\x07\x1b[2J\x1b[31mred"},
                                         Name{"ABell", "ring\x07\x07"}, Name{"TurnedAround", "evil\xe2\x80\xaegnp.exe"},
                                         Name{"NoUtf8", "bad\xff\xfe\xc3"},
                                         Name{"APathOfNearlyFourKiB", std::string(4096 - 512, 'n') + "\x1b[2J"}),
                         [](const testing::TestParamInfo<Name>& info) { return std::string(info.param.name); });

// The window's one line of a text from outside: printable, bounded, cut at a character; what it
// gives it gives back unchanged.
TEST(SaidLine, TheWindowsLineOfATextIsPrintableAndBounded) {
    EXPECT_EQ(said_line::windowLine("a\nb\x1b]0;t\x07\xe2\x80\xae\xff"), "a\\x0ab\\x1b]0;t\\x07\\u202e\\xff");
    EXPECT_EQ(said_line::windowLine("Layer\xe2\x80\x8b\xef\xbb\xbf"), "Layer\\u200b\\ufeff");
    const std::string longest = said_line::windowLine(std::string(64 << 10, '\x1b'));
    EXPECT_LE(longest.size(), said_line::kWindowLineBytes);
    EXPECT_EQ(Unsayable(longest, false, said_line::kWindowLineBytes), "");
    const std::string path = "/home/ann/" + std::string(4000, 'p') + ".qvdb";
    EXPECT_EQ(said_line::windowLine(path), path) << "a path the system takes is said whole";
    const std::string once = said_line::windowLine("x\x1b\n\xe2\x80\xae");
    EXPECT_EQ(said_line::windowLine(once), once);
}
