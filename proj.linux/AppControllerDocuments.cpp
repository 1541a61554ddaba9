// The application controller: documents and images. New, Open (panel, recent documents, files
// handed over on the command line or dropped), Save and Save As, the recent-documents list, image
// import as a layer or as the background, export of the picture, and copy and paste through the
// clipboard file. Panels are window-modal and opened without a nested loop; their answers make
// the GL context current before they reach the engine side.
//
// The drawing lives in the working file the canvas view keeps open. Save copies it through the
// library (everything pending written first, then one consistent state into a synced temporary
// file beside the target, renamed over it), so that the target is always the old document or the
// new one; Open copies a document in the same way and leaves the drawing as it was when the file
// is refused. A drawing whose working file can no longer be written goes on in the copy a Save
// makes: in a working file copied from it, or, when the caches folder takes no copy (a full
// disk), in the saved file itself, painted where it is; when neither can be, the drawing stays
// open as it is and the painter is told what failed and what to do.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

#include "AppController.h"
#include "AppDelegate.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PlatformHelpers.h"
#include "PngWriter.h"
#include "SaidLine.h"
#include "TrustedFiles.h"
#include "UserDefaults.h"
#include "WindowText.h"
#include "kestrum/kestrum.h"

namespace {

// The image files the library decodes, by extension (it recognises the format by the file's
// first bytes; the extension only decides that a file handed over is an image).
const char* const kImageTypes[] = {"png", "jpg", "jpeg", "webp", "tif", "tiff", "bmp", "gif",
                                   "tga", "psd", "hdr",  "pnm",  "ppm", "pgm",  "pbm"};
constexpr const char* kDocumentType = "qvdb";
constexpr const char* kClipboardFileName = "copy.png";
constexpr const char* kRecentDocumentsKey = "RecentDocuments";
// The exported picture: the whole drawing rendered into one display-sized square.
constexpr int kExportSide = DrawView::kDisplaySize;

QString imageFilter() {
    QStringList patterns;
    for (const char* type : kImageTypes) {
        patterns << QString("*.%1").arg(type);
    }
    return QString("Images (%1)").arg(patterns.join(' '));
}

QString documentFilter() { return QString("%1 (*.%1)").arg(kDocumentType); }

// The window-modal panel in which a file of the filter's types is chosen, opened in the documents folder.
QFileDialog* filePanel(QWidget* window, const char* title, const char* name, QFileDialog::AcceptMode mode,
                       const QString& filter) {
    auto* panel = new QFileDialog(window, title, QString::fromStdString(getDocumentPath()), filter);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(mode);
    panel->setWindowModality(Qt::WindowModal);
    return panel;
}

DrawView* drawViewOf(AppDelegate* delegate) {
    MainView* main = delegate != nullptr ? delegate->getMainView() : nullptr;
    return main != nullptr ? main->getDrawView() : nullptr;
}

// The path as the file system resolves it: the file's canonical path, or for a file that does
// not exist yet its folder's canonical path with the name.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        return info.canonicalFilePath();
    }
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + "/" + info.fileName();
}

