// Documents in the real window: a drawing saved, replaced by a new one and opened again keeps its
// pixels and its whole history; Save with the keyboard; a save that cannot be made says so and
// changes nothing; files that cannot be opened leave the drawing as it was and say why; the
// recent-documents list; files handed over (images become layers, documents open without a save
// path); a save that cannot take the drawing's name says what stands there; copy and paste through
// the clipboard file; an export that cannot be rendered, and a
// damaged image imported, say why and leave nothing behind, and so does a FIFO, a device or an
// oversized file given as an image, at once, by every route; a working file that can no longer be
// written is said at once and Save As carries the drawing on (in the saved file itself when the
// caches folder takes no copy), and whatever fails in that rescue leaves the drawing open and
// says what failed; a stroke the notice cut short ends there, the
// first stroke after the rescue is recorded, and a drawing that cannot be carried on refuses
// every stroke before it shows, saying why; a file-size limit fails writes instead of
// ending the application; a private drawing stays private through Save; pastes made after an
// undone one and a move of the view with the arrow keys show where the saved document holds them.
#include <gtest/gtest.h>

#include <time.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <fstream>
#include <functional>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "FileSizeLimit.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "GrowingFile.h"
#include "GuardedFifo.h"
#include "ImageFiles.h"
#include "PlatformHelpers.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "StoredStrokes.h"

using pel2d::CCPoint;
using pelorin_test::ChangeDocument;
using pelorin_test::FileBytes;
using pelorin_test::isWhite;
using pelorin_test::PelorinHarness;
using pelorin_test::StoredStrokeCount;
namespace fs = std::filesystem;

namespace {

// The file system refuses to make files in the folder while this lives: its permissions are taken
// away, and a root test process also gives up (on this thread) the capability that overrides them.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : m_folder(folder) {
        chmod(folder.c_str(), 0555);
        if (geteuid() == 0) {
            m_header.version = _LINUX_CAPABILITY_VERSION_3;
            m_header.pid = 0;
            syscall(SYS_capget, &m_header, m_saved);
            __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (m_dropped) syscall(SYS_capset, &m_header, m_saved);
        chmod(m_folder.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    fs::path m_folder;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
        midY = static_cast<float>(harness.viewHeight()) / 2;
        // the clipboard file lives in the process's private temporary folder: no copy yet
        QFile::remove(AppController::clipboardFilePath());
    }
    void TearDown() override { harness.stop(); }

    AppController& controller() { return harness.controller(); }
    DrawView* draw() { return harness.drawView(); }
    CanvasHandle canvas() { return harness.drawView()->getCanvas(); }

    void paint(float x0, float x1, float y) {
        harness.drag(CCPoint(x0, y), CCPoint(x1, y));
        ASSERT_TRUE(harness.waitUntil([&] { return !isWhite(harness.pixel(CCPoint((x0 + x1) / 2, y))); }));
    }
    bool painted(float x, float y) { return !isWhite(harness.pixel(CCPoint(x, y))); }
    bool waitPainted(float x, float y, bool wanted = true) {
        return harness.waitUntil([&] { return painted(x, y) == wanted; });
    }

    // Types the path into the panel's name field and presses its default button.
    void choose(const char* panel, const fs::path& path) {
        ASSERT_TRUE(PelorinHarness::choose(harness.waitForPanel(panel), path));
        QCoreApplication::processEvents();
    }
    void saveAs(const fs::path& path) {
        controller().saveAsButtonPressed();
        choose("SavePanel", path);
    }
    void open(const fs::path& path) {
        controller().openButtonPressed();
        choose("OpenPanel", path);
    }

    // The active layer's pixels over its bound rectangle; empty for a layer with nothing stored.
    std::vector<unsigned char> activePixels() {
        GLContextScope context;
        const int layer = ZPD_Layer_GetActive(canvas());
        int lx = 0, ly = 0, w = 0, h = 0;
        ZPD_GetBoundRect(canvas(), layer, &lx, &ly, &w, &h);
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        if (pixels.empty() || ZPD_Layer_CopyToImageBuf(canvas(), layer, pixels.data(), &w, &h) != 0) {
            return {};
        }
        return pixels;
    }

    // What the documents folder holds (imports leave their copies there).
    std::string documentsListing() {
        return QDir(QString::fromStdString(harness.documentsFolder().string()))
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .join(", ")
            .toStdString();
    }
    // The routes by which an image file is imported: the import panel, the background panel, and
    // a file handed over (dropped, or named on the command line), which is refused.
    struct ImportRoute {
        const char* way;
        std::function<void(const fs::path&)> import;
    };
    std::vector<ImportRoute> importRoutes() {
        return {{"as a layer",
                 [this](const fs::path& file) {
                     controller().importImage();
                     choose("ImportPanel", file);
                 }},
                {"as the background",
                 [this](const fs::path& file) {
                     controller().importBackgroundImage();
                     choose("BackgroundPanel", file);
                 }},
                {"handed over", [this](const fs::path& file) {
                     EXPECT_FALSE(controller().openFile(QString::fromStdString(file.string())));
                 }}};
    }

    // What a refused import must leave as it was: the documents folder, the layers and the
    // background.
    struct BeforeImport {
        std::string documents;
        int layers;
        std::string background;
    };
    BeforeImport beforeImport() {
        return {documentsListing(), ZPD_Layer_GetCount(canvas()), draw()->getBackgroundName()};
    }
    // The import's notice names the file and says why; once it is closed, nothing has changed.
    void expectImportRefused(const fs::path& file, const char* why, const BeforeImport& before) {
        const auto shown = notice();
        EXPECT_EQ(shown.first, "The image cannot be imported.");
        EXPECT_TRUE(shown.second.startsWith(QString::fromStdString(file.string()))) << shown.second.toStdString();
        EXPECT_TRUE(shown.second.contains(why)) << shown.second.toStdString();
        dismiss();
        EXPECT_EQ(documentsListing(), before.documents) << "nothing is left in the documents folder";
        EXPECT_EQ(ZPD_Layer_GetCount(canvas()), before.layers);
        EXPECT_EQ(draw()->getBackgroundName(), before.background);
    }

    // The notice that is open: its headline and its text; empty when none.
    std::pair<QString, QString> notice() {
        QMessageBox* sheet = harness.waitForSheet();
        if (sheet == nullptr) return {};
        return {sheet->text(), sheet->informativeText()};
    }
    void dismiss(const char* button = "OK") {
        PelorinHarness::answer(harness.sheet(), button);
        harness.waitUntil([&] { return harness.sheet() == nullptr; });
    }

    // Strokes through the window system, which gives a window under a sheet no input, as a
    // person's hand makes them: a frame drawn at every point.
    QWindow* shell() { return harness.window().windowHandle(); }
    QPoint inShell(float x, float y) { return harness.view().mapTo(&harness.window(), harness.toQt(CCPoint(x, y))); }
    void strokeByHand(float y) {
        QTest::mousePress(shell(), Qt::LeftButton, Qt::NoModifier, inShell(300, y));
        for (float x = 320; x <= 500; x += 20) {
            QTest::mouseMove(shell(), inShell(x, y));
            harness.pumpFrames(1);
        }
        QTest::mouseRelease(shell(), Qt::LeftButton, Qt::NoModifier, inShell(500, y));
    }
    // A stroke during which the working file's writes fail: it goes on until the sheet saying so
    // opens over it, and is let go under the sheet. The sheet, or null when none opened.
    QMessageBox* strokeCutShortBySheet(float y) {
        constexpr int kMostPoints = 400;
        QTest::mousePress(shell(), Qt::LeftButton, Qt::NoModifier, inShell(300, y));
        for (int i = 0; i < kMostPoints && harness.sheet() == nullptr; ++i) {
            QTest::mouseMove(shell(), inShell(300 + i % 200, y));
            harness.pumpFrames(1);
        }
        QTest::mouseRelease(shell(), Qt::LeftButton, Qt::NoModifier, inShell(500, y));
        return harness.sheet();
    }

    // Where the working file's incoming copy goes: a folder standing there, the caches folder
    // takes no copy.
    fs::path incoming() { return harness.workingFile().string() + ".incoming"; }
    // A stroke during which no file may grow is cut short by the notice; then the disk has room
    // again but the caches folder takes no copy, prepare runs, and the notice is answered with
    // Save As into path.
    void rescueWithoutRoomInTheCaches(const fs::path& path, const std::function<void()>& prepare = {}) {
        FileSizeLimit full;
        QMessageBox* sheet = strokeCutShortBySheet(midY + 60);
        ASSERT_NE(sheet, nullptr);
        full.lift();
        fs::create_directory(incoming());
        if (prepare) prepare();
        ASSERT_TRUE(PelorinHarness::answer(sheet, "Save As..."));
        choose("SavePanel", path);
    }

    PelorinHarness harness;
    float midY = 0;
};

}  // namespace

