// The base of every floating panel: a framed window inside the OpenGL view with a shadow frame, a
// tinted content area and a title bar (CIPanelBar). A panel is shown by being a child of its
// parent layer and hidden by being removed from it without cleanup; whether it is shown is always
// asked by its tag. It reports close and done to its delegate, keeps a tooltip registry for its
// controls and, under its class name, a mouse-tracking rectangle in the shell over its area so
// that the view shows the arrow cursor over the panel.
//
// The parent layer is not retained and is held weakly, so a panel that outlives it does nothing
// instead of reaching freed memory; a panel destroyed while its tracking rectangle or tooltips are
// registered takes them back from the shell.
#ifndef PELORIN_CONTROLLER_CIPANEL_H
#define PELORIN_CONTROLLER_CIPANEL_H

#include <string>

#include "CIPanelBar.h"
#include "CIPanelDelegate.h"
#include "CIToolTip.h"
#include "CCScale9Sprite.h"
#include "cocoa/CCWeakReference.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class CIPanel : public pel2d::CCLayer {
public:
    /// Touch priority of panel bodies.
    static constexpr int kTouchPriority = 0;
    /// Height of the property-bar strip along the top of the window, which panels stay below.
    static const float kPropertyBarHeight;

    /// Makes the title bar (z 1) and the tooltip registry; touches on, one at a time, priority 0.
    CIPanel();
    /// Deletes the tooltip registry (taking back its rectangles), takes back the tracking
    /// rectangle when it is registered, removes all children and releases the title bar.
    virtual ~CIPanel();

    /// Moves the panel, then its tracking rectangle and tooltips.
    virtual void setPosition(const pel2d::CCPoint& position);
    /// Moves the panel only.
    virtual void setPosition(float x, float y);
    virtual void setPositionX(float x);
    virtual void setPositionY(float y);
    /// Lays the panel out for its style: title bar, shadow frame and content area.
    virtual void setContentSize(const pel2d::CCSize& size);
    /// Claims a touch inside the panel and brings the panel to the front 0.05 seconds later.
    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void registerWithTouchDispatcher();

    /// Leaves the previous parent layer (when it shows the panel), stores the layer and shows the
    /// panel in it.
    virtual void setParentLayer(pel2d::CCLayer* layer);
    /// Shows (added at z 1 when not yet a child; tooltips and tracking rectangle on) or hides
    /// (tooltips and tracking rectangle off, then removed without cleanup) the panel.
    virtual void enable(bool on);
    /// Registers a tooltip for the control and refreshes the registry.
    virtual void addToolTip(pel2d::CCLayer* control, const std::string& text);

    /// Sends the panel's area (position in its parent, content size) under the class name.
    void addMouseTrackingArea();
    /// Takes the rectangle of the class name back.
    void removeMouseTrackingArea();

    /// 23 for style 0, 20 for style 1, 0 otherwise.
    float getPanelBarHeight();
    /// The look; set it before setContentSize and setTitle.
    void setStyle(tagPanelStyle style);
    tagPanelStyle getStyle() { return m_eStyle; }
    void setTitle(const std::string& text);
    void setActive(bool active);
    void removeButtonDone();
    /// Tints the content area with the low bytes of r, g and b.
    void setBackground(int r, int g, int b);
    /// The key of the tracking rectangle; empty keeps the panel away from tracking rectangles.
    void setClassName(const std::string& name) { m_strClassName = name; }
    const std::string& getClassName() { return m_strClassName; }
    void setPanelDelegate(CIPanelDelegate* delegate) { m_pDelegate = delegate; }
    CIPanelDelegate* getPanelDelegate() { return m_pDelegate; }

    /// Tooltips off, then the delegate's closePanel; hiding is the delegate's business.
    void closePanel();
    void minimizePanel();
    void resizePanel();
    void donePanel();

    /// Brings the panel to the front of the panels in its parent layer: every panel there at
    /// z 2 drops to z 1, and this one, when shown, goes to z 2.
    void updateOrder(float dt = 0);

    /// The origins the panel may be dragged to in a visible area of the given size: the whole
    /// panel inside the area and below the property bars when it fits; a panel too wide covers
    /// the width, one too tall hangs from just below the property bars, so that its title bar
    /// always stays within reach. A drag step out of this area is dropped while the panel fits
    /// and lies inside it; otherwise the step is held at the area's edge.
    pel2d::CCRect allowedOrigins(const pel2d::CCSize& visibleSize);
    /// The whole panel fits in a visible area of the given size below the property bars.
    bool fitsIn(const pel2d::CCSize& visibleSize);

    CIPanelBar* getPanelBar() { return m_pPanelBar; }
    CIToolTip* getToolTip() { return m_pToolTip; }
    pel2d::CCLayer* getParentLayer() { return m_parentLayer.get(); }
    pel2d::extension::CCScale9Sprite* getContentSprite() { return m_pContentSprite; }

private:
    bool isShown(pel2d::CCLayer* parent);

    pel2d::CCWeakPtr<pel2d::CCLayer> m_parentLayer;
    CIPanelBar* m_pPanelBar;
    CIPanelDelegate* m_pDelegate;
    tagPanelStyle m_eStyle;
    pel2d::extension::CCScale9Sprite* m_pContentSprite;
    std::string m_strClassName;
    CIToolTip* m_pToolTip;
    bool m_bTrackingAreaSent;  // the shell holds a rectangle under the class name
};

#endif  // PELORIN_CONTROLLER_CIPANEL_H
