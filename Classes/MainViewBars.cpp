// The workspace's bars and panels: creation in the delayed set-up, which bar shows in which mode,
// the panels opened on request and closed by a touch on the canvas, the panel delegate, the
// shell's show and hide requests, and the placement after a window resize.
//
// Layout, with (W, H) the visible size and t = (H - 50 - 270 - 320) / 3: every property bar at
// (0, H - 50) in a strip 50 high along the top; the tool palette at the left edge, the colour and
// layer panels at the right edge spaced by t, the pop-up panels under the strip.
#include "MainView.h"

#include "AddBrushPanel.h"
#include "BackgroundPanel.h"
#include "BridgeFunctions.h"
#include "BrushesBar.h"
#include "CCDirector.h"
#include "ColorPanel.h"
#include "DrawView.h"
#include "EraserBar.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "PointBezierPathPanel.h"
#include "ShellBridge.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "ToolPanel.h"
#include "TransformBar.h"
#include "ZoomBar.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"

using namespace pel2d;

namespace {

// Sizes of the panels.
const CCSize kColorPanelSize(200, 270);
// Both right-edge sizes go into the gap t in Layout, so a change of either height moves the colour
// panel and the layer panel together. The gap is zero when H is 640.
const CCSize kLayerPanelSize(200, 320);
const CCSize kLayerCellSize(200, 50);
const CCSize kBackgroundPanelSize(475, 400);
const CCSize kAddBrushPanelSize(300, 480);
const CCSize kBezierPathPanelSize(450, 290);
const CCSize kAdvancedTextPanelSize(246, 210);
constexpr float kFiltersNamePanelHeight = 550;
constexpr float kToolPanelWidth = 40;
// Seconds of the favourite-brush panel's slide.
constexpr float kSlideDuration = 0.5f;

// The layout of the visible size.
struct Layout {
    // The members depend on each other: W and H are read first, then t and barY are derived from
    // H. Each method using a Layout builds a fresh one, so after a resize it works with the
    // current visible size and no cached numbers need refreshing.
    float W;
    float H;
    float t;  // the gap between the layer panel, the colour panel and the bar strip
    float barY;

