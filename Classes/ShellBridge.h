// The bridge functions through which the engine side (workspace, canvas view, bars and panels)
// reaches the window side. The engine side only calls these free functions; the shell installs
// the handlers that do the window work when it starts (setShellHandlers) and takes them away
// before its view goes. With no handler installed a call does nothing, so the engine side builds
// and runs without a window and tests install recorders in the shell's place. Every handler runs
// before its bridge function returns. Main thread only.
//
// The widget kit's three bridge functions (tooltip rectangles and named tracking areas) stay in
// Controller/BridgeFunctions.h, with their own handler table.
#ifndef PELORIN_CLASSES_SHELLBRIDGE_H
#define PELORIN_CLASSES_SHELLBRIDGE_H

#include <functional>

/// Panels the shell's toolbar follows (closePanel).
enum ShellPanel { kShellPanelTool = 0, kShellPanelColor = 1, kShellPanelLayer = 2 };

/// The shell's side. Texts are UTF-8 and only valid during the call.
struct ShellHandlers {
    /// A panel was closed from its own close button: the toolbar's segment follows its shown flag.
    std::function<void(int panel)> closePanel;
    /// The application mode by name ("kPelorStateDraw" ...): the GL view's cursor follows it.
    std::function<void(const char* modeName)> setPelorState;
    /// The open panel for a background image.
    std::function<void()> importBackgroundImage;
    /// Clear the active layer at once.
    std::function<void()> clearLayer;
    std::function<void(const char* title)> setWindowTitle;
    /// Ask whether the pending layer transform is applied (the answer comes back through
    /// AppDelegate::applyTransform).
    std::function<void()> alertApplyTransform;
    std::function<void(bool show)> showProperty;
    /// Load every plug-in; each module reaches AppDelegate::loadPlugin before this returns.
    std::function<void()> loadPlugins;
    /// Hand every module back to its plug-in and unload the plug-ins.
    std::function<void()> unloadPlugins;
    /// A replay ended with Edit or Exit: the toolbar and menus work again.
    std::function<void()> exitFromPlayState;
    /// The replay's Edit is about to put the replay's state in the drawing's place: when the
    /// drawing has unsaved changes, ask whether to save them and answer true (the edit is made,
    /// or not, on the answer, through AppDelegate::editFromReplay); false: edit at once.
    std::function<bool()> askToSaveBeforeReplayEdit;
    /// The open document can no longer be written: tell the user (the reason says why and what
    /// to do) and offer Save As. The reason is the canvas view's own sentences, shown as they are,
    /// line breaks and all: whatever it quotes from outside is made sayable as it is put in.
    std::function<void(const char* reason)> documentCannotBeSaved;
    /// The open document is damaged (what, and where, in the text, in the canvas view's own
    /// words): tell the user.
    std::function<void(const char* what)> documentDamaged;
};

/// Installs the handlers (an empty table uninstalls them) and returns the ones it replaced.
ShellHandlers setShellHandlers(ShellHandlers handlers);

void closePanel(int panel);
void setPelorState(const char* modeName);
void importBackgroundImage();
void clearLayer();
void setWindowTitle(const char* title);
void alertApplyTransform();
void showProperty(bool show);
void loadPlugins();
void unloadPlugins();
void exitFromPlayState();
/// False, so the edit is made at once, when no handler is installed.
bool askToSaveBeforeReplayEdit();
void documentCannotBeSaved(const char* reason);
void documentDamaged(const char* what);

#endif  // PELORIN_CLASSES_SHELLBRIDGE_H