TEST(DocumentTitle, IsTheNameAfterTheLastSlashUpToTheNextDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/a.b.qvdb", "a"},    {"a.b.qvdb", "a"},       {"/x/y.z/photo", "photo"},
        {"/x/sketch.qvdb", "sketch"}, {"/x/.hidden.qvdb", ""}, {"noext", "noext"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppController::titleOfPath(c.first), c.second) << c.first;
}

TEST_F(Documents, ARoundTripThroughSaveAsNewAndOpenKeepsThePixelsAndTheWholeHistory) {
    paint(300, 500, midY);
    paint(300, 500, midY + 60);
    const std::vector<unsigned char> before = activePixels();
    ASSERT_FALSE(before.empty());

    const fs::path saved = harness.documentsFolder() / "round.trip.qvdb";
    saveAs(saved);
    ASSERT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(harness.window().windowTitle(), "round");
    EXPECT_EQ(draw()->getSaveFilePath(), saved.string());
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(controller().recentDocuments().value(0).toStdString(), saved.string());

    controller().newButtonPressed();
    EXPECT_EQ(harness.sheet(), nullptr) << "nothing unsaved: no question";
    EXPECT_EQ(harness.window().windowTitle(), "Untitled");
    EXPECT_TRUE(waitPainted(400, midY, false));
    EXPECT_TRUE(activePixels().empty());

    open(saved);
    EXPECT_EQ(harness.window().windowTitle(), "round");
    EXPECT_EQ(draw()->getSaveFilePath(), saved.string()) << "opened with the panel: Save writes it back";
    EXPECT_TRUE(activePixels() == before);
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_TRUE(waitPainted(400, midY + 60));

    // the whole history came along: undo back to the first stroke, and no further
    harness.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitPainted(400, midY + 60, false));
    EXPECT_TRUE(painted(400, midY));
    harness.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitPainted(400, midY, false));
    harness.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_FALSE(painted(400, midY + 60));
}

TEST_F(Documents, CtrlSSavesOverTheOpenedDocumentAndCtrlQQuitsAfterTheSaveQuestion) {
    paint(300, 500, midY);
    const fs::path saved = harness.documentsFolder() / "keys.qvdb";
    saveAs(saved);
    ASSERT_EQ(StoredStrokeCount(saved), 1);
    paint(300, 500, midY + 60);
    ASSERT_TRUE(draw()->doesNeedSave());
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(StoredStrokeCount(saved), 2);

    paint(300, 500, midY - 60);
    harness.key(Qt::Key_Q, Qt::ControlModifier);
    QMessageBox* question = harness.waitForSheet();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), "Do you want to save?");
    EXPECT_TRUE(harness.window().isVisible());
    ASSERT_TRUE(PelorinHarness::answer(question, "Save"));
    EXPECT_TRUE(harness.waitUntil([&] { return !harness.window().isVisible(); }));
    harness.stop();
    EXPECT_EQ(StoredStrokeCount(saved), 3);
}