    Layout() {
        const CCSize size = CCDirector::sharedDirector()->getVisibleSize();
        W = size.width;
        H = size.height;
        // For H = 1000 this gives (1000 - 50 - 270 - 320) / 3 = 120: one gap below the layer
        // panel, one between the two panels and one between the colour panel and the strip.
        t = (H - MainView::kBarHeight - kColorPanelSize.height - kLayerPanelSize.height) / 3;
        barY = H - MainView::kBarHeight;
    }
    // A base of 460 plus 50 for each plug-in, so two plug-ins give 560.
    float toolPanelHeight(int plugins) const { return 460 + 50.0f * plugins; }
    CCPoint toolPanel(int plugins) const {
        // Centres the panel in the height left under the strip. With H = 1000 and two plug-ins, y
        // is (1000 - 50 - 560) / 2 = 195 and the top lies at 755, again 195 below the strip.
        return CCPoint(10, (H - MainView::kBarHeight - toolPanelHeight(plugins)) / 2);
    }
    // Two gaps and the layer panel lie below it: for H = 1000, y is 2 * 120 + 320 = 560 and the
    // top is 830, which leaves the third gap of 120 up to the strip at 950.
    CCPoint colorPanel() const { return CCPoint(W - kColorPanelSize.width, 2 * t + kLayerPanelSize.height); }
    CCPoint layerPanel() const { return CCPoint(W - kLayerPanelSize.width, t); }
    // Centred on the whole visible size, not on the area under the strip. The offsets are half of
    // the panel's size, 475 x 400, with 237.5 cut to 237, so they must change along with
    // kBackgroundPanelSize.
    CCPoint backgroundPanel() const { return CCPoint(W / 2 - 237, H / 2 - 200); }
    CCPoint bezierPathPanel() const {
        // Centred across, with the top edge touching the underside of the strip: for H = 1000, y
        // is 950 - 290 = 660.
        return CCPoint(W / 2 - kBezierPathPanelSize.width / 2, barY - kBezierPathPanelSize.height);
    }
    CCPoint advancedTextPanel() const {
        return CCPoint(W / 2 - kAdvancedTextPanelSize.width / 2, barY - kAdvancedTextPanelSize.height);
    }
    // The two ends of the slide share x = 400, so the panel moves straight up and down. For H =
    // 1000 it rests at y = 950 - 480 = 470.
    CCPoint addBrushShown() const { return CCPoint(400, barY - kAddBrushPanelSize.height); }
    // With its lower edge at H the panel lies completely above the visible area.
    CCPoint addBrushHidden() const { return CCPoint(400, H); }
};

// Places a panel: one that shows (a child) moves its tracking area and tooltips with it.
void placePanel(CIPanel* panel, CCNode* parent, const CCPoint& position) {
    if (panel == nullptr) {
        return;
    }
    // The parent decides which overload of setPosition runs: the point for a panel on the scene,
    // two floats for one that is off it. Merging the branches would lose that distinction.
    if (panel->getParent() == parent) {
        panel->setPosition(position);
    } else {
        panel->setPosition(position.x, position.y);
    }
}

// A bar off the scene can still hold actions (a button's zoom, a panel's quiet time) and
// scheduled calls; the director's managers keep their targets until they are stopped, and each
// node keeps the managers: stopped here, or the bar and its controls would keep each other alive.
template <typename T>
void releaseField(T*& field) {
    // The field is taken by reference so that it ends up null. A second call then does nothing,
    // and the null tests in the other methods see that the object is gone. The cleanup has to come
    // before the release, which may delete the node.
    if (field != nullptr) {
        field->cleanup();
        field->release();
        field = nullptr;
    }
}

// The filter-name panel opens under the image-filter bar's filter-name box.
CCNode* filterNameBox(ImageFiltersBar* bar) {
    // Null when there is no bar or the bar has no child with this tag, so callers bring their own
    // fallback numbers.
    return bar != nullptr ? bar->getChildByTag(ImageFiltersBar::kTagFilterNameBox) : nullptr;
}

}  // namespace

