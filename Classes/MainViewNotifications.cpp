// The workspace's half of the notification bus: every observer the workspace registers, with
// itself, the canvas view or a bar or panel as target, once its bars and panels exist. The
// colour panel, the layer panel, the replay view and the replay bar register their own.
#include "MainView.h"

#include <vector>

#include "BackgroundPanel.h"
#include "DrawView.h"
#include "ImageFiltersBar.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "TransformBar.h"
#include "ZoomBar.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// One registration: which object is called, by which method, for which notification. The selector
// is cast to a CCObject member function, so the compiler does not check the method's signature;
// each method listed must take a single CCObject pointer. The names are string literals, so the
// plain pointer stays valid.
struct Observer {
    CCObject* target;
    CCObjectSelector selector;
    const char* name;
};

}  // namespace

// The table of observers; entries whose target does not exist are left out.
static std::vector<Observer> observerTable(MainView* self) {
    // The workspace's own entries come first and are present in every table. Those for the canvas
    // view, the bars and the panels depend on what the getters return at the moment of the call,
    // so two calls give the same table only while the same objects exist.
    DrawView* drawView = self->getDrawView();
    std::vector<Observer> table = {
        {self, notificationSelector(MainView::openAddBrushPanel), "notificationActiveAddBrushPanel"},
        {self, notificationSelector(MainView::openBgImagPanel), "notificationBackgroundPanelOpen"},
        {self, notificationSelector(MainView::brushBarAppear), "notificationBarBrushAppear"},
        {self, notificationSelector(MainView::eraserBarAppear), "notificationBarEraserAppear"},
        {self, notificationSelector(MainView::imageFiltersBarAppear), "notificationBarImageAppear"},
        {self, notificationSelector(MainView::appearLayerPosBar), "notificationBarLayerPosAppear"},
        {self, notificationSelector(MainView::playBarAppear), "notificationBarPlayAppear"},
        {self, notificationSelector(MainView::textBarAppear), "notificationBarTextAppear"},
        {self, notificationSelector(MainView::transformBarAppear), "notificationBarTransformAppear"},
        {self, notificationSelector(MainView::zoomBarAppear), "notificationBarZoomAppear"},
        {self, notificationSelector(MainView::colorPickerValueChanged), "notificationColorPickerValueChanged"},
        {self, notificationSelector(MainView::openImageFiltersNamePanel), "notificationOpenImageFiltersPanel"},
        {self, notificationSelector(MainView::openPlayPanel), "notificationPlay"},
        {self, notificationSelector(MainView::playEdit), "notificationPlayEdit"},
        {self, notificationSelector(MainView::playExit), "notificationPlayExit"},
        {self, notificationSelector(MainView::setPopUpPanelDisapper), "notificationPopUpPanelDisappear"},
        {self, notificationSelector(MainView::onRedo), "notificationRedo"},
        {self, notificationSelector(MainView::scrollWheel), "notificationScrollWheel"},
        {self, notificationSelector(MainView::setStateCanvasZoom), "notificationStateCanvasZoom"},
        {self, notificationSelector(MainView::setStateDraw), "notificationStateDraw"},
        {self, notificationSelector(MainView::setStateEraser), "notificationStateEraser"},
        {self, notificationSelector(MainView::setStateImage), "notificationStateImage"},
        {self, notificationSelector(MainView::setStatePlay), "notificationStateLayerPlay"},
        {self, notificationSelector(MainView::setStateLayerPos), "notificationStateLayerPos"},
        {self, notificationSelector(MainView::setStateLayerZoom), "notificationStateLayerZoom"},
        {self, notificationSelector(MainView::setStatePickColor), "notificationStatePickColor"},
        {self, notificationSelector(MainView::setStatePlugin), "notificationStatePlugin"},
        {self, notificationSelector(MainView::setStateText), "notificationStateText"},
        {self, notificationSelector(MainView::setStateTransform), "notificationStateTransformLayer"},
        {self, notificationSelector(MainView::openAdvancedFeaturesPanel), "notificationTextOpenAdvancedFeaturesPanel"},
        {self, notificationSelector(MainView::openPointBezierPathPanel), "notificationTextOpenPointBezierPathPanel"},
        {self, notificationSelector(MainView::onToolBrush), "notificationToolBrush"},
        {self, notificationSelector(MainView::onUndo), "notificationUndo"},
    };
    if (drawView != nullptr) {
        // Raw input such as the right mouse button and tablet pressure goes straight to the canvas
        // view, without passing through a method of the workspace.
        table.insert(table.end(),
                     {
                         {drawView, notificationSelector(DrawView::dragInMousePosition), "notificationDragInMouseUp"},
                         {drawView, notificationSelector(DrawView::rightMouseDown), "notificationRightMouseDown"},
                         {drawView, notificationSelector(DrawView::rightMouseMove), "notificationRightMouseMove"},
                         {drawView, notificationSelector(DrawView::rightMouseUp), "notificationRightMouseUp"},
                         {drawView, notificationSelector(DrawView::pushPressure), "notificationTabletPressure"},
                         {drawView, notificationSelector(DrawView::setLayerTextFont), "notificationTextFontChanged"},
                         {drawView, notificationSelector(DrawView::zoom), "notificationZoomValue"},
                     });
    }
    // From here on each target is fetched in the condition itself, so a null one adds no entry and
    // the pointer cannot be used outside its block.
    if (LayerPosBar* bar = self->getLayerPosBar()) {
        table.push_back(
            {bar, notificationSelector(LayerPosBar::refreshLayerAlpha), "notificationLayerPosSetLayerAlpha"});
    }
    if (LayerPanel* panel = self->getLayerPanel()) {
        // Both entries have the same target but different names. A registration is identified by
        // target and name together, so one object can listen to several notifications.
        table.push_back({panel, notificationSelector(LayerPanel::setBackgroundCell), "notificationSetBackgroundCell"});
        table.push_back({panel, notificationSelector(LayerPanel::updateCell), "notificationTableViewReloadCell"});
    }
    if (TextAdvancedFeaturesPanel* panel = self->getTextAdvancedFeaturesPanel()) {
        table.push_back({panel, notificationSelector(TextAdvancedFeaturesPanel::setAdvancedDrawingFormat),
                         "notificationSetEdgePanelAdvanceDrawingFormat"});
    }
    // The bar as a whole and its colour button are refreshed through separate notifications, so a
    // sender can update one without the other.
    if (ImageFiltersBar* bar = self->getImageFiltersBar()) {
        table.push_back(
            {bar, notificationSelector(ImageFiltersBar::setImageFiltersBar), "notificationSetImageFilterBar"});
        table.push_back({bar, notificationSelector(ImageFiltersBar::setImageFiltersBarColorBtn),
                         "notificationSetImageFilterBarColorBtn"});
    }
    if (PointBezierPathPanel* panel = self->getPointBezierPathPanel()) {
        table.push_back(
            {panel, notificationSelector(PointBezierPathPanel::setPathType), "notificationSetPointBezierPathPanel"});
    }
    // The text bar listens for its text, its drawing format and its two colours separately. A font
    // change is not among them: that notification goes to the canvas view above.
    if (TextBar* bar = self->getTextBar()) {
        table.push_back({bar, notificationSelector(TextBar::setText), "notificationSetTextBarEditbox"});
        table.push_back(
            {bar, notificationSelector(TextBar::setDrawingFormat), "notificationSetTextBarGeneralDrawingFormat"});
        table.push_back({bar, notificationSelector(TextBar::setEdgeColor), "notificationTextEdgeColorChanged"});
        table.push_back({bar, notificationSelector(TextBar::setFontColor), "notificationTextFontColorChanged"});
    }
    if (TransformBar* bar = self->getTransformBar()) {
        table.push_back({bar, notificationSelector(TransformBar::setUIValue), "notificationSetTransformBar"});
    }
    // The zoom bar hears notificationSetZoomBar, while the canvas view hears
    // notificationZoomValue. With two names, setting the value shown in the bar does not itself
    // call the canvas view's zoom.
    if (ZoomBar* bar = self->getZoomBar()) {
        table.push_back({bar, notificationSelector(ZoomBar::setUIValue), "notificationSetZoomBar"});
    }
    return table;
}

// Has to run after createBarsAndPanels: a bar or panel that does not exist yet is left out of the
// table and would not be registered later by itself.
void MainView::addObservers() {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    for (const Observer& observer : observerTable(this)) {
        // The null object means that no sender or object is filtered out: the observer is called
        // for each post of that name and receives whatever object was posted with it.
        centre->addObserver(observer.target, observer.selector, observer.name, nullptr);
    }
    // Tells removeObservers that there is something to undo.
    m_bObserving = true;
}

void MainView::removeObservers() {
    // Makes the call harmless when nothing was registered or when the observers have already been
    // removed.
    if (!m_bObserving) {
        return;
    }
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    // The table is built again instead of being stored, so this must run while the targets from
    // addObservers still exist. If the text bar had been released first, its entries would be
    // missing here and its registrations would stay behind in the notification centre.
    for (const Observer& observer : observerTable(this)) {
        // Removal goes by target and name; the selector plays no part. Observers that other
        // objects registered for the same name are left in place.
        centre->removeObserver(observer.target, observer.name);
    }
    m_bObserving = false;
}
