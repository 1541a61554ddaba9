// The application controller: the window side of Pelorin. It starts the application (one
// instance per user, the folders, the recovery copy of the working file a previous run left,
// the window with its toolbar, menu and GL view, the engine's application object), carries out
// what the engine side asks through the bridge functions, shows the questions as window-modal
// sheets and acts on their answers, loads and unloads the tool plug-ins, and shuts the
// application down in order while the GL context still exists.
//
// One controller runs at a time; several may run one after the other in one process (the
// in-process test harness does).
//
//   AppController.cpp           construction, start-up, shutdown
//   AppControllerWindow.cpp     the window's frame, resizing, title, closing
//   AppControllerToolbar.cpp    the toolbar, the menus and the actions they send
//   AppControllerSheets.cpp     the questions and what their answers do
//   AppControllerDocuments.cpp  New, Open, Save, Save As, recent documents, files from the command
//                               line and drops, image import, export, copy and paste
//   AppControllerPlugins.cpp    loading and unloading the plug-ins
#ifndef PELORIN_PROJ_LINUX_APPCONTROLLER_H
#define PELORIN_PROJ_LINUX_APPCONTROLLER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "PluginLoader.h"

class AppDelegate;
class CIEAGLView;
class MainWindow;
class QAction;
class QDialog;
class QLockFile;
class QMenu;
class QMessageBox;
class QToolBar;
class QWidget;
class TemporaryFolder;

namespace pel2d {
struct CCPlatformEvent;
}

struct AppControllerOptions {
    /// The resources and plug-ins folders; "" for those beside the executable.
    std::string resourceFolder;
    std::string pluginFolder;
    /// The visible part of the screen the window is laid out in; unset: the primary screen's
    /// available geometry.
    std::optional<QRect> visibleFrame;
    /// Files to open once the window runs (documents, or images to import).
    QStringList files;
};

class AppController : public QObject {
    Q_OBJECT

public:
    /// How start() ended. Anything but Running was shown to the user in a message box.
    enum class StartStatus { Running, AnotherInstance, NoFolders, NoOpenGL, EngineFailed };

    /// Window frame limits and the delay of the last-file question.
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 700;
    static constexpr int kMaxWidth = 2048;
    static constexpr int kMaxHeight = 2048;
    static constexpr int kLastFileQuestionDelayMs = 2000;
    static constexpr const char* kToolbarIdentifier = "Pelorin Toolbar Identifier";
    static constexpr const char* kLockFileName = "pelorin.lock";

    explicit AppController(AppControllerOptions options = AppControllerOptions());
    ~AppController() override;

    /// The controller that is running, or null.
    static AppController* sharedAppController();

    // ---- start-up and shutdown (AppController.cpp) --------------------------------------------
    /// Starts the application. Running: the window shows the workspace and the frames run.
    /// Otherwise a message box (application-modal, opened without a loop) says why; main waits
    /// for it and exits with exitCode().
    StartStatus start();
    /// The message shown when start() failed, "" otherwise.
    const QString& startFailure() const { return m_strStartFailure; }
    /// The process's exit status for a start status.
    static int exitCode(StartStatus status);
    /// The shutdown order, with the GL context current: the engine side's teardown (the
    /// workspace leaves, the document closes, the plug-in modules go back), the bridges
    /// uninstalled, the director ended, the plug-in libraries closed, the window and the lock
    /// released. Run from aboutToQuit; safe to call twice.
    void shutdown();
    bool isRunning() const { return m_bRunning; }
    /// The window has shown the set-up workspace (its bars, panels and drawing) since the
    /// start. Until then the start's sheets wait: the notices, and the last-file question,
    /// whose delay counts from this moment.
    bool isWorkspaceShown() const { return m_bWorkspaceShown; }