// Builds the objects that later show requests put on the scene, and needs the canvas view to exist
// because most of them are handed it here. The create() methods return autoreleased objects, so
// each is retained for its field; releaseBarsAndPanels gives these references back. Fields are
// overwritten without a release, so a second call needs releaseBarsAndPanels first.
void MainView::createBarsAndPanels() {
    const Layout layout;
    const CCSize barSize(kBarWidth, kBarHeight);
    const CCPoint barPosition(0, layout.barY);

    m_pBrushesBar = BrushesBar::create();
    m_pBrushesBar->retain();
    m_pBrushesBar->setPosition(barPosition);
    m_pBrushesBar->setContentSize(barSize);
    m_pBrushesBar->setBrushDelegate(m_pDrawView);
    m_pBrushesBar->setTag(kTagBrushesBar);
    m_pBrushesBar->setCurrentBrush();
    // The brush bar is the one property bar left on the scene at the end of the set-up. The others
    // are held by their fields until showBar adds them.
    addChild(m_pBrushesBar, 1);

    m_pLayerPosBar = LayerPosBar::create();
    m_pLayerPosBar->retain();
    m_pLayerPosBar->setPosition(barPosition);
    m_pLayerPosBar->setContentSize(barSize);
    m_pLayerPosBar->SetView(m_pDrawView);
    m_pLayerPosBar->setTag(kTagLayerPosBar);

    m_pTransformBar = TransformBar::create();
    m_pTransformBar->retain();
    m_pTransformBar->setPosition(barPosition);
    m_pTransformBar->setContentSize(barSize);
    m_pTransformBar->SetView(m_pDrawView);
    m_pTransformBar->setTag(kTagTransformBar);
    // The bar is added once and taken off again at once, hidden. Passing false leaves its actions
    // and scheduled calls alone, and the retain above keeps it alive when the parent lets go.
    // transformBarAppear makes it visible again after adding it.
    addChild(m_pTransformBar, 1);
    m_pTransformBar->setVisible(false);
    removeChildByTag(kTagTransformBar, false);

    m_pTextBar = TextBar::create();
    m_pTextBar->retain();
    m_pTextBar->setPosition(barPosition);
    m_pTextBar->setContentSize(barSize);
    m_pTextBar->SetView(m_pDrawView);
    m_pTextBar->setTag(kTagTextBar);
    // The same brief stay on the scene as for the transform bar, but this bar is hidden and shown
    // through setTextBarVisible, the call that textBarAppear, allBarDisappear and
    // placeBarsAndPanels use too.
    addChild(m_pTextBar, 1);
    m_pTextBar->setTextBarVisible(false);
    removeChildByTag(kTagTextBar, false);

    // One count serves both the position and the height below; with two different counts the panel
    // would not be centred under the strip.
    const int plugins = getPluginCount();
    m_pToolPanel = ToolPanel::create();
    m_pToolPanel->retain();
    m_pToolPanel->setTag(kTagToolPanel);
    m_pToolPanel->setParentLayer(this);
    m_pToolPanel->setPosition(layout.toolPanel(plugins));
    m_pToolPanel->setContentSize(CCSize(kToolPanelWidth, layout.toolPanelHeight(plugins)));
    m_pToolPanel->setPanelDelegate(this);
    m_pToolPanel->setParentLayer(this);

    m_pColorPanel = ColorPanel::create();
    m_pColorPanel->retain();
    m_pColorPanel->setPosition(layout.colorPanel());
    m_pColorPanel->setContentSize(kColorPanelSize);
    m_pColorPanel->setPanelDelegate(this);
    m_pColorPanel->setTag(kTagColorPanel);
    m_pColorPanel->setTitle("Color");
    m_pColorPanel->setParentLayer(this);

    // Made with new, so it already carries the one reference that releaseField gives back. A
    // retain as for the others would leak it.
    m_pLayerPanel = new LayerPanel(kLayerPanelSize, kLayerCellSize, m_pDrawView);
    m_pLayerPanel->setPosition(layout.layerPanel());
    m_pLayerPanel->setPanelDelegate(this);
    m_pLayerPanel->setTag(kTagLayerPanel);
    m_pLayerPanel->setTitle("Layer");
    m_pLayerPanel->setParentLayer(this);
    // The layer panel is entered under this key from the start. closePanel and showLayerPanel
    // erase the same key when it goes, so the string has to match in all of them.
    m_mapWheelPanels["LayerPanel"] = m_pLayerPanel;

    m_pBackgroundPanel = BackgroundPanel::create();
    m_pBackgroundPanel->retain();
    m_pBackgroundPanel->setAnchorPoint(CCPointZero);
    m_pBackgroundPanel->setPosition(layout.backgroundPanel());
    m_pBackgroundPanel->setView(m_pDrawView);
    m_pBackgroundPanel->setContentSize(kBackgroundPanelSize);
    m_pBackgroundPanel->setTag(kTagBackgroundPanel);
    m_pBackgroundPanel->setTitle("Background");
    m_pBackgroundPanel->setPanelDelegate(this);
    m_pBackgroundPanel->setParentLayer(this);
    // The pop-up panels end their set-up disabled and wait for their open request, unlike the
    // tool, colour and layer panels above.
    m_pBackgroundPanel->enable(false);

    m_pZoomBar = ZoomBar::create();
    m_pZoomBar->retain();
    m_pZoomBar->setPosition(barPosition);
    m_pZoomBar->setContentSize(barSize);
    m_pZoomBar->setTag(kTagZoomBar);

    m_pEraserBar = EraserBar::create();
    m_pEraserBar->retain();
    m_pEraserBar->setPosition(barPosition);
    m_pEraserBar->setContentSize(barSize);
    m_pEraserBar->setBrushDelegate(m_pDrawView);
    m_pEraserBar->setTag(kTagEraserBar);

    m_pImageFiltersBar = ImageFiltersBar::create();
    m_pImageFiltersBar->retain();
    m_pImageFiltersBar->setPosition(barPosition);
    m_pImageFiltersBar->setContentSize(barSize);
    m_pImageFiltersBar->SetView(m_pDrawView);
    m_pImageFiltersBar->setTag(kTagImageFiltersBar);

    m_pPlayBar = PlayBar::create();
    m_pPlayBar->retain();
    m_pPlayBar->setPosition(barPosition);
    // This bar is as wide as the visible area, while the others have the fixed kBarWidth. That is
    // why placeBarsAndPanels sets its size again after a resize.
    m_pPlayBar->setContentSize(CCSize(layout.W, kBarHeight));
    m_pPlayBar->setTag(kTagPlayBar);

    m_pTextAdvancedFeaturesPanel = TextAdvancedFeaturesPanel::create();
    m_pTextAdvancedFeaturesPanel->retain();
    m_pTextAdvancedFeaturesPanel->setPosition(layout.advancedTextPanel());
    m_pTextAdvancedFeaturesPanel->setContentSize(kAdvancedTextPanelSize);
    m_pTextAdvancedFeaturesPanel->SetView(m_pDrawView);
    m_pTextAdvancedFeaturesPanel->setTag(kTagAdvancedTextPanel);
    m_pTextAdvancedFeaturesPanel->setPanelDelegate(this);
    m_pTextAdvancedFeaturesPanel->setParentLayer(this);
    m_pTextAdvancedFeaturesPanel->enable(false);

    m_pPointBezierPathPanel = PointBezierPathPanel::create();
    m_pPointBezierPathPanel->retain();
    m_pPointBezierPathPanel->setPosition(layout.bezierPathPanel());
    m_pPointBezierPathPanel->setContentSize(kBezierPathPanelSize);
    m_pPointBezierPathPanel->SetView(m_pDrawView);
    m_pPointBezierPathPanel->setTag(kTagBezierPathPanel);
    m_pPointBezierPathPanel->setPanelDelegate(this);
    m_pPointBezierPathPanel->setParentLayer(this);
    m_pPointBezierPathPanel->enable(false);

    m_pImageFiltersNamePanel = ImageFiltersNamePanel::create();
    m_pImageFiltersNamePanel->retain();
    // The image-filter bar has to exist by now, because the panel takes its width and x from a box
    // inside it. The bar stands at x = 0, so an x within the bar is also an x in the workspace.
    // Without the box, 164 and 75 stand in.
    CCNode* box = filterNameBox(m_pImageFiltersBar);
    const float boxWidth = box != nullptr ? box->getContentSize().width : 164;
    const float boxX = box != nullptr ? box->getPositionX() : 75;
    m_pImageFiltersNamePanel->setContentSize(CCSize(boxWidth, kFiltersNamePanelHeight));
    // The top edge meets the strip: for H = 1000, y is 950 - 550 = 400.
    m_pImageFiltersNamePanel->setPosition(CCPoint(boxX, layout.barY - kFiltersNamePanelHeight));
    m_pImageFiltersNamePanel->SetView(m_pDrawView);
    m_pImageFiltersNamePanel->setTag(kTagFiltersNamePanel);
    m_pImageFiltersNamePanel->setTitle("Filters");
    m_pImageFiltersNamePanel->setPanelDelegate(this);
    m_pImageFiltersNamePanel->setParentLayer(this);
    m_pImageFiltersNamePanel->enable(false);
}