// Something has the name, a file or not (a folder, a link, even one that leads nowhere).
bool nameExists(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// What a failed copy's status says of a save to path; the library's reason, when it gave one
// (libraryToldWhy), follows it.
QString saveFailureReason(int code, const QString& path, bool libraryToldWhy) {
    const QFileInfo info(path);
    switch (code) {
    case ZPD_COPY_BAD_PATH:
        return QString("\"%1\" cannot take a drawing").arg(path);
    case ZPD_COPY_CANNOT_CREATE:
        return QString("no file can be made in the folder %1 (it may be read-only or missing)")
            .arg(info.absolutePath());
    case ZPD_COPY_READ_FAILED:
        return "the drawing could not be read whole";
    case ZPD_COPY_WRITE_FAILED:
        // (the disk may be full, unless the library says why)
        return QString("the copy could not be written into %1").arg(info.absolutePath()) +
               (libraryToldWhy ? QString() : QString(" (the disk may be full)"));
    case ZPD_COPY_REPLACE_FAILED:
        return QString("the copy could not take the place of %1").arg(path);
    default:
        return QString("the copy failed (%1)").arg(code);
    }
}

// Why the drawing saved at path cannot be painted where it is, or "" when it can: only a regular
// file (not a link) in a folder that no one else may change, so that what is painted in goes
// into the painter's own file.
QString inPlaceRefusal(const QString& path) {
    const QFileInfo info(path);
    std::string resolved;
    std::string why;
    const UniqueFd folder =
        TrustedFiles::openFolder(QFile::encodeName(info.absolutePath()).toStdString(), &resolved, &why);
    if (folder.valid()) {
        const UniqueFd file =
            TrustedFiles::openFile(folder.get(), QFile::encodeName(info.fileName()).toStdString(), &why);
        if (file.valid()) {
            return QString();
        }
        why = QFile::encodeName(path).toStdString() + ": " + why;
    }
    return why.empty() ? QString("its folder %1 cannot be found").arg(info.absolutePath())
                       : QString::fromStdString(why);
}

// Whether two paths name one file (as the file system resolves them).
bool sameFile(const QString& a, const std::string& b) {
    return resolvedPath(a) == resolvedPath(QString::fromStdString(b));
}

// Why the library rendered no picture of the drawing: with the sizes the export asks for, only
// a drawing that reaches beyond the range one picture can be rendered from.
QString exportFailureReason(DrawView* draw) {
    if (draw == nullptr || draw->getCanvas() == nullptr) {
        return "no drawing is open";
    }
    return "the drawing reaches too far from the middle of the canvas to be rendered as one picture";
}

}  // namespace

QString AppController::titleOfPath(const QString& path) {
    // the name after the last "/", up to the first "." after it
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.indexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

QString AppController::clipboardFilePath() {
    return QDir(QString::fromStdString(getTempPath())).filePath(kClipboardFileName);
}

bool AppController::isWorkingFile(const QString& path) const {
    const QString resolved = resolvedPath(path);
    for (const std::string& own : {workingFilePath(), recoveryFilePath()}) {
        if (resolved == resolvedPath(QString::fromStdString(own))) {
            return true;
        }
    }
    return false;
}

// ---- files handed over -----------------------------------------------------------------------------------

bool AppController::openFile(const QString& path, ImagePlace place) {
    return handOverFile(path, place, nullptr) == HandOver::Taken;
}

AppController::HandOver AppController::handOverFile(const QString& path, ImagePlace place, QString* why) {
    if (m_pAppDelegate == nullptr) {
        return HandOver::Passed;
    }
    // A file is judged by what it holds, not by its name: a drawing opens, an image the library
    // decodes is imported. The name only decides what is tried for a file that is neither (an
    // image's name: the import says why it is refused; a drawing's: the open does).
    const QString lower = path.toLower();
    const bool namedDrawing = lower.endsWith(QLatin1String(kDocumentType));
    bool namedImage = false;
    for (const char* type : kImageTypes) {
        namedImage = namedImage || lower.endsWith(QLatin1String(type));
    }
    const std::string file = QFile::encodeName(path).toStdString();
    std::string leading;
    std::string refusal;
    auto taken = [](bool done) { return done ? HandOver::Taken : HandOver::Refused; };
    if (!ReadLeadingBytes(file, kDocumentHeaderBytes, &leading, &refusal)) {
        if (!nameExists(path)) {
            if (why != nullptr) *why = "there is no such file";
            return HandOver::Passed;
        }
        // not a file that can be read (a FIFO, a device, a folder, a link in a loop): the route
        // its name gives refuses it and says why, and anything else is refused here
        if (namedDrawing) {
            canOpenDocument(path);
            return HandOver::Refused;
        }
        if (namedImage) {
            return taken(importImageFile(path, place == ImagePlace::AtDropPoint));
        }
        showNotice("The file cannot be opened.", window_text::refusal(path, QString::fromStdString(refusal)));
        return HandOver::Refused;
    }
    if (IsDocumentHeader(leading)) {
        // not from the open panel: the next Save asks for a place
        return taken(openDocument(path, false));
    }
    int width = 0;
    int height = 0;
    if (namedImage || ZPD_GetImageInfo(file.c_str(), false, &width, &height, nullptr, 1) == 0) {
        return taken(importImageFile(path, place == ImagePlace::AtDropPoint));
    }
    if (namedDrawing) {
        return taken(openDocument(path, false));
    }
    if (why != nullptr) *why = "it is neither a Pelorin drawing nor an image Pelorin can read";
    return HandOver::Passed;
}

// ---- New and Open --------------------------------------------------------------------------------------------

void AppController::newButtonPressed() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    if (m_pAppDelegate->doesNeedSave()) {
        askToSave(Sheet::NewImage);
        return;
    }
    startNewDrawing();
}