    // ---- what the window is made of ------------------------------------------------------------
    MainWindow* window() const;
    CIEAGLView* glView() const { return m_pGLView; }
    QToolBar* toolBar() const { return m_pToolBar; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* editMenu() const { return m_editMenu; }
    QMenu* toolMenu() const { return m_toolMenu; }
    QMenu* viewMenu() const { return m_viewMenu; }
    /// The menu items a replay from the toolbar disables besides the File, Edit and Tool menus:
    /// canvas zoom, colour panel, tool palette, layer panel.
    QAction* canvasZoomMenuItem() const { return m_canvasZoomMenuItem; }
    QAction* colorPanelMenuItem() const { return m_colorPanelMenuItem; }
    QAction* toolPanelMenuItem() const { return m_toolPanelMenuItem; }
    QAction* layerPanelMenuItem() const { return m_layerPanelMenuItem; }
    /// The toolbar's group of that identifier ("File Operation Item Identifier" ...), or null.
    QWidget* toolbarGroup(const QString& identifier) const;
    AppDelegate* appDelegate() const { return m_pAppDelegate.get(); }
    /// The toolbar's panel segments (tool palette, colour, layer, property bars): checked while
    /// the panel shows. The toolbar places them with its other items.
    QAction* panelSegment(int index) const { return m_panelSegments[static_cast<size_t>(index)]; }

    /// The window frame for a visible screen frame: width and height kept within 800-2048 and
    /// 700-2048, the origin that of the visible frame.
    static QRect windowFrameFor(const QRect& visibleFrame);
    /// Where the window's frame goes on a visible screen frame: the frame of windowFrameFor,
    /// centred on the visible frame (at its origin when there is none). Across a visible frame
    /// narrower or lower than the smallest frame, the frame starts where the visible frame does,
    /// so that its title bar stays on the screen.
    static QRect placedWindowFrameFor(const QRect& visibleFrame);
    /// The visible part of the screen the window is laid out in: the options' frame, or the
    /// primary screen's available geometry (without panels and docks); empty without a screen.
    QRect visibleFrame() const;

    // ---- the working file (AppController.cpp) --------------------------------------------------
    std::string workingFilePath() const;
    std::string recoveryFilePath() const;
    /// The recovery copy while the last-file question is pending, "" otherwise.
    const std::string& sourcePath() const { return m_strSourcePath; }

    // ---- sheets (AppControllerSheets.cpp) ------------------------------------------------------
    /// The sheet that is open, or null.
    QMessageBox* openSheet() const;
    void alerDoYouWantToOpenTheLastFile();
    void alertIsApplyTransform();
    /// The replay's Edit is about to put the replay's state in the drawing's place: when the
    /// drawing has unsaved changes, "Do you want to save?" is asked, as before New or Open, and
    /// true returned. "Save" saves (asking where when the drawing has no file) and edits once the
    /// save went through; "Don't save" edits; "Cancel" edits nothing. False, asking nothing, when
    /// nothing is unsaved: the edit is made at once.
    bool askToSaveBeforeReplayEdit();
    void rateApp();
    /// The window asks to close: true when it may (nothing unsaved, or the user said so). What
    /// was painted reaches the drawing's file first; when the file lacks some of it, the window
    /// stays open and says so (tellUnrecordedOnClose).
    bool windowShouldClose();
    /// The window is closing while the drawing's file lacks strokes or other changes it shows
    /// (unrecorded of them): a window-modal notice says so and offers Save As, Quit and Cancel.
    void tellUnrecordedOnClose(int unrecorded);

    // ---- documents (AppControllerDocuments.cpp) ------------------------------------------------
    /// Where an image handed to the application goes: at the point it was dropped on, or, when
    /// it came without one (the command line), centred in the view as an import.
    enum class ImagePlace { Centred, AtDropPoint };
    /// A file handed to the application (command line, drop, recent documents), judged by what
    /// it holds: a drawing is opened (without a save path), an image the library decodes becomes
    /// a layer (placed as given). False, changing nothing, for anything else, a missing file or
    /// one that cannot be taken (which is said, unless it is neither a drawing nor an image).
    bool openFile(const QString& path, ImagePlace place = ImagePlace::AtDropPoint);
    void newButtonPressed();
    void openButtonPressed();
    void saveButtonPressed();
    void saveAsButtonPressed();
    void importImage();
    void exportImage();
    /// The active layer into the clipboard file; "Copy Failed!" when it cannot be copied.
    void copy();
    /// The clipboard file as a new layer above the active one; nothing before a copy.
    void paste();
    /// The clipboard file: "copy.png" in the library's private temporary folder.
    static QString clipboardFilePath();
    /// The documents opened or saved lately, the latest first (at most kMaxRecentDocuments).
    QStringList recentDocuments() const;
    void clearRecentDocuments();
    static constexpr int kMaxRecentDocuments = 10;
    /// The largest layer side a copy takes.
    static constexpr int kCopyCapacity = 8192;
    /// The window title of a document path: the name after the last "/" up to the next ".".
    static QString titleOfPath(const QString& path);

    // ---- toolbar and menu actions (AppControllerToolbar.cpp) -----------------------------------
    void undo();
    void redo();
    /// A replay from the toolbar or the menus: the toolbar and the menus are disabled until it
    /// ends with Edit or Exit.
    void play();
    void showToolPanel();
    void showColorPanel();
    void showLayerPanel();
    void showPropertyPanel();
    void cancelSelection();
    void canvasZoomUp();
    void canvasZoomDown();
    void canvasZoomLeft();
    void canvasZoomRight();
    void brushButtonPressed();
    void eraserButtonPressed();
    void textButtonPressed();
    void imageButtonPressed();
    void playButtonPressed();
    void pickColorButtonPressed();
    void canvasZoomButtonPressed();
    void toggleFullScreen();
    void exitFullScreen();
    void helpMenu();
    /// The toolbar's arrangement goes to the settings (also done when the application shuts down).
    void saveToolbarState();

    // ---- bridge handlers -----------------------------------------------------------------------
    void closeToolPanel();
    void closeColorPanel();
    void closeLayerPanel();
    void setPelorState(const char* modeName);
    void importBackgroundImage();
    void clearLayer();
    void setWindowTitle(const char* title);
    void loadPlugins();
    void unloadPlugins();
    void exitFromPlayState();
    void documentCannotBeSaved(const char* reason);
    /// The open drawing is damaged: one notice says what the library found and that Save As
    /// keeps what can be read.
    void documentDamaged(const char* what);
    void dealKeyDown(const pel2d::CCPlatformEvent& event);
    /// Enables or disables the toolbar and the menus (a replay from the toolbar disables them).
    void makeToolbarAndMenuEnable(bool enable);

    /// The plug-ins loaded (null before the workspace asked for them).
    const PluginLoader* pluginLoader() const { return m_pPluginLoader.get(); }
    /// Refusals of plug-ins go here (standard error unless replaced); set before start.
    void setPluginLog(PluginLoader::Log log) { m_pluginLog = std::move(log); }

signals:
    /// A sheet was opened (tests and the shell's own flow follow it).
    void sheetOpened(QMessageBox* sheet);

private:
    enum class Sheet {
        NewImage,
        CloseWindow,
        OpenLastFile,
        Rate,
        ApplyTransform,
        CannotSave,
        Notice,
        OpenImage,
        Unrecorded,
        ReplayEdit
    };
    /// What became of a file handed over: taken (or waiting for an answer about the open
    /// drawing), refused with a notice, or passed by without a word (missing, or neither a
    /// drawing nor an image).
    enum class HandOver { Taken, Refused, Passed };

    // AppController.cpp
    bool takeInstanceLock();
    bool makeFolders();
    /// A name in the caches folder for a file set aside: "<what>-<date>-<time>.qvdb", made unique.
    static QString asideName(const QString& what);
    void makeRecoveryCopy();
    /// The recovery copy a run that stopped before the answer left: asked about again, with the
    /// working file set aside.
    void keepUnansweredRecoveryCopy();
    bool waitForOpenGL();
    void failStart(StartStatus status, const QString& message);
    void installBridges();
    void uninstallBridges();
    // AppControllerWindow.cpp
    void createWindow();
    // AppControllerToolbar.cpp
    void createToolbar();
    void createMenus();
    void restoreToolbarState();
    /// Sets the window's whole frame, the window system's title bar and borders included, to the
    /// placed frame of the visible frame, and the size limits to the frame limits.
    void fitWindowToScreen();
    /// The window system framed the window anew: the frame is fitted again until it was fitted
    /// once with the frame a window manager gave it.
    void windowFrameMarginsChanged();
    void windowDidResize();
    void updatePanelSegment(int index, bool shown);
    /// Closes the window without asking again.
    void closeWindowNow();
    // AppControllerSheets.cpp
    /// Every sheet the controller may have open (null where none of a kind is).
    QList<QMessageBox*> sheets() const;
    QMessageBox* beginSheet(Sheet kind, const QString& message, const QString& defaultButton,
                            const QString& alternateButton, const QString& otherButton, const QString& informative);
    void alertDidEnd(QMessageBox* sheet, int returnCode);
    /// "Do you want to save?" with Save, Don't save and Cancel, the question of that kind.
    void askToSave(Sheet kind);
    /// Save, a moment after the question's "Save" (the question's sheet gone first).
    void saveAfterAnswer();
    void endOpenLastFile(int returnCode);
    /// The recovery copy becomes the open drawing, untitled and unsaved.
    void openLastFile();
    void showNotice(const QString& message, const QString& informative);
    /// A frame reached the screen: the first one that shows the set-up workspace opens the
    /// sheets begun before it and starts the delay of the last-file question.
    void workspaceFrameShown();
    /// Opens a window-modal panel or question once the workspace is shown and no other one is
    /// open (the others wait, in the order they were begun); it takes the keyboard as it comes,
    /// and when the last one closes the window takes it again.
    void openPanel(QDialog* panel);
    /// Opens the first panel or question waiting, when it may open now.
    void openNextPanel();
    // AppControllerDocuments.cpp
    /// A new, empty drawing replaces the open one; when none can be started, the open drawing
    /// stays with its title and the painter is told why.
    void startNewDrawing();
    /// Copies the open document over path consistently; false, with the error sheet, when the
    /// copy failed (the file at path is then as it was).
    bool saveWorkingFileTo(const QString& path);
    /// A Save or Save As into path went through: title, need-save, save path, recent documents;
    /// a drawing whose file can no longer be written, or that is painted in place elsewhere, goes
    /// on in the copy.
    void didSaveTo(const QString& path);
    /// Painting goes on in the drawing just saved at path: in a working file copied from it, or,
    /// when the caches folder takes no copy, in the saved file itself. "" when it goes on, else
    /// why not (the open drawing then stays as it was).
    QString carryOnIn(const QString& path);
    /// After a Save or Save As ended: a pending close, a pending open of the last file, or a
    /// pending edit from the replay, goes on only when the document was saved; the last file is
    /// asked about again otherwise, and the replay stays paused.
    void endPendingAfterSave(bool saved);
    /// Opens a document file; with fromPanel the path becomes the save path. Unsaved changes are
    /// asked about first. False when it was refused (the reason shown) or is waiting for the
    /// answer.
    bool openDocument(const QString& path, bool fromPanel);
    /// Opens it without asking; false, with the reason shown, when the document stays as it was.
    bool openDocumentNow(const QString& path, bool fromPanel);
    /// Why the path cannot be opened as a document, or "" when it can be tried.
    QString documentRefusal(const QString& path) const;
    /// Whether the path can be tried as a document; when not, the user is told why.
    bool canOpenDocument(const QString& path);
    /// The path names the working file (or its recovery copy).
    bool isWorkingFile(const QString& path) const;
    void noteRecentDocument(const QString& path);
    void rebuildRecentMenu();
    /// Imports the image file as a layer; false, with the reason shown, when it was refused.
    bool importImageFile(const QString& path, bool atDropPoint);
    /// openFile's judgement; why (when not null) receives the reason of a file passed by.
    HandOver handOverFile(const QString& path, ImagePlace place, QString* why);

    AppControllerOptions m_options;
    std::unique_ptr<AppDelegate> m_pAppDelegate;
    std::unique_ptr<QLockFile> m_pLock;
    std::unique_ptr<TemporaryFolder> m_pTemporaryFolder;  // held while the application runs
    std::unique_ptr<MainWindow> m_pWindow;
    /// The window's frame is fitted to the screen again when the window system's margins change.
    bool m_bFittingFrame = true;

    CIEAGLView* m_pGLView;  // owned by the window
    QToolBar* m_pToolBar;   // owned by the window
    QMenu* m_fileMenu;      // owned by the window's menu bar
    QMenu* m_editMenu;
    QMenu* m_toolMenu;
    QMenu* m_viewMenu;
    QMenu* m_recentMenu;
    QAction* m_canvasZoomMenuItem;  // the four items a replay disables besides the menus
    QAction* m_colorPanelMenuItem;
    QAction* m_toolPanelMenuItem;
    QAction* m_layerPanelMenuItem;
    std::array<QAction*, 4> m_panelSegments;  // owned by the controller's window
    QPointer<QMessageBox> m_pAlertNewImage;
    QPointer<QMessageBox> m_pAlertCloseWindow;
    QPointer<QMessageBox> m_pAlertOpenLastFile;
    QPointer<QMessageBox> m_pAlertRate;
    QPointer<QMessageBox> m_pAlertApplyTransform;
    QPointer<QMessageBox> m_pAlertCannotSave;
    QPointer<QMessageBox> m_pNotice;
    QPointer<QMessageBox> m_pAlertOpenImage;
    // panels and questions begun before the workspace was shown or while another was open
    QList<QPointer<QDialog>> m_dialogsWaiting;
    QPointer<QDialog> m_pDialogShown;               // the one open
    QPointer<QMessageBox> m_pAlertUnrecorded;       // the window closes while its file lacks what it shows
    QPointer<QMessageBox> m_pAlertReplayEdit;       // the replay's Edit would replace unsaved changes
    QMetaObject::Connection m_workspaceShownWatch;  // the GL view's swaps until then
    bool m_bWorkspaceShown = false;
    QString m_strPendingOpen;  // the document the open question is about
    bool m_bPendingOpenFromPanel;
    bool m_bPendingOpenLastFile;    // the open question is about the last file (m_strSourcePath)
    bool m_bOpenLastFileAfterSave;  // a save asked for by that question opens the last file
    bool m_bCloseWindow;            // a close waits for a save to end
    bool m_bCloseConfirmed;         // the next close of the window goes through
    // the replay's Edit waits for a save to end
    bool m_bEditFromReplayAfterSave = false;
    std::string m_strSourcePath;
    std::unique_ptr<PluginLoader> m_pPluginLoader;
    PluginLoader::Log m_pluginLog;
    QString m_strStartFailure;
    QString m_strPendingNotice;  // a notice from before the window existed
    bool m_bRunning;
    bool m_bEngineStarted;
};

#endif  // PELORIN_PROJ_LINUX_APPCONTROLLER_H