// Gives back the references taken in createBarsAndPanels and openAddBrushPanel. Fields that were
// never filled are skipped. Observers have to be removed before this, since removeObservers finds
// its targets through the same objects.
void MainView::releaseBarsAndPanels() {
    releaseField(m_pToolPanel);
    releaseField(m_pColorPanel);
    releaseField(m_pLayerPanel);
    releaseField(m_pBackgroundPanel);
    releaseField(m_pAddBrushPanel);
    releaseField(m_pPointBezierPathPanel);
    releaseField(m_pTextAdvancedFeaturesPanel);
    releaseField(m_pImageFiltersNamePanel);
    releaseField(m_pBrushesBar);
    releaseField(m_pZoomBar);
    releaseField(m_pTextBar);
    releaseField(m_pEraserBar);
    releaseField(m_pPlayBar);
    releaseField(m_pImageFiltersBar);
    releaseField(m_pTransformBar);
    releaseField(m_pLayerPosBar);
}

// Every field is tested for null before use, so a resize that arrives before the delayed set-up
// does no harm. Bars off the scene are moved too, and therefore appear in the right place when
// showBar adds them later.
void MainView::placeBarsAndPanels() {
    const Layout layout;
    const CCPoint barPosition(0, layout.barY);
    CCNode* bars[] = {m_pLayerPosBar, m_pBrushesBar, m_pTransformBar,    m_pTextBar,
                      m_pZoomBar,     m_pEraserBar,  m_pImageFiltersBar, m_pPlayBar};
    for (CCNode* bar : bars) {
        if (bar != nullptr) {
            bar->setPosition(barPosition);
        }
    }
    // Only a bar that is on the scene is made visible. One that is off it keeps the hidden state
    // from allBarDisappear until its own appear method runs.
    if (m_pTransformBar != nullptr && m_pTransformBar->getParent() == this) {
        m_pTransformBar->setVisible(true);
    }
    if (m_pTextBar != nullptr && m_pTextBar->getParent() == this) {
        m_pTextBar->setTextBarVisible(true);
    }
    if (m_pPlayBar != nullptr) {
        m_pPlayBar->setContentSize(CCSize(layout.W, kBarHeight));
    }
    placePanel(m_pColorPanel, this, layout.colorPanel());
    placePanel(m_pLayerPanel, this, layout.layerPanel());
    placePanel(m_pToolPanel, this, layout.toolPanel(getPluginCount()));
    placePanel(m_pPointBezierPathPanel, this, layout.bezierPathPanel());
    placePanel(m_pTextAdvancedFeaturesPanel, this, layout.advancedTextPanel());
    if (m_pImageFiltersNamePanel != nullptr) {
        CCNode* box = filterNameBox(m_pImageFiltersBar);
        // The same fallback of 75 as at creation, so the panel keeps its x when the box cannot be
        // found.
        const float boxX = box != nullptr ? box->getPositionX() : 75;
        placePanel(m_pImageFiltersNamePanel, this, CCPoint(boxX, layout.barY - kFiltersNamePanelHeight));
    }
    placePanel(m_pBackgroundPanel, this, layout.backgroundPanel());
}

