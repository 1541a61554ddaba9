// The workspace layer: the only layer of the only scene. It creates the canvas view over the
// whole view, hosts every property bar and floating panel above it, switches the application
// mode on request of the tool palette, wires the engine notification bus, routes scroll-wheel
// events, opens and closes the replay view and keeps the list of plug-in modules. The
// application delegate calls it for every shell command; it forwards most to the canvas view.
//
//   MainView.cpp               creation, destruction, shell commands, modes, wheel, replay, focus
//   MainViewNotifications.cpp  the observers of the notification bus
//   MainViewBars.cpp           creating, showing, hiding and placing the bars and panels
#ifndef PELORIN_CLASSES_MAINVIEW_H
#define PELORIN_CLASSES_MAINVIEW_H

#include <map>
#include <string>
#include <vector>

#include "CIPanelDelegate.h"
#include "PelorState.h"
#include "kestrum/PluginModule.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace pel2d {
class CCSprite;
}

class DrawView;
class ToolPanel;
class ColorPanel;
class LayerPanel;
class BackgroundPanel;
class AddBrushPanel;
class PointBezierPathPanel;
class TextAdvancedFeaturesPanel;
class ImageFiltersNamePanel;
class BrushesBar;
class ZoomBar;
class TextBar;
class EraserBar;
class PlayBar;
class ImageFiltersBar;
class TransformBar;
class LayerPosBar;
class PlayView;
class CIPanel;

/// Tags of the property bars and floating panels (children of the workspace layer).
enum {
    kTagBrushesBar = 201,
    kTagZoomBar = 202,
    kTagTextBar = 203,
    kTagEraserBar = 204,
    kTagPlayBar = 205,
    kTagImageFiltersBar = 206,
    kTagTransformBar = 207,
    kTagLayerPosBar = 208,
    kTagBackgroundPanel = 101,
    kTagAddBrushPanel = 102,
    kTagToolPanel = 103,
    kTagColorPanel = 104,
    kTagLayerPanel = 105,
    kTagBezierPathPanel = 106,
    kTagAdvancedTextPanel = 107,
    kTagFiltersNamePanel = 108,
    kTagCanvasFocus = 1000
};

class MainView : public pel2d::CCLayer, public CIPanelDelegate {
public:
    /// Height of the property-bar strip along the top of the view.
    static constexpr float kBarHeight = 50.0f;
    /// Width of every property bar but the replay bar.
    static constexpr float kBarWidth = 2048.0f;

    MainView();
    virtual ~MainView();

    /// A new workspace layer with one reference held by the caller (not autoreleased), or null
    /// when the canvas view could not open its document.
    static MainView* create();
    bool init() override;

    // ---- shell commands (through the application delegate) ------------------------------------
    int onCopy(unsigned char* buffer, int* w, int* h);
    int onPaste(const char* path);
    /// DrawView::saveImage; -1 without a canvas view.
    int saveImage(unsigned char* buffer, int* w, int* h, const char** path);
    void newImage();
    void openImage(const char* path);
    /// DrawView::openInPlace, with the bars brought up to date as after openImage.
    bool openImageInPlace(const char* path);
    /// The image file copied into the documents folder and the copy imported as a layer, or as
    /// the background. False, with the reason in why (when not null), when the file cannot be
    /// copied or the copy is no image that can be imported; the copy is removed then.
    bool importImage(const char* path, bool atDropPoint, std::string* why = nullptr);
    bool importBackgroundImage(const char* path, std::string* why = nullptr);
    void clearLayer();
    void applyTransform(bool apply);
    void cancelSelection();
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
    /// Continues painting from the replay's current event: the replay's state becomes the
    /// untitled drawing, the replay ends. False, changing nothing, without a replay.
    bool editFromReplay();
    /// The canvas view made the named brush, chosen while a stroke was under way, once the
    /// stroke ended: the bar whose selection it is shows its remembered values.
    void brushApplied(const std::string& name);
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();
    void showToolPanel(bool show);
    void showColorPanel(bool show);
    void showLayerPanel(bool show);
    void showPropertyPanel(bool show);
    bool isToolPanelShow() const { return m_bToolPanelShow; }
    bool isColorPanelShow() const { return m_bColorPanelShow; }
    bool isLayerPanelShow() const { return m_bLayerPanelShow; }
    bool isPropertyPanelShow() const { return m_bPropertyPanelShow; }
    void windowDidResize(float x, float y, float width, float height);
    void dealKeyDown(unsigned int modifierFlags, const char* characters);
    void loadPlugin(QV_PLUGIN_MODULE* module, void* window);