TEST_F(Documents, ASaveIntoAReadOnlyFolderSaysSoAndChangesNothing) {
    const fs::path folder = harness.documentsFolder() / "locked";
    fs::create_directories(folder);
    paint(300, 500, midY);
    const fs::path saved = folder / "kept.qvdb";
    saveAs(saved);
    ASSERT_EQ(StoredStrokeCount(saved), 1);
    const std::string old = FileBytes(saved);
    paint(300, 500, midY + 60);
    harness.window().setWindowTitle("kept");

    {
        ReadOnlyFolder locked(folder);
        harness.key(Qt::Key_S, Qt::ControlModifier);
        const auto shown = notice();
        EXPECT_EQ(shown.first, "The drawing could not be saved.");
        EXPECT_TRUE(shown.second.contains("read-only")) << shown.second.toStdString();
        // and Save As into it
        dismiss();
        saveAs(folder / "other.qvdb");
        EXPECT_EQ(notice().first, "The drawing could not be saved.");
        dismiss();
    }
    EXPECT_EQ(harness.window().windowTitle(), "kept");
    EXPECT_TRUE(draw()->doesNeedSave());
    EXPECT_EQ(draw()->getSaveFilePath(), saved.string());
    EXPECT_EQ(FileBytes(saved), old);
    EXPECT_FALSE(fs::exists(folder / "other.qvdb"));
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path());
    EXPECT_EQ(left.size(), 1u) << "no temporary file stays behind";

    // the same Save goes through once the folder takes files again
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(StoredStrokeCount(saved), 2);
}

TEST_F(Documents, ASaveThatCannotTakeTheNameSaysWhatStandsThere) {
    paint(300, 500, midY);
    const fs::path saved = harness.documentsFolder() / "taken.qvdb";
    saveAs(saved);
    ASSERT_EQ(StoredStrokeCount(saved), 1);
    paint(300, 500, midY + 60);
    // a folder now stands at the drawing's name
    fs::remove(saved);
    fs::create_directory(saved);
    harness.key(Qt::Key_S, Qt::ControlModifier);
    const auto shown = notice();
    EXPECT_EQ(shown.first, "The drawing could not be saved.");
    EXPECT_TRUE(shown.second.contains("a folder stands at " + QString::fromStdString(saved.string())))
        << shown.second.toStdString();
    dismiss();
    EXPECT_TRUE(draw()->doesNeedSave());
    EXPECT_TRUE(fs::is_empty(saved));
}

TEST_F(Documents, FilesThatCannotBeOpenedLeaveTheDrawingAsItWasAndSayWhy) {
    paint(300, 500, midY);
    const fs::path good = harness.documentsFolder() / "good.qvdb";
    saveAs(good);
    paint(300, 500, midY + 60);
    const std::vector<unsigned char> drawing = activePixels();

    // a document whose pages but the first (its list of tables) are all lost, so that nothing of
    // a drawing can be read, one that is no document, the working file itself
    const fs::path damaged = harness.documentsFolder() / "damaged.qvdb";
    std::string bytes = FileBytes(good);
    ASSERT_GT(bytes.size(), 8192u);
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = '\0';
    std::ofstream(damaged, std::ios::binary) << bytes;
    const fs::path text = harness.documentsFolder() / "notes.qvdb";
    std::ofstream(text) << "a shopping list";
    // another program's database
    const fs::path foreign = harness.documentsFolder() / "addresses.qvdb";
    ASSERT_TRUE(ChangeDocument(foreign, "CREATE TABLE people(name TEXT); INSERT INTO people VALUES('Ada')"));
    // the damage shows only when the document is read: the unsaved drawing is asked about first
    struct Case {
        fs::path path;
        const char* why;
        bool asksFirst;
    } cases[] = {{damaged, "damaged", true},
                 {text, "not a Pelorin drawing", false},
                 {foreign, "not a Pelorin drawing", true},
                 {harness.workingFile(), "working file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        open(c.path);
        if (c.asksFirst) {
            QMessageBox* question = harness.waitForSheet();
            ASSERT_NE(question, nullptr);
            ASSERT_EQ(question->informativeText(), "Do you want to save?");
            ASSERT_TRUE(PelorinHarness::answer(question, "Don't save"));
            harness.waitUntil([&] { return harness.sheet() != question; });
        }
        const auto shown = notice();
        EXPECT_EQ(shown.first, "The drawing cannot be opened.");
        EXPECT_TRUE(shown.second.contains(c.why)) << shown.second.toStdString();
        dismiss();
        EXPECT_EQ(harness.window().windowTitle(), "good");
        EXPECT_TRUE(draw()->doesNeedSave());
        EXPECT_EQ(draw()->getSaveFilePath(), good.string());
        EXPECT_TRUE(activePixels() == drawing);
        EXPECT_TRUE(waitPainted(400, midY + 60));
    }
    // the same through a drop or the command line
    EXPECT_FALSE(controller().openFile(QString::fromStdString(text.string())));
    EXPECT_EQ(notice().first, "The drawing cannot be opened.");
    dismiss();
    EXPECT_TRUE(activePixels() == drawing);
}

TEST_F(Documents, ADrawingsNameThatIsNoFileIsRefusedAsUnreadableUnderTheWarningSign) {
    const fs::path folder = harness.documentsFolder() / "folder.qvdb";
    fs::create_directory(folder);
    const fs::path loop = harness.documentsFolder() / "loop.qvdb";
    fs::create_symlink(loop.filename(), loop);
    for (const fs::path& path : {folder, loop}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(controller().openFile(QString::fromStdString(path.string())));
        QMessageBox* sheet = harness.waitForSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), "The drawing cannot be opened.");
        EXPECT_EQ(sheet->informativeText(), QString::fromStdString(path.string()) + ": it cannot be read.");
        EXPECT_EQ(sheet->icon(), QMessageBox::Warning);
        dismiss();
    }
}