void AppController::startNewDrawing() {
    m_pAppDelegate->newImage();
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    if (draw != nullptr && !draw->lastError().empty()) {
        // the drawing that was open stays, with its title: a drawing painted in place goes on
        // being painted there, and must not look like a new one
        showNotice("A new drawing cannot be started.",
                   window_text::line(draw->lastError()) + ".\nThe drawing stays open as it was.");
        return;
    }
    setWindowTitle("Untitled");
}

void AppController::openButtonPressed() {
    if (m_pWindow == nullptr) {
        return;
    }
    QFileDialog* panel = filePanel(m_pWindow.get(), "Open", "OpenPanel", QFileDialog::AcceptOpen, documentFilter());
    panel->setFileMode(QFileDialog::ExistingFile);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (m_bRunning) openDocument(path, true);
    });
    openPanel(panel);
}

QString AppController::documentRefusal(const QString& path) const {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return nameExists(path) ? "it cannot be read" : "there is no such file";
    }
    if (isWorkingFile(path)) {
        return "it is the working file that holds the open drawing; open the drawing you saved instead";
    }
    if (!info.isReadable()) {
        return "it cannot be read";
    }
    if (!IsDocumentFile(QFile::encodeName(path).toStdString())) {
        return "it is not a Pelorin drawing";
    }
    return QString();
}

bool AppController::canOpenDocument(const QString& path) {
    const QString refusal = documentRefusal(path);
    if (!refusal.isEmpty()) {
        showNotice("The drawing cannot be opened.", window_text::refusal(path, refusal));
        return false;
    }
    return true;
}

bool AppController::openDocument(const QString& path, bool fromPanel) {
    if (m_pAppDelegate == nullptr || !canOpenDocument(path)) {
        return false;
    }
    bool unsaved = false;
    {
        GLContextScope context;
        unsaved = m_pAppDelegate->doesNeedSave();
    }
    if (unsaved) {
        // the open document goes when another one opens: its changes are asked about first
        m_strPendingOpen = path;
        m_bPendingOpenFromPanel = fromPanel;
        askToSave(Sheet::OpenImage);
        return true;
    }
    return openDocumentNow(path, fromPanel);
}

bool AppController::openDocumentNow(const QString& path, bool fromPanel) {
    if (m_pAppDelegate == nullptr || !canOpenDocument(path)) {
        return false;
    }
    GLContextScope context;
    // kept for a document that stays: a failed open reopens it as it was
    const bool unsaved = m_pAppDelegate->doesNeedSave();
    const std::string savePath = m_pAppDelegate->getSaveFilePath();
    m_pAppDelegate->openImage(QFile::encodeName(path).constData());
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    const std::string error = draw != nullptr ? draw->lastError() : std::string("the drawing is not open");
    if (!error.empty()) {
        m_pAppDelegate->setNeedSave(unsaved);
        m_pAppDelegate->setSaveFilePath(savePath.c_str());
        showNotice("The drawing cannot be opened.", window_text::refusal(path, QString::fromStdString(error)));
        return false;
    }
    setWindowTitle(titleOfPath(path).toUtf8().constData());
    if (fromPanel) {
        m_pAppDelegate->setSaveFilePath(QFile::encodeName(path).constData());
    }
    noteRecentDocument(path);
    return true;
}

