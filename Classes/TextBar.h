// The text bar: the property bar of the text mode. It edits the active text layer of the canvas
// view: its text (an edit box), its font (the desktop's font dialog), its alignment, font and edge
// colours (the desktop's colour dialog), its relief style and its character spacing, and opens
// the advanced-features and Bezier-path panels. Every change reads the active layer's whole
// DRAWING_TEXT_FORMAT, changes one field and writes the record back. The other way, the canvas
// view broadcasts a text layer's format and the bar sets its controls from it without writing
// anything back: the posting flag is off from such a broadcast until 0.5 s later.
#ifndef PELORIN_CLASSES_TEXTBAR_H
#define PELORIN_CLASSES_TEXTBAR_H

#include <memory>

#include "CCControl.h"
#include "CCEditBox.h"
#include "CIBar.h"

class DrawView;
class MyColorPanelMac;
class MyFontPanelMac;

class TextBar : public CIBar, public pel2d::extension::CCEditBoxDelegate {
public:
    /// Tags of the bar's controls.
    enum {
        kTagEditBox = 201,
        kTagSpacingLabel = 202,
        kTagSpacingSlider = 206,
        kTagPlainStyle = 207,
        kTagReliefStyle = 208,
        kTagAlignLeft = 300,
        kTagAlignCenter = 301,
        kTagAlignRight = 302,
        kTagFontColor = 551,
        kTagEdgeColor = 552
    };
    /// TextStyleIndex of the relief style (0 is plain).
    static constexpr int kReliefStyle = 11;

    TextBar();
    virtual ~TextBar();
    static TextBar* create();
    bool init() override { return true; }

    /// The bar's size, then its controls for the height.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }
    /// The bar and its edit box (whose desktop field follows) shown or hidden.
    void setTextBarVisible(bool visible);
    /// Closes the desktop's font and colour dialogs the bar opened; the requests stay.
    void closeColorAndFontPanel();
    /// Writing to the layer allowed again (the end of a broadcast's quiet time).
    void setCanBePostNotification(float dt = 0);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    // observers of the canvas view's and the colour dialog's notifications
    void setText(pel2d::CCObject* text);
    void setDrawingFormat(pel2d::CCObject* dictionary);
    void setFontColor(pel2d::CCObject* dictionary);
    void setEdgeColor(pel2d::CCObject* dictionary);

    // control actions
    void openFontPanel(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void openColorPanel(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextAlignment(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextStyle(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextSpacing(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void openAdvancedFeaturesPanel(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void setTextPointBezirPath(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);

    // the edit box's delegate
    void editBoxEditingDidBegin(pel2d::extension::CCEditBox* editBox) override;
    void editBoxEditingDidEnd(pel2d::extension::CCEditBox* editBox) override;
    void editBoxTextChanged(pel2d::extension::CCEditBox* editBox, const std::string& text) override;
    void editBoxReturn(pel2d::extension::CCEditBox* editBox) override;

    /// The colour request of the last colour button pressed (null before).
    MyColorPanelMac* getColorPanel() const { return m_pColorPanel.get(); }
    MyFontPanelMac* getFontPanel() const { return m_pFontPanel.get(); }

private:
    TextBar(const TextBar&) = delete;
    TextBar& operator=(const TextBar&) = delete;

    void buildControls(float height);
    /// Tints the normal background of the colour button with the tag.
    void tintColorButton(int tag, int r, int g, int b);
    /// The active layer's format with one change, written when the posting flag is set (or
    /// always, with force).
    template <typename Change>
    void writeFormat(Change change, bool commit, bool force = false);

    DrawView* m_pView;
    std::unique_ptr<MyFontPanelMac> m_pFontPanel;
    std::unique_ptr<MyColorPanelMac> m_pColorPanel;
    bool m_bCanBePostNotification;
};

#endif  // PELORIN_CLASSES_TEXTBAR_H
