// The application controller: construction, the start-up order, the working file's recovery
// copy, the bridges, and the shutdown order.
#include "AppController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "AppDelegate.h"
#include "ApplicationFolders.h"
#include "BridgeFunctions.h"
#include "CCDirector.h"
#include "CCEditBox.h"
#include "CCEditBoxImplQt.h"
#include "CCEventDispatcher.h"
#include "CIEAGLView.h"
#include "ColorFontPanels.h"
#include "MainWindow.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "WindowText.h"
#include "ShellBridge.h"
#include "ShellBridgeQt.h"
#include "TemporaryFolder.h"
#include "WorkingFiles.h"
#include "WriteLimit.h"
#include "cocoa/CCCLocale.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/kestrum.h"
#include "platform/CCEGLViewProtocol.h"

using namespace pel2d;

namespace {

AppController* s_appControllerInstance = nullptr;

// How long start-up waits for the window system to give the GL view its context.
constexpr int kOpenGLWaitMs = 20000;

// The file is a SQLite database that SQLite's quick check finds sound.
bool isSoundDocument(const std::string& path) {
    if (!IsDocumentFile(path)) {
        return false;
    }
    sqlite3* db = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        sound = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
                sqlite3_step(check) == SQLITE_ROW &&
                std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return sound;
}

// The drawing holds nothing the user made: no cell was ever written and its history holds no
// event but the first layer that came with the new document (before the first stroke number)
// and the choice of brushes: no stroke, no layer, text, background or image change. False when
// it cannot be told.
bool holdsNoWork(const std::string& path) {
    sqlite3* db = nullptr;
    bool empty = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        const char* const kWork =
            "SELECT (SELECT COUNT(*) FROM StrokesDataInfo) + "
            "(SELECT COUNT(*) FROM EventDataInfo WHERE EventClass NOT IN (?, ?, ?) "
            "AND NOT (EventClass = ? AND StrokeID = 0))";
        if (sqlite3_prepare_v2(db, kWork, -1, &count, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(count, 1, EVENT_CREATE_BRUSH);
            sqlite3_bind_int(count, 2, EVENT_DESTROY_BRUSH);
            sqlite3_bind_int(count, 3, EVENT_SET_BRUSH_PARAM);
            sqlite3_bind_int(count, 4, EVENT_LAYER_ADD);
            empty = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) == 0;
        }
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return empty;
}

}  // namespace

AppController::AppController(AppControllerOptions options)
    : m_options(std::move(options)),
      m_pGLView(nullptr),
      m_pToolBar(nullptr),
      m_fileMenu(nullptr),
      m_editMenu(nullptr),
      m_toolMenu(nullptr),
      m_viewMenu(nullptr),
      m_recentMenu(nullptr),
      m_canvasZoomMenuItem(nullptr),
      m_colorPanelMenuItem(nullptr),
      m_toolPanelMenuItem(nullptr),
      m_layerPanelMenuItem(nullptr),
      m_panelSegments{},
      m_bPendingOpenFromPanel(false),
      m_bPendingOpenLastFile(false),
      m_bOpenLastFileAfterSave(false),
      m_bCloseWindow(false),
      m_bCloseConfirmed(false),
      m_bRunning(false),
      m_bEngineStarted(false) {}

AppController::~AppController() { shutdown(); }

AppController* AppController::sharedAppController() { return s_appControllerInstance; }

int AppController::exitCode(StartStatus status) {
    switch (status) {
    case StartStatus::Running:
        return 0;
    case StartStatus::AnotherInstance:
        return 3;
    case StartStatus::NoFolders:
        return 4;
    case StartStatus::NoOpenGL:
        return 5;
    case StartStatus::EngineFailed:
        return 6;
    }
    return 1;
}

std::string AppController::workingFilePath() const { return working_files::workingFile(); }

std::string AppController::recoveryFilePath() const { return working_files::recoveryFile(); }

// A name in the caches folder for a file set aside: "<what>-<date>-<time>.qvdb", made unique.
QString AppController::asideName(const QString& what) {
    const QDir caches(QString::fromStdString(getCachesPath()));
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = caches.filePath(what + "-" + stamp + ".qvdb");
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = caches.filePath(what + "-" + stamp + "-" + QString::number(n) + ".qvdb");
    }
    return name;
}

// ---- start-up ----------------------------------------------------------------------------------