// ---- Save and Save As --------------------------------------------------------------------------------------

bool AppController::saveWorkingFileTo(const QString& path) {
    QString reason;
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    CanvasHandle canvas = draw != nullptr ? draw->getCanvas() : nullptr;
    if (draw != nullptr && draw->isPaintedInPlace() && sameFile(path, draw->getDocumentPath())) {
        return true;  // the drawing is painted in that file: it holds every change already
    } else if (isWorkingFile(path)) {
        reason = "it is the working file that holds the open drawing";
    } else if (canvas == nullptr) {
        reason = "no drawing is open";
    } else {
        const int code = ZPD_SaveCopyTo(canvas, QFile::encodeName(path).constData());
        if (code == ZPD_COPY_OK) {
            return true;
        }
        // and what the library found in the way
        char why[1024] = "";
        ZPD_GetSaveError(why, sizeof why);
        reason = saveFailureReason(code, path, why[0] != '\0');
        if (why[0] != '\0') {
            reason += ": " + QString::fromUtf8(why);
        }
    }
    said_line::sayLine("Error saving: %s: %s\n", QFile::encodeName(path).constData(), reason.toUtf8().constData());
    // the file at the path is as it was; the title, the save path and need-save stay
    showNotice("The drawing could not be saved.", window_text::refusal(path, reason));
    return false;
}

void AppController::didSaveTo(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    QString rescueFailure;
    // The file the drawing is recorded in takes nothing more, or is another one painted in
    // place: painting goes on in the copy just made.
    if (draw != nullptr && draw->getCanvas() != nullptr &&
        (ZPD_GetStoreState(draw->getCanvas()) == ZPD_STORE_WRITE_FAILED ||
         (draw->isPaintedInPlace() && !sameFile(path, draw->getDocumentPath())))) {
        rescueFailure = carryOnIn(path);
    }
    // the file at path holds the drawing whatever happened after the copy
    setWindowTitle(titleOfPath(path).toUtf8().constData());
    m_pAppDelegate->setNeedSave(false);
    m_pAppDelegate->setSaveFilePath(file.constData());
    noteRecentDocument(path);
    if (!rescueFailure.isEmpty()) {
        const QString caches = QString::fromStdString(getCachesPath());
        const bool shown = draw->getCanvas() != nullptr;
        said_line::sayLine("Pelorin: %s is saved but cannot be painted on: %s\n", file.constData(),
                           rescueFailure.toUtf8().constData());
        showNotice("The drawing is saved, but painting cannot go on.",
                   window_text::line(path) + " holds the drawing, but " + window_text::line(rescueFailure) + ".\n" +
                       (shown ? "The drawing stays open as it was saved; nothing more can be painted in it. "
                              : "The drawing cannot be shown. ") +
                       "Free some space on the disk that holds " + window_text::line(caches) +
                       ", or use Save As again to put the drawing in a folder of your own on a disk with room" +
                       (shown ? ", to go on painting." : "; or open " + window_text::line(path) + "."));
    }
}

QString AppController::carryOnIn(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    // a working file copied from the saved drawing, as after an open
    m_pAppDelegate->openImage(file.constData());
    if (draw->lastError().empty()) {
        return QString();
    }
    const QString noCopy = QString::fromStdString(draw->lastError());
    // the caches folder takes no copy: the saved drawing itself, painted where it is
    QString notInPlace = inPlaceRefusal(path);
    if (notInPlace.isEmpty()) {
        if (m_pAppDelegate->openImageInPlace(file.constData())) {
            said_line::sayLine("Pelorin: the drawing is painted in %s itself: no working copy can be made (%s)\n",
                               file.constData(), noCopy.toUtf8().constData());
            return QString();
        }
        notInPlace = QString::fromStdString(draw->lastError());
    }
    return "painting can go on neither in a working copy in " + QString::fromStdString(getCachesPath()) + " (" +
           noCopy + ") nor in the file itself (" + notInPlace + ")";
}

