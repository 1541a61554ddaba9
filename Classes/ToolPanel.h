// The tool palette: the floating panel at the left edge with one column of tool buttons (zoom and
// pan, effect, text, pick colour, eraser, brush, transform, move) and above them one button for
// every loaded tool plug-in. Selecting a tool leaves that button alone highlighted and posts the
// notifications that show its bar and switch the mode; a release off the button still selects.
// The workspace selects tools from code through the same handlers (toolBrush and its siblings).
#ifndef PELORIN_CLASSES_TOOLPANEL_H
#define PELORIN_CLASSES_TOOLPANEL_H

#include <vector>

#include "CCControlButton.h"
#include "CIPanel.h"
#include "sprite_nodes/CCSprite.h"

class ToolPanel : public CIPanel {
public:
    static constexpr int kTouchPriority = -10;
    /// The palette's width less the button side.
    static constexpr float kButtonMargin = 10;

    ToolPanel();
    /// Removes all children, then the panel goes.
    virtual ~ToolPanel();
    /// A palette keyed "ToolPanel" for its tracking rectangle; autoreleased.
    static ToolPanel* create();
    bool init() override { return true; }

    /// The panel's size (without a done button), then the buttons laid out for it.
    void setContentSize(const pel2d::CCSize& size) override;
    /// Lays the buttons out for a palette of w x h with the workspace's plug-ins.
    void initUI(float w, float h);

    // ---- button handlers (release inside and outside) -----------------------------------------
    void onCanvasZoom(pel2d::CCObject* sender, unsigned int event);
    void onImage(pel2d::CCObject* sender, unsigned int event);
    void onText(pel2d::CCObject* sender, unsigned int event);
    void onPickColor(pel2d::CCObject* sender, unsigned int event);
    void onEraser(pel2d::CCObject* sender, unsigned int event);
    void onBrush(pel2d::CCObject* sender, unsigned int event);
    void onTransform(pel2d::CCObject* sender, unsigned int event);
    void onLayerPos(pel2d::CCObject* sender, unsigned int event);
    /// The plug-in whose index is the sender's tag.
    void onPlugin(pel2d::CCObject* sender, unsigned int event);
    /// Posts "notificationStateLayerZoom"; no button is bound to it.
    void onLayerZoom(pel2d::CCObject* sender, unsigned int event);
    /// Every button of the palette loses its highlight.
    void recoveryButtonStateNormal();

    // ---- selection from code: as if the button were pressed -----------------------------------
    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPickColor();
    void toolCanvasZoom();
    /// Posts "notificationPlay", "notificationBarPlayAppear" and "notificationStateLayerPlay";
    /// no highlight changes.
    void toolPlay();

    pel2d::extension::CCControlButton* getMoveButton() const { return m_pMoveBtn; }
    pel2d::extension::CCControlButton* getTransformButton() const { return m_pTransformBtn; }
    pel2d::extension::CCControlButton* getBrushButton() const { return m_pBrushBtn; }
    pel2d::extension::CCControlButton* getEraserButton() const { return m_pEraserBtn; }
    pel2d::extension::CCControlButton* getPickColorButton() const { return m_pPickColorBtn; }
    pel2d::extension::CCControlButton* getTextButton() const { return m_pTextBtn; }
    pel2d::extension::CCControlButton* getImageButton() const { return m_pImageBtn; }
    pel2d::extension::CCControlButton* getCanvasZoomButton() const { return m_pCanvasZoomBtn; }
    pel2d::CCSprite* getSeparator() const { return m_pSeparator; }
    /// The button of plug-in i, null when there is none.
    pel2d::extension::CCControlButton* getPluginButton(int i) const;

private:
    ToolPanel(const ToolPanel&) = delete;
    ToolPanel& operator=(const ToolPanel&) = delete;

    /// A tool button over its normal and pressed images, bound to the handler for both
    /// releases, with its tooltip; added at z 1.
    pel2d::extension::CCControlButton* makeButton(const char* normal, const char* pressed, const char* tip,
                                                  pel2d::extension::SEL_CCControlHandler action);
    /// Steps 1 and 2 of every selection: only the sender stays highlighted.
    void select(pel2d::CCObject* sender);

    pel2d::extension::CCControlButton* m_pMoveBtn;
    pel2d::extension::CCControlButton* m_pTransformBtn;
    pel2d::extension::CCControlButton* m_pBrushBtn;
    pel2d::extension::CCControlButton* m_pEraserBtn;
    pel2d::extension::CCControlButton* m_pPickColorBtn;
    pel2d::extension::CCControlButton* m_pTextBtn;
    pel2d::extension::CCControlButton* m_pImageBtn;
    pel2d::extension::CCControlButton* m_pCanvasZoomBtn;
    pel2d::CCSprite* m_pSeparator;
    std::vector<pel2d::extension::CCControlButton*> m_vecPluginBtns;  // children, by plug-in index
};

#endif  // PELORIN_CLASSES_TOOLPANEL_H