AppController::StartStatus AppController::start() {
    // A write past the file-size limit (RLIMIT_FSIZE) fails as a write, with EFBIG, instead of
    // ending the process: the document store takes it as a full disk and the painter is told.
    std::signal(SIGXFSZ, SIG_IGN);
    setApplicationFolders(m_options.resourceFolder, m_options.pluginFolder);

    if (!makeFolders()) {
        failStart(StartStatus::NoFolders,
                  QString("Pelorin cannot make its folders (%1, %2, a private temporary folder: see the lines above).")
                      .arg(window_text::line(getCachesPath()), window_text::line(getDocumentPath())));
        return StartStatus::NoFolders;
    }
    if (!takeInstanceLock()) {
        if (m_pLock == nullptr) {
            failStart(StartStatus::AnotherInstance,
                      "Pelorin is already open. Only one Pelorin can run at a time for a user, since both would "
                      "work on the same drawing in " +
                          window_text::line(getCachesPath()) + ".");
            return StartStatus::AnotherInstance;
        }
        m_pLock.reset();
        failStart(StartStatus::NoFolders,
                  "Pelorin cannot write in its caches folder " + window_text::line(getCachesPath()) + ".");
        return StartStatus::NoFolders;
    }
    s_appControllerInstance = this;
    // the temporary folder is shared by the user's instances: what killed runs left there goes
    // when no other one runs
    m_pTemporaryFolder = TemporaryFolder::hold(getTempPath());
    const std::string resources = applicationResourceFolder();
    KSSetResourceDirectory(resources.c_str());
    bool favouritesCopied = true;
    configFavouriteBrushFile(&favouritesCopied);
    if (!favouritesCopied) {
        m_strPendingNotice =
            "The favourite brushes could not be copied into " + window_text::line(getDocumentPath()) + ".";
    }

    // the controller answers the engine side from now on
    installBridges();
    m_bCloseWindow = false;
    m_bCloseConfirmed = false;
    m_strSourcePath.clear();

    // The working file a previous run left is copied aside before the engine starts, since the
    // canvas view discards it when it opens its first, empty document.
    makeRecoveryCopy();
    if (!m_strStartFailure.isEmpty()) {
        uninstallBridges();
        return StartStatus::NoFolders;
    }

    createWindow();
    if (!waitForOpenGL()) {
        failStart(StartStatus::NoOpenGL, "Pelorin cannot start: the window has no OpenGL 2.1 context.");
        shutdown();
        return StartStatus::NoOpenGL;
    }

    // the edit boxes of the bars edit in line edits over the GL view
    pel2d::extension::CCEditBoxImplQt::install();
    m_pAppDelegate = std::make_unique<AppDelegate>();
    m_pAppDelegate->setResourceRootPath(resources);
    m_bEngineStarted = true;
    m_pAppDelegate->run();
    if (m_pAppDelegate->getMainView() == nullptr) {
        const std::string reason = m_pAppDelegate->lastError();
        shutdown();
        failStart(StartStatus::EngineFailed,
                  "Pelorin cannot start: " +
                      window_text::line(reason.empty() ? "the workspace cannot be made" : reason) + ".");
        return StartStatus::EngineFailed;
    }
    m_bRunning = true;

    // The window shows the workspace only once its first frames are drawn, which on a loaded
    // machine is seconds from here: the sheets of the start (the notices below, the last-file
    // question) wait for it, so that none stands over a window without its bars, panels and
    // drawing. (Queued: no sheet opens inside the window's composition.)
    m_bWorkspaceShown = false;
    m_workspaceShownWatch = connect(m_pGLView, &QOpenGLWidget::frameSwapped, this, &AppController::workspaceFrameShown,
                                    Qt::QueuedConnection);
    if (!m_strPendingNotice.isEmpty()) {
        showNotice(m_strPendingNotice, QString());
        m_strPendingNotice.clear();
    }
    for (const QString& file : m_options.files) {
        // no drop brought them: an image goes where an import without a drop point goes; a file
        // that is not taken is said in the window, not only on standard error
        QString why;
        const HandOver handed = handOverFile(file, ImagePlace::Centred, &why);
        if (handed != HandOver::Taken) {
            said_line::sayLine("Pelorin: %s cannot be opened%s%s\n", QFile::encodeName(file).constData(),
                               why.isEmpty() ? "" : ": ", why.toUtf8().constData());
        }
        if (handed == HandOver::Passed) {
            showNotice("The file cannot be opened.", window_text::refusal(file, why));
        }
    }
    return StartStatus::Running;
}