void AppController::endPendingAfterSave(bool saved) {
    if (m_bEditFromReplayAfterSave) {
        // the replay's Edit waited for the drawing it replaces to be saved: without the save,
        // the replay stays paused with the drawing as it was
        m_bEditFromReplayAfterSave = false;
        if (saved && m_bRunning) {
            m_pAppDelegate->editFromReplay();
        }
    }
    if (m_bOpenLastFileAfterSave) {
        // the last file waited for the drawing it replaces to be saved: when it was not, the
        // question about it comes again rather than the last file being lost or the drawing
        m_bOpenLastFileAfterSave = false;
        if (m_bRunning && !m_strSourcePath.empty()) {
            if (saved) {
                openLastFile();
            } else {
                alerDoYouWantToOpenTheLastFile();
            }
        }
    }
    if (!m_bCloseWindow) {
        return;
    }
    m_bCloseWindow = false;
    // a close waits for its save: a save that failed or a panel that was cancelled keeps the
    // window open with the drawing unsaved
    if (saved) {
        closeWindowNow();
    }
}

void AppController::saveButtonPressed() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    const QString path = QString::fromStdString(m_pAppDelegate->getSaveFilePath());
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        saveAsButtonPressed();
        return;
    }
    const bool saved = saveWorkingFileTo(path);
    if (saved) {
        didSaveTo(path);
    }
    endPendingAfterSave(saved);
}

void AppController::saveAsButtonPressed() {
    if (m_pWindow == nullptr) {
        return;
    }
    QFileDialog* panel = filePanel(m_pWindow.get(), "Save", "SavePanel", QFileDialog::AcceptSave, documentFilter());
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDefaultSuffix(kDocumentType);
    panel->selectFile(QString());
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        GLContextScope context;
        const bool saved = saveWorkingFileTo(path);
        if (saved) {
            didSaveTo(path);
        }
        endPendingAfterSave(saved);
    });
    connect(panel, &QFileDialog::rejected, this, [this] { endPendingAfterSave(false); });
    openPanel(panel);
}

// ---- recent documents --------------------------------------------------------------------------------------

QStringList AppController::recentDocuments() const {
    // capped when read as well: a list written by anything else may be of any length
    return UserDefaults::open()->value(kRecentDocumentsKey).toStringList().mid(0, kMaxRecentDocuments);
}

void AppController::noteRecentDocument(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = recentDocuments();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kMaxRecentDocuments) {
        list.removeLast();
    }
    UserDefaults::open()->setValue(kRecentDocumentsKey, list);
}

void AppController::clearRecentDocuments() { UserDefaults::open()->remove(kRecentDocumentsKey); }

void AppController::rebuildRecentMenu() {
    if (m_recentMenu == nullptr) {
        return;
    }
    m_recentMenu->clear();
    for (const QString& path : recentDocuments()) {
        // (an "&" of the name is shown, not taken for the entry's key)
        QAction* entry = m_recentMenu->addAction(window_text::line(QFileInfo(path).fileName()).replace("&", "&&"));
        entry->setToolTip(window_text::line(path));
        entry->setData(path);
        // a document that has gone stays listed, greyed
        entry->setEnabled(QFileInfo(path).isFile());
        connect(entry, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction("Clear Menu");
    clear->setEnabled(!recentDocuments().isEmpty());
    connect(clear, &QAction::triggered, this, [this] { clearRecentDocuments(); });
}

// ---- import and export ------------------------------------------------------------------------------------

bool AppController::importImageFile(const QString& path, bool atDropPoint) {
    GLContextScope context;
    std::string why;
    if (!m_pAppDelegate->importImage(QFile::encodeName(path).constData(), atDropPoint, &why)) {
        showNotice("The image cannot be imported.", window_text::refusal(path, QString::fromStdString(why)));
        return false;
    }
    return true;
}

void AppController::importImage() {
    if (m_pWindow == nullptr) {
        return;
    }
    QFileDialog* panel = filePanel(m_pWindow.get(), "Import", "ImportPanel", QFileDialog::AcceptOpen, imageFilter());
    panel->setFileMode(QFileDialog::ExistingFile);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        importImageFile(path, false);
    });
    openPanel(panel);
}