    // ---- for the other views ------------------------------------------------------------------
    int getPluginCount() const { return static_cast<int>(m_vecPlugins.size()); }
    QV_PLUGIN_MODULE* getPluginAtIndex(int index) const;
    void* getPluginMainWindow() const { return m_pPluginMainWindow; }
    /// The colour panel's colour after a pick from the canvas.
    void setColor(int r, int g, int b);
    void addFocusOnCanvas(pel2d::CCPoint point);
    void removeFocusOnCanvas();
    bool hasFocusOnCanvas() const { return m_pFocusSprite != nullptr; }
    /// The text bar and the text panels take edits again at once: after they were filled from a
    /// layer for a history step, which is the user's own, the next press must not wait out the
    /// quiet time that keeps a broadcast's echoes from being written back.
    void endTextControlsQuietTime();
    pel2d::CCSprite* getFocusSprite() const { return m_pFocusSprite; }

    DrawView* getDrawView() const { return m_pDrawView; }
    ToolPanel* getToolPanel() const { return m_pToolPanel; }
    ColorPanel* getColorPanel() const { return m_pColorPanel; }
    LayerPanel* getLayerPanel() const { return m_pLayerPanel; }
    BackgroundPanel* getBackgroundPanel() const { return m_pBackgroundPanel; }
    AddBrushPanel* getAddBrushPanel() const { return m_pAddBrushPanel; }
    PointBezierPathPanel* getPointBezierPathPanel() const { return m_pPointBezierPathPanel; }
    TextAdvancedFeaturesPanel* getTextAdvancedFeaturesPanel() const { return m_pTextAdvancedFeaturesPanel; }
    ImageFiltersNamePanel* getImageFiltersNamePanel() const { return m_pImageFiltersNamePanel; }
    BrushesBar* getBrushesBar() const { return m_pBrushesBar; }
    ZoomBar* getZoomBar() const { return m_pZoomBar; }
    TextBar* getTextBar() const { return m_pTextBar; }
    EraserBar* getEraserBar() const { return m_pEraserBar; }
    PlayBar* getPlayBar() const { return m_pPlayBar; }
    ImageFiltersBar* getImageFiltersBar() const { return m_pImageFiltersBar; }
    TransformBar* getTransformBar() const { return m_pTransformBar; }
    LayerPosBar* getLayerPosBar() const { return m_pLayerPosBar; }
    PlayView* getPlayView() const { return m_pPlayView; }
    /// Whether the wheel-panel map holds the name ("LayerPanel", "BackgroundPanel").
    bool isWheelPanel(const std::string& name) const { return m_mapWheelPanels.count(name) != 0; }
    /// The workspace's delayed set-up has run (bars, panels and observers exist).
    bool isSetUp() const { return m_bSetUp; }
    /// A frame drawn since the delayed set-up shows the workspace whole: its bars, its panels
    /// and the drawing opened before them.
    bool isSetUpDrawn() const;

    // ---- panel delegate ------------------------------------------------------------------------
    void closePanel(pel2d::CCNode* panel) override;
    void minimizePanel(pel2d::CCNode* panel) override {}
    void resizePanel(pel2d::CCNode* panel) override {}
    void donePanel(pel2d::CCNode* panel) override;