// Another program in the middle of a write to a drawing (its reserved lock taken, its journal
// beside the drawing) keeps the window from reading it: Open says it is in use and the window
// shows what it showed; once the other program is done, the drawing opens.
TEST_F(Documents, ADrawingAnotherProgramIsWritingIsRefusedAsInUseUntilItIsDone) {
    paint(300, 500, midY);
    const fs::path drawing = harness.documentsFolder() / "shared.qvdb";
    saveAs(drawing);
    ASSERT_TRUE(harness.waitUntil([&] { return pelorin_test::StoredStrokeCount(drawing) == 1; }));
    int began[2], done[2];
    ASSERT_EQ(pipe(began), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(drawing.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const char rc = char(
            sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE Layer SET nAlpha = nAlpha", nullptr, nullptr, nullptr));
        (void)!write(began[1], &rc, 1);
        char end = 0;
        (void)!read(done[0], &end, 1);
        _exit(0);
    }
    char rc = -1;
    ASSERT_EQ(read(began[0], &rc, 1), 1);
    ASSERT_EQ(rc, SQLITE_OK);
    EXPECT_FALSE(controller().openFile(QString::fromStdString(drawing.string())));
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->informativeText().contains("the drawing is in use")) << sheet->informativeText().toStdString();
    dismiss();
    EXPECT_TRUE(painted(400, midY));
    (void)!write(done[1], "x", 1);
    waitpid(writer, nullptr, 0);
    for (int fd : {began[0], began[1], done[0], done[1]}) close(fd);

    EXPECT_TRUE(controller().openFile(QString::fromStdString(drawing.string())));
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_TRUE(waitPainted(400, midY));
}

TEST_F(Documents, OpeningOverUnsavedChangesAsksFirst) {
    paint(300, 500, midY);
    const fs::path first = harness.documentsFolder() / "first.qvdb";
    saveAs(first);
    paint(300, 500, midY + 60);
    open(first);
    QMessageBox* question = harness.waitForSheet();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), "Do you want to save?");
    ASSERT_TRUE(PelorinHarness::answer(question, "Cancel"));
    EXPECT_TRUE(painted(400, midY + 60));
    EXPECT_TRUE(draw()->doesNeedSave());

    open(first);
    ASSERT_TRUE(PelorinHarness::answer(harness.waitForSheet(), "Don't save"));
    EXPECT_TRUE(waitPainted(400, midY + 60, false));
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_FALSE(draw()->doesNeedSave());
    EXPECT_EQ(draw()->getSaveFilePath(), first.string());
}

TEST_F(Documents, TheRecentDocumentsMenuListsTheLatestFirstAndOpensWithoutASavePath) {
    paint(300, 500, midY);
    const fs::path a = harness.documentsFolder() / "a.qvdb";
    const fs::path b = harness.documentsFolder() / "b.qvdb";
    saveAs(a);
    paint(300, 500, midY + 60);
    saveAs(b);
    EXPECT_EQ(controller().recentDocuments(),
              QStringList({QString::fromStdString(b.string()), QString::fromStdString(a.string())}));

    // kept for the next launch; the menu shows them, a document that went greyed
    harness.stop();
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    fs::copy_file(b, harness.documentsFolder() / "b-copy.qvdb");
    fs::remove(b);
    QMenu* recent = nullptr;
    for (QAction* item : controller().fileMenu()->actions()) {
        if (item->menu() != nullptr) recent = item->menu();
    }
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    const QList<QAction*> entries = recent->actions();
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "b.qvdb");
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[1]->text(), "a.qvdb");
    EXPECT_TRUE(entries[1]->isEnabled());
    entries[1]->trigger();
    EXPECT_EQ(harness.window().windowTitle(), "a");
    EXPECT_EQ(draw()->getSaveFilePath(), "") << "opened from the list: the next Save asks where";
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_EQ(controller().recentDocuments().value(0).toStdString(), a.string());
    entries.back()->trigger();  // Clear Menu
    EXPECT_TRUE(controller().recentDocuments().isEmpty());
}

TEST_F(Documents, FilesHandedOverBecomeLayersOrOpenAndAnythingElseIsRefused) {
    // an image, named in capitals: a new layer under the drop point, its copy in the documents
    // folder named by the time in the C locale
    const fs::path photo = harness.root() / "PHOTO.PNG";
    ASSERT_TRUE(pelorin_test::WritePng(photo.string(), std::vector<unsigned char>(32 * 16 * 4, 200), 32, 16));
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const int layers = ZPD_Layer_GetCount(canvas());
    EXPECT_TRUE(controller().openFile(QString::fromStdString(photo.string())));
    if (locale != nullptr) std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers + 1);
    const QStringList copies =
        QDir(QString::fromStdString(harness.documentsFolder().string())).entryList(QStringList("*.PNG"), QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{6}\\.PNG$").match(copies[0]).hasMatch()) << copies[0].toStdString();

    // a drawing: opened, titled by its name, without a save path
    paint(300, 500, midY);
    const fs::path sketch = harness.documentsFolder() / "sketch.v2.qvdb";
    saveAs(sketch);
    controller().newButtonPressed();
    ASSERT_TRUE(controller().openFile(QString::fromStdString(sketch.string())));
    EXPECT_EQ(harness.window().windowTitle(), "sketch");
    EXPECT_EQ(draw()->getSaveFilePath(), "");

    const fs::path other = harness.root() / "notes.txt";
    std::ofstream(other) << "text";
    EXPECT_FALSE(controller().openFile(QString::fromStdString(other.string())));
    EXPECT_FALSE(controller().openFile("/no/such/file.png"));
    EXPECT_EQ(harness.sheet(), nullptr);
}

TEST_F(Documents, ACopiedLayerPastesDirectlyAboveTheActiveOneWithTheSamePixels) {
    // paste before any copy does nothing
    harness.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), 1);
    EXPECT_EQ(harness.sheet(), nullptr);
    // an empty layer: nothing to copy
    harness.key(Qt::Key_C, Qt::ControlModifier);
    auto shown = notice();
    EXPECT_EQ(shown.first, "Attention");
    EXPECT_EQ(shown.second, "Copy Failed!");
    ASSERT_NE(harness.sheet(), nullptr);
    EXPECT_EQ(harness.sheet()->buttons().size(), 1);
    EXPECT_EQ(harness.sheet()->buttons()[0]->text(), "OK");
    dismiss();
    EXPECT_FALSE(QFileInfo::exists(AppController::clipboardFilePath()));

    paint(300, 500, midY);
    paint(350, 450, midY + 40);
    const int copied = ZPD_Layer_GetActive(canvas());
    const std::vector<unsigned char> pixels = activePixels();
    // a second layer above, the painted one active again
    {
        GLContextScope context;
        ZPD_Layer_Add2(canvas(), 1, 0);
        ZPD_Layer_SetActive(canvas(), copied);
    }
    harness.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    const QFileInfo clipboard(AppController::clipboardFilePath());
    ASSERT_TRUE(clipboard.isFile());
    EXPECT_EQ(clipboard.absolutePath().toStdString(), getTempPath());
    EXPECT_EQ(clipboard.fileName(), "copy.png");

    harness.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas()), 3);
    const int pasted = ZPD_Layer_GetIDWithOrder(canvas(), ZPD_Layer_GetOrder(canvas(), copied) + 1);
    EXPECT_EQ(ZPD_Layer_GetActive(canvas()), pasted);
    EXPECT_EQ(ZPD_Layer_GetOrder(canvas(), pasted), 1) << "directly above the copied layer";
    const std::vector<unsigned char> again = activePixels();
    ASSERT_EQ(again.size(), pixels.size());
    // the same pixels, up to the rounding of partly covered ones through the PNG's plain alpha
    int off = 0;
    for (size_t i = 0; i < pixels.size(); ++i) off += std::abs(int(pixels[i]) - int(again[i])) > 2 ? 1 : 0;
    EXPECT_EQ(off, 0);
}