void AppController::importBackgroundImage() {
    if (m_pWindow == nullptr) {
        return;
    }
    QFileDialog* panel =
        filePanel(m_pWindow.get(), "Background", "BackgroundPanel", QFileDialog::AcceptOpen, imageFilter());
    panel->setFileMode(QFileDialog::ExistingFile);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        GLContextScope context;
        std::string why;
        if (!m_pAppDelegate->importBackgroundImage(QFile::encodeName(path).constData(), &why)) {
            showNotice("The image cannot be imported.", window_text::refusal(path, QString::fromStdString(why)));
        }
    });
    openPanel(panel);
}

void AppController::exportImage() {
    if (m_pWindow == nullptr) {
        return;
    }
    QFileDialog* panel =
        filePanel(m_pWindow.get(), "Export", "ExportPanel", QFileDialog::AcceptSave, "PNG image (*.png)");
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDefaultSuffix("png");
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        GLContextScope context;
        const size_t bytes = static_cast<size_t>(kExportSide) * kExportSide * 4;
        std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]());
        int width = kExportSide;
        int height = kExportSide;
        const char* working = nullptr;
        QString error = "there is not enough memory for the picture";
        if (pixels != nullptr) {
            // nothing is written unless the picture was rendered
            if (m_pAppDelegate->saveImage(pixels.get(), &width, &height, &working) != 0) {
                error = exportFailureReason(drawViewOf(m_pAppDelegate.get()));
            } else if (writePng(pixels.get(), width, height, RowOrder::TopFirst, path, &error)) {
                return;
            }
        }
        showNotice("The picture could not be exported.", window_text::refusal(path, error));
    });
    openPanel(panel);
}

// ---- copy and paste ------------------------------------------------------------------------------------------

void AppController::copy() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    // the buffer fits the active layer's bound rectangle, up to the copy's capacity
    DrawView* draw = drawViewOf(m_pAppDelegate.get());
    CanvasHandle canvas = draw != nullptr ? draw->getCanvas() : nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (canvas != nullptr) {
        ZPD_GetBoundRect(canvas, ZPD_Layer_GetActive(canvas), &x, &y, &width, &height);
    }
    bool copied = false;
    if (width > 0 && height > 0 && width <= kCopyCapacity && height <= kCopyCapacity) {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]());
        if (pixels != nullptr && m_pAppDelegate->copy(pixels.get(), &width, &height) >= 0) {
            QString error;
            copied = writePng(pixels.get(), width, height, RowOrder::BottomFirst, clipboardFilePath(), &error);
            if (!copied) {
                said_line::sayLine("Pelorin: %s cannot be written: %s\n",
                                   QFile::encodeName(clipboardFilePath()).constData(), error.toUtf8().constData());
            }
        }
    }
    if (!copied) {
        showNotice("Attention", "Copy Failed!");
    }
}

void AppController::paste() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    const QString clipboard = clipboardFilePath();
    if (!QFileInfo(clipboard).isFile()) {
        return;  // nothing was copied
    }
    GLContextScope context;
    if (m_pAppDelegate->paste(QFile::encodeName(clipboard).constData()) < 0) {
        showNotice("Attention", "Paste Failed!");
    }
}
