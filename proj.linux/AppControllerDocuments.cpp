// The application controller: files handed to the application (command line, drops), New, Save
// and Save As, and the background image's open panel. Panels are window-modal and opened without
// a nested loop; their answers make the GL context current before they reach the engine side.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "AppController.h"
#include "AppDelegate.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PlatformHelpers.h"

namespace {

// The image files the engine reads, by extension (it recognises the format by the file's first
// bytes; the extension only decides that a file handed over is an image).
const char* const kImageTypes[] = {"png", "jpg", "jpeg", "webp", "tif", "tiff", "bmp", "gif",
                                   "tga", "psd", "hdr",  "pnm",  "ppm", "pgm",  "pbm"};
constexpr const char* kDocumentType = "qvdb";

QString imageFilter() {
    QStringList patterns;
    for (const char* type : kImageTypes) {
        patterns << QString("*.%1").arg(type);
    }
    return QString("Images (%1)").arg(patterns.join(' '));
}

QString documentFilter() { return QString("Pelorin drawings (*.%1)").arg(kDocumentType); }

// The reason the canvas view gave for a document it did not open, or "".
std::string openingError(AppDelegate& delegate) {
    MainView* main = delegate.getMainView();
    DrawView* draw = main != nullptr ? main->getDrawView() : nullptr;
    return draw != nullptr ? draw->lastError() : std::string();
}

}  // namespace

QString AppController::titleOfPath(const QString& path) {
    // the name after the last "/", up to the first "." after it
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.indexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

bool AppController::openFile(const QString& path) {
    if (m_pAppDelegate == nullptr || !QFileInfo(path).isFile()) {
        return false;
    }
    GLContextScope context;
    const QString lower = path.toLower();
    for (const char* type : kImageTypes) {
        if (lower.endsWith(QLatin1String(type))) {
            m_pAppDelegate->importImage(QFile::encodeName(path).constData(), true);
            return true;
        }
    }
    if (!lower.endsWith(QLatin1String(kDocumentType))) {
        return false;
    }
    m_pAppDelegate->openImage(QFile::encodeName(path).constData());
    const std::string error = openingError(*m_pAppDelegate);
    if (!error.empty()) {
        showNotice("The drawing cannot be opened.", path + ": " + QString::fromStdString(error) + ".");
        return false;
    }
    setWindowTitle(titleOfPath(path).toUtf8().constData());
    return true;
}

void AppController::newButtonPressed() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    GLContextScope context;
    if (m_pAppDelegate->doesNeedSave()) {
        beginSheet(Sheet::NewImage, "Alert", "Save", "Don't save", "Cancel", "Do you want to save?");
        return;
    }
    m_pAppDelegate->newImage();
    setWindowTitle("Untitled");
}

bool AppController::saveWorkingFileTo(const QString& path) {
    std::string error;
    if (CopyDocumentFile(workingFilePath(), QFile::encodeName(path).toStdString(), &error)) {
        return true;
    }
    std::fprintf(stderr, "Error saving: %s\n", error.c_str());
    showNotice("The drawing could not be saved.", QString::fromStdString(error) + ".");
    return false;
}

void AppController::endPendingClose(bool saved) {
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
        m_pAppDelegate->setNeedSave(false);
    }
    endPendingClose(saved);
}

void AppController::saveAsButtonPressed() {
    if (m_pWindow == nullptr) {
        return;
    }
    auto* panel = new QFileDialog(m_pWindow.get(), "Save", QString::fromStdString(getDocumentPath()), documentFilter());
    panel->setObjectName("SavePanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDefaultSuffix(kDocumentType);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        GLContextScope context;
        const bool saved = saveWorkingFileTo(path);
        if (saved) {
            setWindowTitle(titleOfPath(path).toUtf8().constData());
            m_pAppDelegate->setNeedSave(false);
            m_pAppDelegate->setSaveFilePath(QFile::encodeName(path).constData());
        }
        endPendingClose(saved);
    });
    connect(panel, &QFileDialog::rejected, this, [this] { endPendingClose(false); });
    panel->open();
}

void AppController::importBackgroundImage() {
    if (m_pWindow == nullptr) {
        return;
    }
    auto* panel =
        new QFileDialog(m_pWindow.get(), "Background", QString::fromStdString(getDocumentPath()), imageFilter());
    panel->setObjectName("BackgroundPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!m_bRunning || m_pAppDelegate == nullptr) return;
        GLContextScope context;
        m_pAppDelegate->importBackgroundImage(QFile::encodeName(path).constData());
    });
    panel->open();
}