TEST_F(Documents, ALayerWiderThanTheCopysCapacityIsNotCopied) {
    // two dots 8,400 canvas units apart on one layer
    int x = 0, y = 0, w = 0, h = 0;
    {
        GLContextScope context;
        void* brush = ZPD_CreateBrushFromPackage(canvas(), "brush_1.bru");
        for (int at : {-4200, 4200}) {
            ZPD_BeginOneStroke(canvas());
            ZPD_StrokeTo(canvas(), brush, 0, at, 0, 1.0f, 0.01f);
            ZPD_StrokeTo(canvas(), brush, 0, at + 4, 0, 1.0f, -1.0f);
            ZPD_EndOneStroke(canvas());
        }
        ZPD_DestroyBursh(canvas(), brush);
        ZPD_GetBoundRect(canvas(), ZPD_Layer_GetActive(canvas()), &x, &y, &w, &h);
    }
    ASSERT_GT(w, AppController::kCopyCapacity);
    controller().copy();
    const auto shown = notice();
    EXPECT_EQ(shown.first, "Attention");
    EXPECT_EQ(shown.second, "Copy Failed!");
    dismiss();
    EXPECT_FALSE(QFileInfo::exists(AppController::clipboardFilePath()));
}

TEST_F(Documents, AnExportIsThePicturedDrawingOrSaysWhyAndWritesNothing) {
    paint(300, 500, midY);
    const fs::path picture = harness.documentsFolder() / "picture.png";
    controller().exportImage();
    choose("ExportPanel", picture);
    EXPECT_EQ(harness.sheet(), nullptr);
    const QImage exported(QString::fromStdString(picture.string()));
    ASSERT_FALSE(exported.isNull());
    int coloured = 0;
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x) coloured += isWhite(exported.pixelColor(x, y)) ? 0 : 1;
    EXPECT_GT(coloured, 0) << "the stroke is in the picture";

    // a picture at the far edge of the canvas's range: the drawing cannot be rendered as one
    {
        GLContextScope context;
        const std::vector<unsigned char> red = {255, 0, 0, 255};
        ASSERT_EQ(
            ZPD_LayerPaint_ImportImageData(canvas(), ZPD_Layer_GetActive(canvas()), red.data(), 1, 1, (1 << 24) - 1, 0),
            0);
    }
    const fs::path far = harness.documentsFolder() / "far.png";
    controller().exportImage();
    choose("ExportPanel", far);
    const auto shown = notice();
    EXPECT_EQ(shown.first, "The picture could not be exported.");
    EXPECT_TRUE(shown.second.contains("too far")) << shown.second.toStdString();
    dismiss();
    EXPECT_FALSE(fs::exists(far));
}

TEST_F(Documents, ADamagedImageIsRefusedWithItsReasonAndLeavesNoCopy) {
    // a PNG cut short after its first 25 bytes
    const fs::path whole = harness.root() / "whole.png";
    ASSERT_TRUE(pelorin_test::WritePng(whole.string(), std::vector<unsigned char>(32 * 16 * 4, 200), 32, 16));
    std::string bytes = FileBytes(whole);
    bytes.resize(25);
    const fs::path damaged = harness.root() / "damaged.png";
    std::ofstream(damaged, std::ios::binary) << bytes;
    const BeforeImport before = beforeImport();

    for (const ImportRoute& route : importRoutes()) {
        SCOPED_TRACE(route.way);
        route.import(damaged);
        expectImportRefused(damaged, "damaged", before);
    }
}

TEST_F(Documents, AFifoADeviceOrAnOversizedFileIsRefusedAtOnceByEveryImportRouteAndLeavesNothing) {
    // Named as images: a FIFO (read under a guard that tells a reader that waits on it, and lets
    // it go rather than hang the test), a link to an endless device, and a sparse file of 3 GiB.
    const fs::path pipe = harness.root() / "pipe.png";
    pelorin_test::GuardedFifo fifo(pipe.string());
    ASSERT_TRUE(fifo.made());
    const fs::path zeros = harness.root() / "zeros.png";
    fs::create_symlink("/dev/zero", zeros);
    const fs::path huge = harness.root() / "huge.png";
    std::ofstream(huge, std::ios::binary).close();
    fs::resize_file(huge, std::uintmax_t(3) << 30);
    const BeforeImport before = beforeImport();

    const struct {
        fs::path path;
        const char* why;
        pelorin_test::GuardedFifo* guard;  // the file's guard when it is a FIFO
    } files[] = {{pipe, "it is a FIFO, not a regular file", &fifo},
                 {zeros, "it is a device, not a regular file", nullptr},
                 {huge, "it holds 3221225472 bytes", nullptr}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.path.filename().string());
        // each route has refused the file, with its notice, before the next one is taken
        const bool waited = pelorin_test::ReaderWaitedOn(file.guard, [&] {
            for (const ImportRoute& route : importRoutes()) {
                SCOPED_TRACE(route.way);
                route.import(file.path);
                expectImportRefused(file.path, file.why, before);
            }
        });
        EXPECT_FALSE(waited) << "a reader waited on the FIFO";
    }
}