void MainView::addPropertyBarTrackingArea() {
    const Layout layout;
    // The area spans the full width W, even where the bar itself is narrower. showPropertyPanel
    // removes it by this same name.
    addMouseTrackingArea("PropertyBar", 0, layout.barY, layout.W, kBarHeight);
}

// ---- bars ----------------------------------------------------------------------------------------

void MainView::allBarDisappear() {
    // Bars are looked up by tag among the children, so those off the scene are passed over. A new
    // bar needs its tag in this list, or showBar would leave it in place under the next one.
    const int tags[] = {kTagLayerPosBar, kTagTransformBar, kTagBrushesBar, kTagZoomBar,
                        kTagTextBar,     kTagEraserBar,    kTagPlayBar,    kTagImageFiltersBar};
    for (int tag : tags) {
        CCNode* bar = getChildByTag(tag);
        if (bar == nullptr) {
            continue;
        }
        if (tag == kTagTextBar && m_pTextBar != nullptr) {
            // Hidden while it is still a child; the removal follows.
            m_pTextBar->setTextBarVisible(false);
        }
        // No cleanup: the bar comes back later with its actions and scheduled calls intact. The
        // field's own reference keeps it alive, so the pointer can still be used on the next
        // lines.
        removeChild(bar, false);
        if (tag == kTagTransformBar) {
            bar->setVisible(false);
        }
    }
}