bool AppController::makeFolders() {
    const QString caches = QString::fromStdString(getCachesPath());
    const QString documents = QString::fromStdString(getDocumentPath());
    const bool made = QFileInfo(caches).isDir() && QFileInfo(caches).isWritable() && QFileInfo(documents).isDir();
    return made && !getTempPath().empty();
}

bool AppController::takeInstanceLock() {
    // One instance per user: the lock beside the working file. A lock held by a live process
    // (this one included) is another instance's; one whose process is gone is taken over, however
    // old. On failure m_pLock stays only when the lock could not even be tried (the folder).
    m_pLock = std::make_unique<QLockFile>(QDir(QString::fromStdString(getCachesPath())).filePath(kLockFileName));
    m_pLock->setStaleLockTime(0);
    if (m_pLock->tryLock(0)) {
        return true;
    }
    if (m_pLock->error() == QLockFile::LockFailedError) {
        m_pLock.reset();
    }
    return false;
}

void AppController::makeRecoveryCopy() {
    const std::string working = workingFilePath();
    const std::string recovery = recoveryFilePath();
    if (QFileInfo(QString::fromStdString(recovery)).isFile()) {
        keepUnansweredRecoveryCopy();
        return;
    }
    if (!QFileInfo(QString::fromStdString(working)).isFile()) {
        return;  // a first run: nothing to recover, nothing to ask
    }
    std::string error;
    if (CopyDocumentFile(working, recovery, &error)) {
        m_strSourcePath = recovery;
        return;
    }
    // The working file stays where it is. An older recovery copy is set aside (not deleted), so
    // that the canvas view opens the working file as it is instead of discarding it; a working
    // file that is no document, or a damaged one, is set aside too (the canvas view could not
    // open it, and Pelorin would never start again), and the drawing starts anew.
    QString notice = "The last drawing could not be copied for recovery: " + window_text::line(error) + ".";
    // A working file beyond the file-size limit takes no copy, and the drawing, opened as it is,
    // can no longer be written: the notice that says so names the limit, and says it all unless
    // something more was done here.
    bool saidByTheStore = !FileBeyondWriteLimit(working).empty();
    const QString recoveryName = QString::fromStdString(recovery);
    if (QFileInfo::exists(recoveryName)) {
        saidByTheStore = false;
        const QString aside = asideName("recovery-kept");
        if (!QFile::rename(recoveryName, aside)) {
            m_strStartFailure = notice + " Pelorin stops so that nothing is lost; nothing was deleted in " +
                                window_text::line(getCachesPath()) + ".";
            failStart(StartStatus::NoFolders, m_strStartFailure);
            return;
        }
        notice += " The older recovery copy is kept as " + window_text::line(aside) + ".";
    }
    if (QFileInfo(QString::fromStdString(working)).isReadable() && !isSoundDocument(working)) {
        const QString aside = asideName("damaged");
        if (RenameDocumentFile(working, aside.toStdString())) {
            notice += " The working file is no sound drawing; it is kept as " + window_text::line(aside) +
                      " and a new drawing begins.";
            saidByTheStore = false;
        }
    } else {
        notice += " It is opened as it is.";
    }
    said_line::sayNotice(notice.toStdString());
    if (saidByTheStore) {
        return;
    }
    m_strPendingNotice = m_strPendingNotice.isEmpty() ? notice : m_strPendingNotice + "\n" + notice;
}