TEST_F(Documents, APictureBeyondWhatABackgroundNeedsIsRefusedAsTheBackgroundAtOnce) {
    // 16000 x 16000 pixels packed in a few megabytes: an image the canvas would leave out as its
    // background, refused with its notice before it is chosen, never decoded whole.
    const fs::path huge = harness.root() / "huge.png";
    ASSERT_TRUE(pelorin_test::WriteBlankPng(huge.string(), 16000));
    const BeforeImport before = beforeImport();
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    controller().importBackgroundImage();
    choose("BackgroundPanel", huge);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    expectImportRefused(huge, "larger than a background may be", before);
    EXPECT_LT(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9, 5.0)
        << "the import took that long on its own thread";
}

TEST_F(Documents, AnImageThatGrowsWhileItIsImportedIsRefusedByEveryRouteAndOnTheCommandLineAndLeavesNothing) {
    // A picture that decodes whole, which another program appends to as it is read: every import
    // reads it after it has examined it, and finds it grown, however busy the machine.
    const fs::path picture = harness.root() / "picture.png";
    ASSERT_TRUE(pelorin_test::WritePng(picture.string(), std::vector<uint8_t>(64 * 32 * 4, 200), 64, 32));
    const fs::path growing = harness.root() / "growing.png";
    const pelorin_test::GrowingFile file(growing.string(), FileBytes(picture));
    const BeforeImport before = beforeImport();
    for (const ImportRoute& route : importRoutes()) {
        SCOPED_TRACE(route.way);
        const long growths = file.growths();
        route.import(growing);
        expectImportRefused(growing, "changed while it was read", before);
        EXPECT_GT(file.growths(), growths) << "the import did not read the file";
    }

    // named on the command line of a first start
    harness.stop();
    harness.forgetLastDrawing();
    pelorin_test::HarnessOptions options;
    options.files = {QString::fromStdString(growing.string())};
    const long growths = file.growths();
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    SCOPED_TRACE("on the command line");
    expectImportRefused(growing, "changed while it was read", before);
    EXPECT_GT(file.growths(), growths) << "the import did not read the file";
}

TEST_F(Documents, AWorkingFileThatCanNoLongerBeWrittenIsSaidAtOnceAndSaveAsCarriesTheDrawingOn) {
    paint(300, 500, midY);
    const fs::path rescued = harness.documentsFolder() / "rescued.qvdb";
    {
        // no file of this process may grow (a full disk, as the working file sees it)
        FileSizeLimit full;
        harness.drag(CCPoint(300, midY + 60), CCPoint(500, midY + 60));
        harness.drag(CCPoint(300, midY - 60), CCPoint(500, midY - 60));
        QMessageBox* sheet = harness.waitForSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), "Attention");
        EXPECT_TRUE(sheet->informativeText().contains("can no longer be written"))
            << sheet->informativeText().toStdString();
        EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);
        // painting into it is refused from now on
        const int layers = ZPD_Layer_GetCount(canvas());
        {
            GLContextScope context;
            EXPECT_LT(ZPD_Layer_Add2(canvas(), layers, 0), 0);
        }
        EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers);
        // the disk has room again; the answer is Save As
        full.lift();
        ASSERT_TRUE(PelorinHarness::answer(sheet, "Save As..."));
        choose("SavePanel", rescued);
    }
    // the drawing goes on in the copy, which takes strokes again
    EXPECT_EQ(harness.window().windowTitle(), "rescued");
    EXPECT_EQ(draw()->getSaveFilePath(), rescued.string());
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITABLE);
    EXPECT_TRUE(waitPainted(400, midY));
    const int kept = StoredStrokeCount(rescued);
    EXPECT_GE(kept, 1);
    paint(300, 500, midY + 120);
    EXPECT_EQ(harness.sheet(), nullptr);
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(StoredStrokeCount(rescued), kept + 1);
}

TEST_F(Documents, PastesAfterAnUndoneOneAndArrowKeysShowWhatTheSavedDocumentHolds) {
    paint(300, 500, midY);
    // What the GL view shows once the canvas has refreshed (a moved view waits for a command
    // that refreshes it, as on the screen).
    auto settled = [&] {
        {
            GLContextScope context;
            ZPD_WaitRefreshed2(canvas());
        }
        harness.pumpFrames(3);
        return harness.grab();
    };
    // Each command shown before the next, as a person sees it.
    auto command = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int times = 1) {
        for (int i = 0; i < times; ++i) harness.key(key, modifiers);
        settled();
    };
    command(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(harness.sheet(), nullptr);
    command(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas()), 2);
    command(Qt::Key_Z, Qt::ControlModifier, 2);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas()), 1);
    command(Qt::Key_Left, Qt::NoModifier, 20);
    command(Qt::Key_V, Qt::ControlModifier);
    command(Qt::Key_Right, Qt::NoModifier, 20);
    command(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas()), 3);
    const QImage shown = settled();

    const fs::path saved = harness.documentsFolder() / "pastes.qvdb";
    saveAs(saved);
    controller().newButtonPressed();
    open(saved);
    ASSERT_EQ(ZPD_Layer_GetCount(canvas()), 3);
    ASSERT_TRUE(waitPainted(400, midY));
    const QImage reopened = settled();
    ASSERT_EQ(shown.size(), reopened.size());
    // The canvas between the tool panel on the left, the panels on the right and the bars above
    // (the tool pressed after opening differs there).
    int differing = 0;
    for (int y = 60; y < shown.height(); ++y)
        for (int x = 60; x < shown.width() - 220; ++x) differing += shown.pixel(x, y) != reopened.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(Documents, ARescueThatFailsKeepsTheDrawingOpenAndSaysWhatFailed) {
    paint(300, 500, midY);
    const fs::path rescued = harness.documentsFolder() / "rescued.qvdb";
    FileSizeLimit full;
    harness.drag(CCPoint(300, midY + 60), CCPoint(500, midY + 60));
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);

    // Save As while the disk is still full: the copy cannot be written
    ASSERT_TRUE(PelorinHarness::answer(sheet, "Save As..."));
    choose("SavePanel", rescued);
    auto said = notice();
    EXPECT_EQ(said.first, "The drawing could not be saved.");
    EXPECT_TRUE(said.second.contains("rescued.qvdb")) << said.second.toStdString();
    dismiss();
    ASSERT_NE(canvas(), nullptr);
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_EQ(harness.window().windowTitle(), "Untitled");

    // the documents folder has room again, the caches folder has none for the copy (a folder
    // stands where it would go), and others may write in the documents folder, so that the
    // saved file is not painted in place either: the copy is saved, and the drawing stays open
    // as it was
    full.lift();
    fs::create_directory(incoming());
    fs::permissions(harness.documentsFolder(), fs::perms::group_write, fs::perm_options::add);
    controller().saveAsButtonPressed();
    choose("SavePanel", rescued);
    said = notice();
    fs::permissions(harness.documentsFolder(), fs::perms::group_write, fs::perm_options::remove);
    EXPECT_EQ(said.first, "The drawing is saved, but painting cannot go on.");
    EXPECT_TRUE(said.second.contains(QString::fromStdString(rescued.string()))) << said.second.toStdString();
    EXPECT_TRUE(said.second.contains("group or others may write it")) << said.second.toStdString();
    EXPECT_TRUE(said.second.contains("Save As")) << said.second.toStdString();
    dismiss();
    ASSERT_NE(canvas(), nullptr);
    EXPECT_TRUE(waitPainted(400, midY));
    EXPECT_EQ(harness.window().windowTitle(), "rescued");
    EXPECT_GE(StoredStrokeCount(rescued), 1);
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);

    // room again: Save carries the drawing on in the copy, which takes strokes
    fs::remove(incoming());
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITABLE);
    EXPECT_TRUE(waitPainted(400, midY));
    const int kept = StoredStrokeCount(rescued);
    paint(300, 500, midY - 60);
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(StoredStrokeCount(rescued), kept + 1);
}