void MainView::showBar(CCNode* bar, int z, bool force) {
    // The test comes before anything is removed, so a refused request leaves the current bar where
    // it is. force lets a bar through while the property panel is switched off.
    if (bar == nullptr || (!m_bPropertyPanelShow && !force)) {
        return;
    }
    // Clearing first also takes off the requested bar if it is already showing; addChild must not
    // be given a node that still has a parent.
    allBarDisappear();
    addChild(bar, z);
}

void MainView::brushBarAppear(CCObject*) { showBar(m_pBrushesBar, 1, false); }

void MainView::zoomBarAppear(CCObject*) { showBar(m_pZoomBar, 1, false); }

void MainView::textBarAppear(CCObject*) {
    showBar(m_pTextBar, 1, false);
    // showBar may have refused the request, and the parent tells whether the bar really went onto
    // the scene.
    if (m_pTextBar != nullptr && m_pTextBar->getParent() == this) {
        m_pTextBar->setTextBarVisible(true);
    }
}

void MainView::eraserBarAppear(CCObject*) { showBar(m_pEraserBar, 1, false); }

void MainView::imageFiltersBarAppear(CCObject*) { showBar(m_pImageFiltersBar, 1, false); }

void MainView::transformBarAppear(CCObject*) {
    showBar(m_pTransformBar, 1, false);
    if (m_pTransformBar != nullptr && m_pTransformBar->getParent() == this) {
        m_pTransformBar->setVisible(true);
    }
}

void MainView::appearLayerPosBar(CCObject*) { showBar(m_pLayerPosBar, 1, false); }

void MainView::playBarAppear(CCObject*) {
    // the bar of an open replay only: one that could not open leaves the bar shown before
    if (m_pPlayView == nullptr) {
        return;
    }
    // Forced, so the replay bar shows even with the property panel switched off, and at z 2 it
    // lies above the level of the other bars.
    showBar(m_pPlayBar, 2, true);
    if (m_pPlayBar != nullptr) {
        m_pPlayBar->reset();
    }
}

// ---- panels ---------------------------------------------------------------------------------------

void MainView::disablePanel(CIPanel* panel) {
    if (panel != nullptr) {
        panel->enable(false);
    }
}

void MainView::openBgImagPanel(CCObject*) {
    if (m_pBackgroundPanel == nullptr) {
        return;
    }
    m_pBackgroundPanel->enable(true);
    // The entry lasts as long as the panel is open: closePanel and setPopUpPanelDisapper erase it.
    m_mapWheelPanels["BackgroundPanel"] = m_pBackgroundPanel;
}

void MainView::openAddBrushPanel(CCObject*) {
    // A panel that is still a child, even one sliding out, is left alone, so a repeated request
    // does not restart the slide.
    if (getChildByTag(kTagAddBrushPanel) != nullptr) {
        return;
    }
    const Layout layout;
    if (m_pAddBrushPanel != nullptr) {
        // This panel is made on the first request, not in the set-up, and then kept. If create()
        // fails the field stays null and the next request tries again.
        m_pAddBrushPanel->enable(true);
    } else {
        m_pAddBrushPanel = AddBrushPanel::create();
        if (m_pAddBrushPanel == nullptr) {
            return;
        }
        m_pAddBrushPanel->retain();
        m_pAddBrushPanel->setContentSize(kAddBrushPanelSize);
        m_pAddBrushPanel->setTag(kTagAddBrushPanel);
        m_pAddBrushPanel->setPanelDelegate(this);
        m_pAddBrushPanel->setTitle("Favorite Brushes Selector");
        m_pAddBrushPanel->setParentLayer(this);
    }
    // At z 0 the panel lies below the bars, which are at z 1 or 2, so it slides out from behind
    // the strip. For H = 1000 it travels from y = 1000 down to 470 in half a second.
    m_pAddBrushPanel->setZOrder(0);
    m_pAddBrushPanel->setPosition(layout.addBrushHidden());
    m_pAddBrushPanel->runAction(CCMoveTo::create(kSlideDuration, layout.addBrushShown()));
}