void AppController::keepUnansweredRecoveryCopy() {
    // Each answer to the question about the last file removes the recovery copy: a copy that is
    // still there was never answered for (the run that asked stopped first). It is the drawing to
    // ask about again, never to be copied over. The working file is the drawing that run began,
    // which the canvas view would discard: it is set aside, kept, and the user told where; unless
    // nothing was drawn in it, when it simply goes.
    m_strSourcePath = recoveryFilePath();
    const QString working = QString::fromStdString(workingFilePath());
    if (!QFileInfo(working).isFile()) {
        return;
    }
    QString notice =
        "Pelorin stopped last time before the question about the last file was answered; it is asked again.";
    if (holdsNoWork(workingFilePath())) {
        // nothing was drawn meanwhile: nothing to keep
        RemoveDocumentFile(workingFilePath());
        said_line::sayNotice(notice.toStdString());
        m_strPendingNotice = m_strPendingNotice.isEmpty() ? notice : m_strPendingNotice + "\n" + notice;
        return;
    }
    const QString aside = asideName("unanswered");
    if (!RenameDocumentFile(working.toStdString(), aside.toStdString())) {
        m_strSourcePath.clear();
        m_strStartFailure =
            "The drawing of the last run cannot be set aside to offer the one before it again. "
            "Pelorin stops so that nothing is lost; nothing was deleted in " +
            window_text::line(getCachesPath()) + ".";
        failStart(StartStatus::NoFolders, m_strStartFailure);
        return;
    }
    notice += " The drawing begun meanwhile is kept as " + window_text::line(aside) + ".";
    said_line::sayNotice(notice.toStdString());
    m_strPendingNotice = m_strPendingNotice.isEmpty() ? notice : m_strPendingNotice + "\n" + notice;
}

bool AppController::waitForOpenGL() {
    QElapsedTimer clock;
    clock.start();
    while (!m_pGLView->isOpenGLReady()) {
        if (clock.elapsed() > kOpenGLWaitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void AppController::failStart(StartStatus status, const QString& message) {
    said_line::sayNotice(message.toStdString());
    m_strStartFailure = message;
    auto* box = new QMessageBox(QMessageBox::Critical, "Pelorin", message, QMessageBox::Ok);
    // (it names folders of the user's: plain text, never markup)
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setProperty("pelorinExitCode", exitCode(status));
    box->open();
    if (s_appControllerInstance == this && !m_bRunning) {
        s_appControllerInstance = nullptr;
    }
}

void AppController::installBridges() {
    setShellHandlers(makeShellHandlers(*this));
    setBridgeHandlers(makeBridgeHandlers(*this));
}

void AppController::uninstallBridges() {
    setShellHandlers(ShellHandlers());
    setBridgeHandlers(BridgeHandlers());
}

// ---- shutdown ----------------------------------------------------------------------------------

void AppController::shutdown() {
    const bool wasActive = m_bEngineStarted || m_pWindow != nullptr || m_pLock != nullptr;
    if (!wasActive) {
        return;
    }
    m_bRunning = false;
    disconnect(m_workspaceShownWatch);
    m_dialogsWaiting.clear();
    // no answer reaches the engine side from now on
    for (QMessageBox* sheet : sheets()) {
        if (sheet != nullptr) {
            sheet->disconnect(this);
            delete sheet;
        }
    }
    saveToolbarState();
    if (m_bEngineStarted) {
        m_bEngineStarted = false;
        const bool locked = m_pGLView != nullptr && !m_pGLView->isContextLocked() && m_pGLView->lockOpenGLContext();
        // the workspace leaves: the document closes and the plug-in modules go back (through
        // the unloadPlugins bridge, still installed)
        m_pAppDelegate->shutdown();
        uninstallBridges();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();  // purges the director, the frame driver, the view object
        if (locked) {
            m_pGLView->unlockOpenGLContext();
        }
        CCEGLViewProtocol::resetTouches();
        CCEventDispatcher* dispatcher = CCEventDispatcher::sharedDispatcher();
        dispatcher->removeAllMouseDelegates();
        dispatcher->removeAllKeyboardDelegates();
        dispatcher->removeAllTouchDelegates();
        dispatcher->dispatchQueuedEvents();
    } else {
        uninstallBridges();
    }
    destroyColorFontPanels();
    m_pAppDelegate.reset();
    if (m_pPluginLoader != nullptr) {
        m_pPluginLoader->deleteModules();  // none left unless the workspace never went
    }
    // objects of the plug-ins that were deleted later go before their code does
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_pPluginLoader != nullptr) {
        m_pPluginLoader->closeLibraries();
    }
    m_pGLView = nullptr;
    m_pToolBar = nullptr;
    m_fileMenu = m_editMenu = m_toolMenu = m_viewMenu = m_recentMenu = nullptr;
    m_canvasZoomMenuItem = m_colorPanelMenuItem = m_toolPanelMenuItem = m_layerPanelMenuItem = nullptr;
    m_panelSegments = {};
    m_pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pTemporaryFolder.reset();
    m_pLock.reset();  // unlocks
    if (s_appControllerInstance == this) {
        s_appControllerInstance = nullptr;
    }
}