TEST_F(Documents, AStrokeTheNoticeCutShortEndsThereAndTheFirstStrokeAfterTheRescueIsRecorded) {
    paint(300, 500, midY);
    const fs::path rescued = harness.documentsFolder() / "rescued.qvdb";
    {
        FileSizeLimit full;
        QMessageBox* sheet = strokeCutShortBySheet(midY + 60);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->informativeText().contains("can no longer be written"))
            << sheet->informativeText().toStdString();
        full.lift();
        ASSERT_TRUE(PelorinHarness::answer(sheet, "Save As..."));
        choose("SavePanel", rescued);
    }
    ASSERT_EQ(harness.window().windowTitle(), "rescued");
    ASSERT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITABLE);
    const int kept = StoredStrokeCount(rescued);
    strokeByHand(midY - 60);
    EXPECT_TRUE(waitPainted(400, midY - 60));
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(StoredStrokeCount(rescued), kept + 1);
}

TEST_F(Documents, ARescueWhoseCopyTheCachesFolderCannotTakeGoesOnInTheSavedFileItself) {
    paint(300, 500, midY);
    const fs::path rescued = harness.documentsFolder() / "rescued.qvdb";
    ASSERT_NO_FATAL_FAILURE(rescueWithoutRoomInTheCaches(rescued));
    // painting goes on in the saved file, and the working file its disk took no more of is gone
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(harness.window().windowTitle(), "rescued");
    ASSERT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITABLE);
    EXPECT_TRUE(draw()->isPaintedInPlace());
    EXPECT_EQ(fs::path(draw()->getDocumentPath()), rescued);
    EXPECT_FALSE(fs::exists(harness.workingFile()));
    EXPECT_TRUE(waitPainted(400, midY));
    int kept = -1;
    ASSERT_TRUE(harness.waitUntil([&] { return (kept = StoredStrokeCount(rescued)) >= 1; }));

    // the next stroke is recorded there, and Save has nothing to ask
    strokeByHand(midY - 60);
    EXPECT_TRUE(waitPainted(400, midY - 60));
    EXPECT_EQ(harness.sheet(), nullptr);
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(harness.window().findChild<QFileDialog*>("SavePanel"), nullptr);
    // Save As goes on in the new copy, the first file keeps what it had
    const fs::path moved = harness.documentsFolder() / "moved.qvdb";
    saveAs(moved);
    EXPECT_EQ(harness.window().windowTitle(), "moved");
    EXPECT_EQ(fs::path(draw()->getDocumentPath()), moved);
    strokeByHand(midY - 120);
    EXPECT_TRUE(waitPainted(400, midY - 120));
    {
        // a New that cannot start says so, and the drawing goes on where it is, named so
        ReadOnlyFolder noNewFile(harness.cachesFolder());
        controller().newButtonPressed();
        EXPECT_EQ(notice().first, "A new drawing cannot be started.");
        dismiss();
    }
    EXPECT_EQ(harness.window().windowTitle(), "moved");
    EXPECT_TRUE(draw()->isPaintedInPlace());
    // New has nothing to save
    controller().newButtonPressed();
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(harness.window().windowTitle(), "Untitled");
    EXPECT_FALSE(draw()->isPaintedInPlace());
    EXPECT_EQ(StoredStrokeCount(rescued), kept + 1);
    EXPECT_EQ(StoredStrokeCount(moved), kept + 2);

    // and the strokes show when the file is opened again
    fs::remove(incoming());
    open(moved);
    EXPECT_EQ(harness.window().windowTitle(), "moved");
    EXPECT_TRUE(waitPainted(400, midY - 60));
    EXPECT_TRUE(waitPainted(400, midY - 120));
}

