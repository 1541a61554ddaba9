// The engine's application object: starts the director in the GL view, owns the workspace layer
// (MainView) and is the one door from the window side into the engine side. Every command the
// shell carries out on the drawing goes through one of its methods, which post an engine
// notification or forward to the workspace layer.
#ifndef PELORIN_CLASSES_APPDELEGATE_H
#define PELORIN_CLASSES_APPDELEGATE_H

#include <string>

#include "CCApplication.h"

#include "kestrum/PluginModule.h"

class MainView;

class AppDelegate : public pel2d::CCApplication {
public:
    AppDelegate();
    virtual ~AppDelegate();

    /// The application object that exists, or null.
    static AppDelegate* sharedAppDelegate();

    /// Director set-up in the shared GL view, then the scene with the workspace layer.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    /// The engine side's part of shutting down, run while the GL context still exists and current
    /// (the shell calls it before the window goes, then ends the director): the workspace layer
    /// leaves its scene and is released, which closes the document and hands the plug-in modules
    /// back. Safe to call twice.
    void shutdown();

    MainView* getMainView() const { return m_pMainView; }
    /// Why applicationDidFinishLaunching failed ("" when it did not).
    const std::string& lastError() const { return m_strLastError; }

    // notifications
    void undo();
    void redo();
    void play();
    /// The replay's Edit, held for the question about unsaved changes, is made: painting goes on
    /// from the replay's current event and the bar's notice says so (nothing without a replay).
    void editFromReplay();

    // forwarded to the workspace layer (nothing, false, -1 or null without it)
    int copy(unsigned char* buffer, int* width, int* height);
    int paste(const char* imagePath);
    void showToolPanel(bool show);
    void showColorPanel(bool show);
    void showLayerPanel(bool show);
    void showPropertyPanel(bool show);
    bool isToolPanelShow();
    bool isColorPanelShow();
    bool isLayerPanelShow();
    bool isPropertyPanelShow();
    int saveImage(unsigned char* buffer, int* width, int* height, const char** path);
    void newImage();
    void openImage(const char* path);
    /// The drawing at path painted where it is (DrawView::openInPlace); false when it cannot be.
    bool openImageInPlace(const char* path);
    /// False, with the reason in why (when not null), when the image was not imported.
    bool importImage(const char* path, bool atDropPoint, std::string* why = nullptr);
    bool importBackgroundImage(const char* path, std::string* why = nullptr);
    bool doesNeedSave();
    /// DrawView::finishWrites.
    bool finishWrites(int* unrecorded);
    void setNeedSave(bool needSave);
    std::string getTempFilePath();
    void setSaveFilePath(const char* path);
    std::string getSaveFilePath();
    void canvasZoomLeft();
    void canvasZoomRight();
    void canvasZoomUp();
    void canvasZoomDown();
    void layerZoomLeft();
    void layerZoomRight();
    void layerZoomUp();
    void layerZoomDown();
    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();
    void clearLayer();
    void applyTransform(bool apply);
    void windowDidResize(float x, float y, float width, float height);
    void dealKeyDown(unsigned int modifierFlags, const char* characters);
    void cancelSelection();
    void loadPlugin(QV_PLUGIN_MODULE* module, void* parentWindow);
    QV_PLUGIN_MODULE* getPluginAtIndex(int index);

private:
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    MainView* m_pMainView;  // one reference, released by shutdown
    std::string m_strLastError;
};

#endif  // PELORIN_CLASSES_APPDELEGATE_H