    // ---- notification handlers (MainViewNotifications.cpp wires them) --------------------------
    void setStatePlugin(pel2d::CCObject* name);
    void setStateLayerPos(pel2d::CCObject* object);
    void setStateTransform(pel2d::CCObject* object);
    void setStateDraw(pel2d::CCObject* object);
    void setStateEraser(pel2d::CCObject* object);
    void setStateText(pel2d::CCObject* object);
    void setStateCanvasZoom(pel2d::CCObject* object);
    void setStateLayerZoom(pel2d::CCObject* object);
    void setStatePickColor(pel2d::CCObject* object);
    void setStateImage(pel2d::CCObject* object);
    void setStatePlay(pel2d::CCObject* object);
    void scrollWheel(pel2d::CCObject* dictionary);
    void openPlayPanel(pel2d::CCObject* object);
    /// The replay bar's Edit (a PlayEditRequest): continues painting from the replay at once, or,
    /// when the shell asks about unsaved changes first, pauses the replay and holds the request
    /// (the answer comes back through AppDelegate::editFromReplay).
    void playEdit(pel2d::CCObject* request);
    void playExit(pel2d::CCObject* object);
    void colorPickerValueChanged(pel2d::CCObject* object);
    void onUndo(pel2d::CCObject* object);
    void onRedo(pel2d::CCObject* object);
    void onToolBrush(pel2d::CCObject* object);
    void brushBarAppear(pel2d::CCObject* object);
    void zoomBarAppear(pel2d::CCObject* object);
    void textBarAppear(pel2d::CCObject* object);
    void eraserBarAppear(pel2d::CCObject* object);
    void imageFiltersBarAppear(pel2d::CCObject* object);
    void transformBarAppear(pel2d::CCObject* object);
    void appearLayerPosBar(pel2d::CCObject* object);
    void playBarAppear(pel2d::CCObject* object);
    void openBgImagPanel(pel2d::CCObject* object);
    void openAddBrushPanel(pel2d::CCObject* object);
    void openImageFiltersNamePanel(pel2d::CCObject* object);
    void openPointBezierPathPanel(pel2d::CCObject* object);
    void openAdvancedFeaturesPanel(pel2d::CCObject* object);
    void setPopUpPanelDisapper(pel2d::CCObject* object);
    void CloseAddBrushPanel();
    void allBarDisappear();

private:
    /// After a document was opened (or stayed): the brushes bar's brush and the background
    /// panel's ratio.
    void showOpenedDocument();
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    // MainView.cpp
    void delayedSetUp(float dt);
    /// The common steps of a mode handler: the canvas view's request, then the shell's cursor.
    void changeMode(tagPelorState mode);
    // MainViewNotifications.cpp
    void addObservers();
    void removeObservers();
    // MainViewBars.cpp
    void createBarsAndPanels();
    void placeBarsAndPanels();
    /// Removes every bar, then adds the bar with the tag at z (nothing while the property bars
    /// are hidden, unless force).
    void showBar(pel2d::CCNode* bar, int z, bool force);
    void addPropertyBarTrackingArea();
    /// The end of the favourite-brush panel's closing slide: hidden when it still shows.
    void hideSlidPanel(pel2d::CCNode* panel);
    void disablePanel(CIPanel* panel);
    void releaseBarsAndPanels();

    DrawView* m_pDrawView;
    ToolPanel* m_pToolPanel;
    ColorPanel* m_pColorPanel;
    LayerPanel* m_pLayerPanel;
    BackgroundPanel* m_pBackgroundPanel;
    AddBrushPanel* m_pAddBrushPanel;
    PointBezierPathPanel* m_pPointBezierPathPanel;
    TextAdvancedFeaturesPanel* m_pTextAdvancedFeaturesPanel;
    ImageFiltersNamePanel* m_pImageFiltersNamePanel;
    BrushesBar* m_pBrushesBar;
    ZoomBar* m_pZoomBar;
    TextBar* m_pTextBar;
    EraserBar* m_pEraserBar;
    PlayBar* m_pPlayBar;
    ImageFiltersBar* m_pImageFiltersBar;
    TransformBar* m_pTransformBar;
    LayerPosBar* m_pLayerPosBar;
    PlayView* m_pPlayView;
    bool m_bToolPanelShow;
    bool m_bColorPanelShow;
    bool m_bLayerPanelShow;
    bool m_bPropertyPanelShow;
    std::map<std::string, pel2d::CCNode*> m_mapWheelPanels;  // not retained: the fields own them
    std::vector<QV_PLUGIN_MODULE*> m_vecPlugins;
    void* m_pPluginMainWindow;
    pel2d::CCSprite* m_pFocusSprite;  // the child with tag 1000 while the caret blinks
    bool m_bSetUp;
    unsigned long long m_uFramesDrawnAtSetUp;  // the director's drawn frames when the set-up ran
    bool m_bObserving;
};

#endif  // PELORIN_CLASSES_MAINVIEW_H