TEST_F(Documents, ADrawingThatCannotBeCarriedOnRefusesEveryStrokeBeforeItShowsAndSaysWhy) {
    paint(300, 500, midY);
    const fs::path rescued = harness.documentsFolder() / "rescued.qvdb";
    // the saved file is in a folder others may write, where it is not painted in place either:
    // the rescue keeps the drawing open as it was
    ASSERT_NO_FATAL_FAILURE(rescueWithoutRoomInTheCaches(
        rescued, [&] { fs::permissions(harness.documentsFolder(), fs::perms::others_write, fs::perm_options::add); }));
    EXPECT_EQ(notice().first, "The drawing is saved, but painting cannot go on.");
    fs::permissions(harness.documentsFolder(), fs::perms::others_write, fs::perm_options::remove);
    dismiss();
    const int kept = StoredStrokeCount(rescued);
    // the saved drawing holds what was shown, the stroke the notice cut short included, which the
    // working file could not take
    const int inWorkingFile = StoredStrokeCount(harness.workingFile());
    ASSERT_EQ(inWorkingFile, kept - 1);
    auto expectRefused = [&](float y) {
        strokeByHand(y);
        const auto said = notice();
        EXPECT_TRUE(said.second.contains("can no longer be written")) << said.second.toStdString();
        harness.pumpFrames(2);
        EXPECT_FALSE(painted(400, y));
        dismiss("Cancel");
        EXPECT_EQ(StoredStrokeCount(harness.workingFile()), inWorkingFile);
        EXPECT_EQ(StoredStrokeCount(rescued), kept);
    };
    {
        SCOPED_TRACE("after the rescue that could not carry the drawing on");
        expectRefused(midY - 60);
    }

    // nor does an open that fails carry it on: the drawing stays as it was, its file unwritable
    fs::remove(incoming());
    const fs::path foreign = harness.documentsFolder() / "addresses.qvdb";
    ASSERT_TRUE(ChangeDocument(foreign, "CREATE TABLE people(name TEXT)"));
    open(foreign);
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    if (sheet->informativeText() == "Do you want to save?") {
        ASSERT_TRUE(PelorinHarness::answer(sheet, "Don't save"));
        harness.waitUntil([&] { return harness.sheet() != sheet; });
    }
    EXPECT_EQ(notice().first, "The drawing cannot be opened.");
    dismiss();
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);
    {
        SCOPED_TRACE("after an open that failed");
        expectRefused(midY - 120);
    }
}

TEST_F(Documents, AFileSizeLimitFailsTheWritesAndTheApplicationSaysSo) {
    // the limit's signal as the application leaves it: by default it would end the process
    FileSizeLimit limit(false);
    paint(300, 500, midY);
    harness.drag(CCPoint(300, midY + 60), CCPoint(500, midY + 60));
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->informativeText().contains("can no longer be written"))
        << sheet->informativeText().toStdString();
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);
    EXPECT_TRUE(waitPainted(400, midY));
}

// Pelorin holds its working file for itself: another program can change nothing in it, and
// painting is recorded on. One that writes into it without a lock is found at the next stroke:
// nothing more is recorded, and the application says why.
TEST_F(Documents, AnotherProgramCannotChangeTheWorkingFileAndOneWritingWithoutALockIsSaid) {
    paint(300, 500, midY);
    ASSERT_TRUE(harness.waitUntil([&] { return StoredStrokeCount(harness.workingFile()) == 1; }));
    // an index that would make the store's own writes replace its layer rows
    EXPECT_FALSE(ChangeDocument(harness.workingFile(), "CREATE UNIQUE INDEX sneaky ON Layer(nWidth)"));
    paint(300, 500, midY + 30);
    ASSERT_TRUE(harness.waitUntil([&] { return StoredStrokeCount(harness.workingFile()) == 2; }));
    EXPECT_EQ(harness.sheet(), nullptr);

    {
        std::fstream file(harness.workingFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 + 100);
        file.write(std::string(64, 'x').data(), 64);
    }
    harness.drag(CCPoint(300, midY + 60), CCPoint(500, midY + 60));
    QMessageBox* sheet = harness.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->informativeText().contains("Another program")) << sheet->informativeText().toStdString();
    EXPECT_EQ(ZPD_GetStoreState(canvas()), ZPD_STORE_WRITE_FAILED);
}

TEST_F(Documents, APrivateDrawingStaysPrivateThroughSave) {
    const mode_t previousMask = umask(022);
    paint(300, 500, midY);
    const fs::path saved = harness.documentsFolder() / "private.qvdb";
    saveAs(saved);
    ASSERT_EQ(chmod(saved.c_str(), 0600), 0);
    paint(300, 500, midY + 60);
    harness.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(harness.sheet(), nullptr);
    EXPECT_EQ(StoredStrokeCount(saved), 2);
    struct stat info {};
    ASSERT_EQ(stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    umask(previousMask);
}

TEST_F(Documents, ADamagedDrawingOpensWithOneNoticeThatSaysWhichLayersAndThatSaveAsKeepsTheRest) {
    paint(300, 500, midY);
    const fs::path good = harness.documentsFolder() / "good.qvdb";
    saveAs(good);
    struct Case {
        const char* name;
        const char* damage;
        const char* said;
    } cases[] = {
        {"cells cut short", "UPDATE StrokesDataInfo SET getData = substr(getData, 1, length(getData) - 1)",
         "transparent holes"},
        {"an opacity out of range", "UPDATE Layer SET nAlpha = 99999", "impossible values"},
        {"the layer rows gone", "DELETE FROM Layer", "were lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path damaged = harness.documentsFolder() / (std::string(c.name) + ".qvdb");
        fs::copy_file(good, damaged);
        ASSERT_TRUE(ChangeDocument(damaged, c.damage));
        open(damaged);
        // told once the drawing's refresh has met the damage
        QMessageBox* sheet = harness.waitForSheet();
        ASSERT_NE(sheet, nullptr);
        const std::pair<QString, QString> shown{sheet->text(), sheet->informativeText()};
        EXPECT_EQ(shown.first, "The drawing is damaged.");
        EXPECT_TRUE(shown.second.contains(c.said)) << shown.second.toStdString();
        EXPECT_TRUE(shown.second.contains("place 1 from the top of the layer panel")) << shown.second.toStdString();
        EXPECT_TRUE(shown.second.contains("Save As keeps what can be read")) << shown.second.toStdString();
        dismiss();
        EXPECT_EQ(harness.window().windowTitle(), QString::fromStdString(damaged.stem().string()));
        // one notice: a refresh that meets the same damage again says nothing more
        {
            GLContextScope context;
            ZPD_StartRefreshing(canvas());
        }
        harness.pumpFrames(20);
        EXPECT_EQ(harness.sheet(), nullptr);
    }
}
