// The advanced text features panel: the less common settings of the active text layer's format.
// The layout mode ("Line": along the Bezier path; "Wrap": wrapped into lines), the glyph edge (on
// or off, filled or outlined, its scale and line width) in the line mode, and the line width and
// line spacing in the wrap mode. Each control reads the active layer's whole format, changes one
// field and writes it back; a broadcast format sets the controls without writing anything (the
// posting flag is off until 0.5 s later).
#ifndef PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H
#define PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H

#include "CCControl.h"
#include "CIPanel.h"

class DrawView;

class TextAdvancedFeaturesPanel : public CIPanel {
public:
    /// Tags of the controls.
    enum {
        kTagEdgeLabel = 201,
        kTagFilledLabel = 202,
        kTagEdgeScaleLabel = 203,
        kTagEdgeLineLabel = 204,
        kTagEdgeScaleSlider = 207,
        kTagEdgeLineSlider = 208,
        kTagLineWidthSlider = 209,
        kTagLineSpacingSlider = 210,
        kTagLineWidthLabel = 211,
        kTagLineSpacingLabel = 212,
        kTagEdgeSwitch = 215,
        kTagFilledSwitch = 216,
        kTagLineMode = 217,
        kTagWrapMode = 218
    };

    TextAdvancedFeaturesPanel();
    virtual ~TextAdvancedFeaturesPanel();
    static TextAdvancedFeaturesPanel* create();
    bool init() override { return true; }

    /// The panel's size without its done button, then its controls for the height.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetEdgePanelAdvanceDrawingFormat": the controls show the layer's
    /// values, nothing is written to the layer.
    void setAdvancedDrawingFormat(pel2d::CCObject* dictionary);
    void setCanBePostNotification(float dt = 0);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    void setTextMode(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextEdgeEnable(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextEdgeFilled(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextEdgeScale(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextEdgeLineWidth(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextWrapStyle(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);

private:
    void buildControls(float height);
    /// The active layer's format with one change, written while the posting flag is set.
    template <typename Change>
    void writeFormat(Change change, bool commit);
    /// A slider's change written: ValueChanged previews, a release commits, other events write
    /// nothing.
    template <typename Change>
    void writeSliderFormat(pel2d::extension::CCControlEvent event, Change change);
    void setLabel(int tag, const char* text);
    /// Shows the controls of the line mode or of the wrap mode.
    void showMode(bool wrap);

    bool m_bCanBePostNotification;
    DrawView* m_pView;
};

#endif  // PELORIN_CLASSES_TEXTADVANCEDFEATURESPANEL_H