void MainView::CloseAddBrushPanel() {
    if (m_pAddBrushPanel == nullptr || m_pAddBrushPanel->getParent() == nullptr) {
        return;
    }
    const Layout layout;
    AddBrushPanel* panel = m_pAddBrushPanel;
    // disabled at the end of the slide, when it still shows
    auto hide = CCCallFuncN::create(this, callfuncN_selector(MainView::hideSlidPanel));
    // The panel stays a child during the slide and is disabled only by the second action.
    // CCCallFuncN hands the node running the sequence to hideSlidPanel.
    panel->runAction(CCSequence::createWithTwoActions(CCMoveTo::create(kSlideDuration, layout.addBrushHidden()), hide));
}

void MainView::hideSlidPanel(CCNode* panel) {
    auto* slid = dynamic_cast<CIPanel*>(panel);
    // The panel may have been taken off the scene before the slide ended, and then there is
    // nothing left to disable.
    if (slid != nullptr && slid->getParent() != nullptr) {
        slid->enable(false);
    }
}

void MainView::openImageFiltersNamePanel(CCObject*) {
    if (m_pImageFiltersNamePanel != nullptr) m_pImageFiltersNamePanel->enable(true);
}

void MainView::openPointBezierPathPanel(CCObject*) {
    if (m_pPointBezierPathPanel == nullptr) {
        return;
    }
    m_pPointBezierPathPanel->enable(true);
    // Switched on with the panel and off again in closePanel and setPopUpPanelDisapper. The
    // advanced text panel drives the same switch on the canvas view.
    if (m_pDrawView != nullptr) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::openAdvancedFeaturesPanel(CCObject*) {
    if (m_pTextAdvancedFeaturesPanel == nullptr) {
        return;
    }
    m_pTextAdvancedFeaturesPanel->enable(true);
    if (m_pDrawView != nullptr) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::setPopUpPanelDisapper(CCObject*) {
    // True only for a panel that exists, is the child found under its tag and is visible. This
    // keeps the closing steps, such as switching the Bezier display off, from running for a panel
    // that is not open.
    auto shows = [this](CCNode* panel, int tag) {
        return panel != nullptr && getChildByTag(tag) == panel && panel->isVisible();
    };
    if (shows(m_pBackgroundPanel, kTagBackgroundPanel)) {
        m_pBackgroundPanel->enable(false);
        m_mapWheelPanels.erase("BackgroundPanel");
    }
    if (shows(m_pPointBezierPathPanel, kTagBezierPathPanel)) {
        m_pPointBezierPathPanel->enable(false);
        if (m_pDrawView != nullptr) m_pDrawView->setLayerTextShowBezier(false);
    }
    if (shows(m_pAddBrushPanel, kTagAddBrushPanel)) {
        // This one slides out instead of vanishing, so it remains a child for another half second.
        CloseAddBrushPanel();
    }
    if (shows(m_pTextAdvancedFeaturesPanel, kTagAdvancedTextPanel)) {
        m_pTextAdvancedFeaturesPanel->enable(false);
        if (m_pDrawView != nullptr) m_pDrawView->setLayerTextShowBezier(false);
    }
    if (shows(m_pImageFiltersNamePanel, kTagFiltersNamePanel)) {
        m_pImageFiltersNamePanel->enable(false);
    }
    if (m_pTextBar != nullptr) {
        m_pTextBar->closeColorAndFontPanel();
    }
}

// ---- panel delegate ---------------------------------------------------------------------------------

void MainView::closePanel(CCNode* node) {
    if (node == nullptr) {
        return;
    }
    if (node == m_pAddBrushPanel && getChildByTag(kTagAddBrushPanel) == node) {
        CloseAddBrushPanel();
    } else if (auto* panel = dynamic_cast<CIPanel*>(node)) {
        panel->enable(false);
    }
    if (node == m_pBackgroundPanel) {
        m_mapWheelPanels.erase("BackgroundPanel");
    } else if (node == m_pToolPanel) {
        m_bToolPanelShow = false;
        ::closePanel(kShellPanelTool);
    } else if (node == m_pColorPanel) {
        m_bColorPanelShow = false;
        ::closePanel(kShellPanelColor);
    } else if (node == m_pLayerPanel) {
        m_bLayerPanelShow = false;
        m_mapWheelPanels.erase("LayerPanel");
        ::closePanel(kShellPanelLayer);
    } else if (node == m_pPointBezierPathPanel || node == m_pTextAdvancedFeaturesPanel) {
        if (m_pDrawView != nullptr) m_pDrawView->setLayerTextShowBezier(false);
    }
}

// Done means something different per panel: the background panel closes, while the favourite-brush
// panel stays open and the brush bar reloads its brushes. Other panels are ignored.
void MainView::donePanel(CCNode* node) {
    if (node != nullptr && node == m_pBackgroundPanel) {
        closePanel(node);
    } else if (node != nullptr && node == m_pAddBrushPanel) {
        if (m_pBrushesBar != nullptr) m_pBrushesBar->refreshBrushes();
    }
}

// ---- the shell's show and hide requests ---------------------------------------------------------------

void MainView::showToolPanel(bool show) {
    // Stored before the null test, so a request made before the panel exists is still recorded in
    // the flag.
    m_bToolPanelShow = show;
    if (m_pToolPanel == nullptr) {
        return;
    }
    m_pToolPanel->enable(show);
    if (!show) {
        m_pToolPanel->removeMouseTrackingArea();
    }
}

void MainView::showColorPanel(bool show) {
    m_bColorPanelShow = show;
    if (m_pColorPanel == nullptr) {
        return;
    }
    if (show) {
        m_pColorPanel->enable(true);
    } else {
        // Hiding takes the panel off the scene without cleanup, and the field's reference keeps it
        // for the next request. Its tracking area is removed separately.
        removeChild(m_pColorPanel, false);
        m_pColorPanel->removeMouseTrackingArea();
    }
}

void MainView::showLayerPanel(bool show) {
    m_bLayerPanelShow = show;
    if (m_pLayerPanel == nullptr) {
        return;
    }
    if (show) {
        m_pLayerPanel->enable(true);
        // The wheel entry follows the panel: entered when it shows, erased when it hides.
        m_mapWheelPanels["LayerPanel"] = m_pLayerPanel;
    } else {
        removeChild(m_pLayerPanel, false);
        m_pLayerPanel->removeMouseTrackingArea();
        m_mapWheelPanels.erase("LayerPanel");
    }
}

void MainView::showPropertyPanel(bool show) {
    // Must be set before the switch below: the appear methods go through showBar, which would
    // refuse them while the flag is still false.
    m_bPropertyPanelShow = show;
    if (!show) {
        allBarDisappear();
        showProperty(false);
        removeMouseTrackingArea("PropertyBar");
        return;
    }
    // The canvas view's state picks the bar; with no canvas view the brush bar is chosen. A state
    // without a case here leaves the bars as they are, and the replay state shows its bar only
    // while a replay is open.
    switch (m_pDrawView != nullptr ? m_pDrawView->getPelorState() : kPelorStateDraw) {
    case kPelorStateLayerPos:
        appearLayerPosBar(nullptr);
        break;
    case kPelorStateTransform:
        transformBarAppear(nullptr);
        break;
    case kPelorStateDraw:
        brushBarAppear(nullptr);
        break;
    case kPelorStateEraser:
        eraserBarAppear(nullptr);
        break;
    case kPelorStateText:
        textBarAppear(nullptr);
        break;
    case kPelorStateCanvasZoom:
        zoomBarAppear(nullptr);
        break;
    case kPelorStateImage:
        imageFiltersBarAppear(nullptr);
        break;
    case kPelorStatePlay:
        playBarAppear(nullptr);
        break;
    default:
        break;
    }
    addPropertyBarTrackingArea();
}
