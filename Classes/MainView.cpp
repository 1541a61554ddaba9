// The workspace layer: creation and destruction, the shell's commands, mode changes, the scroll
// wheel, the replay view and the text caret on the canvas.
#include "MainView.h"

#include <cstdio>

#include "BackgroundPanel.h"
#include "BrushesBar.h"
#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "ColorPanel.h"
#include "DrawView.h"
#include "EraserBar.h"
#include "LayerPanel.h"
#include "PlatformHelpers.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "PointBezierPathPanel.h"
#include "SaidLine.h"
#include "ShellBridge.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "ToolPanel.h"
#include "ZoomBar.h"
#include "CCEditBox.h"
#include "cocoa/CCCLocale.h"
#include "media/ImageDecoder.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// The Command (Ctrl) key alone in a key event's modifier flags.
constexpr unsigned int kCommandKeyMask = 0x100000;
// The workspace's delayed set-up runs one scheduler pass after init.
constexpr float kSetUpDelay = 0.0001f;

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

float floatValue(CCDictionary* dictionary, const char* key) {
    auto* value = dynamic_cast<CCFloat*>(dictionary->objectForKey(key));
    return value != nullptr ? value->getValue() : 0.0f;
}

// The rectangle a node covers in its parent: its position and content size (the panels keep
// their anchor at the lower-left corner).
bool nodeContains(CCNode* node, const CCPoint& point) {
    if (node == nullptr) {
        return false;
    }
    const CCPoint& origin = node->getPosition();
    const CCSize& size = node->getContentSize();
    return CCRect(origin.x, origin.y, size.width, size.height).containsPoint(point);
}

}  // namespace

MainView::MainView()
    : m_pDrawView(nullptr),
      m_pToolPanel(nullptr),
      m_pColorPanel(nullptr),
      m_pLayerPanel(nullptr),
      m_pBackgroundPanel(nullptr),
      m_pAddBrushPanel(nullptr),
      m_pPointBezierPathPanel(nullptr),
      m_pTextAdvancedFeaturesPanel(nullptr),
      m_pImageFiltersNamePanel(nullptr),
      m_pBrushesBar(nullptr),
      m_pZoomBar(nullptr),
      m_pTextBar(nullptr),
      m_pEraserBar(nullptr),
      m_pPlayBar(nullptr),
      m_pImageFiltersBar(nullptr),
      m_pTransformBar(nullptr),
      m_pLayerPosBar(nullptr),
      m_pPlayView(nullptr),
      m_bToolPanelShow(true),
      m_bColorPanelShow(true),
      m_bLayerPanelShow(true),
      m_bPropertyPanelShow(true),
      m_pPluginMainWindow(nullptr),
      m_pFocusSprite(nullptr),
      m_bSetUp(false),
      m_uFramesDrawnAtSetUp(0),
      m_bObserving(false) {}

MainView::~MainView() {
    removeObservers();
    unscheduleAllSelectors();
    // (the canvas view finds the plug-in list through its parent: it unregisters them while a child)
    if (m_pDrawView != nullptr) {
        m_pDrawView->unRegistPlugin();
    }
    removeAllChildrenWithCleanup(true);
    m_pFocusSprite = nullptr;
    if (m_pPlayView != nullptr) {
        m_pPlayView->unRegistPlugin();
        m_pPlayView->release();
        m_pPlayView = nullptr;
    }
    if (m_pDrawView != nullptr) {
        m_pDrawView->release();
        m_pDrawView = nullptr;
    }
    releaseBarsAndPanels();
    // The shell reads the plug-in list to hand each module back, so it is still whole here.
    unloadPlugins();
    m_vecPlugins.clear();
    m_mapWheelPanels.clear();
}

MainView* MainView::create() {
    MainView* view = new MainView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    return view;
}

bool MainView::init() {
    if (!CCLayer::init()) {
        return false;
    }
    m_pDrawView = DrawView::create();
    if (m_pDrawView == nullptr) {
        return false;
    }
    m_pDrawView->retain();
    CCDirector* director = CCDirector::sharedDirector();
    m_pDrawView->setPosition(director->getVisibleOrigin());
    m_pDrawView->setContentSize(director->getVisibleSize());
    m_pDrawView->setTableViewCellSize(CCSize(200, 50));
    addChild(m_pDrawView, 0);
    scheduleOnce(schedule_selector(MainView::delayedSetUp), kSetUpDelay);
    return true;
}

void MainView::delayedSetUp(float) {
    loadPlugins();
    if (m_pDrawView != nullptr) {
        m_pDrawView->registPlugin();
    }
    createBarsAndPanels();
    addObservers();
    if (m_pDrawView != nullptr) {
        // the drawing opened before the panels were there: its background row shows it now
        m_pDrawView->syncBackgroundName(true);
    }
    addPropertyBarTrackingArea();
    m_bSetUp = true;
    // the set-up runs in the scheduler step before a frame: the next frame drawn shows it
    m_uFramesDrawnAtSetUp = CCDisplayChanges::drawnFrames();
}

bool MainView::isSetUpDrawn() const { return m_bSetUp && CCDisplayChanges::drawnFrames() > m_uFramesDrawnAtSetUp; }

// ---- shell commands ------------------------------------------------------------------------------

int MainView::onCopy(unsigned char* buffer, int* w, int* h) {
    return m_pDrawView != nullptr ? m_pDrawView->onCopy(buffer, w, h) : -1;
}

int MainView::onPaste(const char* path) { return m_pDrawView != nullptr ? m_pDrawView->onPaste(path) : -1; }

int MainView::saveImage(unsigned char* buffer, int* w, int* h, const char** path) {
    return m_pDrawView != nullptr ? m_pDrawView->saveImage(buffer, w, h, path) : -1;
}

void MainView::newImage() {
    if (m_pPlayView != nullptr) {
        post("notificationPlayExit");
    }
    if (m_pDrawView == nullptr) {
        return;
    }
    m_pDrawView->newImage();
    if (m_pBrushesBar != nullptr) {
        m_pBrushesBar->setCurrentBrush();
    }
}

void MainView::openImage(const char* path) {
    if (m_pDrawView == nullptr) {
        return;
    }
    m_pDrawView->openImage(path);
    showOpenedDocument();
}

bool MainView::openImageInPlace(const char* path) {
    if (m_pDrawView == nullptr) {
        return false;
    }
    const bool opened = m_pDrawView->openInPlace(path);
    showOpenedDocument();
    return opened;
}

void MainView::showOpenedDocument() {
    if (m_pBrushesBar != nullptr) {
        m_pBrushesBar->setCurrentBrush();
    }
    if (m_pBackgroundPanel != nullptr) {
        m_pBackgroundPanel->setZoomRatio(-1);
    }
}

namespace {

// The copy of an imported file in the user's documents folder: "<Documents>/<seconds>.<ext>",
// the seconds since 1970 with six decimals in the C locale; "" when it could not be made or the
// file was refused (anything but a regular file up to media::kMaxImageFileBytes, the largest image
// file the library reads, or one that changed while it was copied), with the reason in why.
std::string copyIntoDocuments(const char* source, std::string* why) {
    if (source == nullptr) {
        *why = "no file was named";
        return "";
    }
    const std::string path(source);
    std::string extension;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        extension = path.substr(dot);
    }
    char seconds[64];
    cc_snprintf(seconds, sizeof(seconds), "%f", getTimeSince1970());
    const std::string copy = getDocumentPath() + "/" + seconds + extension;
    std::string error;
    if (!CopyFileExclusive(source, copy.c_str(), media::kMaxImageFileBytes, &error)) {
        *why = error;
        return "";
    }
    if (!CCFileUtils::sharedFileUtils()->isFileExist(copy)) {
        *why = "it could not be copied into the documents folder " + getDocumentPath();
        said_line::sayLine("Pelorin: could not copy %s into the documents folder\n", source);
        return "";
    }
    return copy;
}

// An import: the file is copied into the documents folder, then the copy is checked and used.
// The copy is read, not the source, so that what was checked is what is used (a file changed
// between a check and the copy cannot slip in unchecked); a copy that is refused is removed,
// which is safe because it was made afresh under a name no other file had. False, with the
// reason in why (when not null), when nothing was imported.
template <typename Use>
bool importCopy(const DrawView* view, const char* path, std::string* why, Use use) {
    std::string reason;
    if (why == nullptr) {
        why = &reason;
    }
    if (view == nullptr) {
        *why = "no drawing is open";
        return false;
    }
    const std::string copy = copyIntoDocuments(path, why);
    if (copy.empty()) {
        return false;
    }
    if (!use(copy, why)) {
        RemoveFile(copy.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool MainView::importImage(const char* path, bool atDropPoint, std::string* why) {
    return importCopy(m_pDrawView, path, why, [&](const std::string& copy, std::string* reason) {
        return m_pDrawView->importImage(copy.c_str(), false, atDropPoint, reason);
    });
}

bool MainView::importBackgroundImage(const char* path, std::string* why) {
    return importCopy(m_pDrawView, path, why, [&](const std::string& copy, std::string* reason) {
        // taken only when the canvas can show it: decoded as the canvas decodes a background,
        // within what a background needs
        media::DecodedImage image;
        if (!media::DecodeImageFile(copy, media::kBackgroundLimits, media::AlphaMode::Straight, image)) {
            *reason =
                "it is not an image Pelorin can read (it may be damaged, or of a kind Pelorin does not know), or "
                "larger than a background may be (" +
                std::to_string(media::kBackgroundLimits.maxPixels) + " pixels)";
            return false;
        }
        m_pDrawView->setBackgroundImage(copy.c_str(), false, false);
        return true;
    });
}

void MainView::clearLayer() {
    if (m_pDrawView != nullptr) m_pDrawView->clearLayer();
}

void MainView::applyTransform(bool apply) {
    if (m_pDrawView != nullptr) m_pDrawView->applyTransform(apply);
}

void MainView::cancelSelection() {
    if (m_pDrawView != nullptr) m_pDrawView->cancelSeletion();
}

bool MainView::doesNeedSave() { return m_pDrawView != nullptr && m_pDrawView->doesNeedSave(); }

bool MainView::finishWrites(int* unrecorded) {
    *unrecorded = 0;
    return m_pDrawView == nullptr || m_pDrawView->finishWrites(unrecorded);
}

void MainView::setNeedSave(bool needSave) {
    if (m_pDrawView != nullptr) m_pDrawView->setNeedSave(needSave);
}

std::string MainView::getTempFilePath() { return m_pDrawView != nullptr ? m_pDrawView->getTempFilePath() : ""; }

void MainView::setSaveFilePath(const char* path) {
    if (m_pDrawView != nullptr) m_pDrawView->setSaveFilePath(path);
}

std::string MainView::getSaveFilePath() { return m_pDrawView != nullptr ? m_pDrawView->getSaveFilePath() : ""; }

void MainView::canvasZoomLeft() {
    if (m_pDrawView != nullptr) m_pDrawView->canvasZoomLeft();
}

void MainView::canvasZoomRight() {
    if (m_pDrawView != nullptr) m_pDrawView->canvasZoomRight();
}

void MainView::canvasZoomUp() {
    if (m_pDrawView != nullptr) m_pDrawView->canvasZoomUp();
}

void MainView::canvasZoomDown() {
    if (m_pDrawView != nullptr) m_pDrawView->canvasZoomDown();
}

void MainView::layerZoomLeft() {
    if (m_pDrawView != nullptr) m_pDrawView->layerZoomLeft();
}

void MainView::layerZoomRight() {
    if (m_pDrawView != nullptr) m_pDrawView->layerZoomRight();
}

void MainView::layerZoomUp() {
    if (m_pDrawView != nullptr) m_pDrawView->layerZoomUp();
}

void MainView::layerZoomDown() {
    if (m_pDrawView != nullptr) m_pDrawView->layerZoomDown();
}

void MainView::toolBrush() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolBrush();
}

void MainView::toolEraser() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolEraser();
}

void MainView::toolText() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolText();
}

void MainView::toolImage() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolImage();
}

void MainView::toolPlay() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolPlay();
}

void MainView::toolPickColor() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolPickColor();
}

void MainView::toolCanvasZoom() {
    if (m_pToolPanel != nullptr) m_pToolPanel->toolCanvasZoom();
}

void MainView::windowDidResize(float, float, float, float) {
    addPropertyBarTrackingArea();
    placeBarsAndPanels();
    if (m_pPlayView != nullptr) {
        m_pPlayView->setPosition(CCPointZero);
        m_pPlayView->setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    }
    if (m_pDrawView != nullptr) {
        m_pDrawView->resizeWindow();
    }
}

void MainView::dealKeyDown(unsigned int modifierFlags, const char* characters) {
    if (modifierFlags == kCommandKeyMask && characters != nullptr && characters[0] == 'D') {
        cancelSelection();
    }
}

void MainView::loadPlugin(QV_PLUGIN_MODULE* module, void* window) {
    if (module == nullptr) {
        return;
    }
    m_vecPlugins.push_back(module);
    m_pPluginMainWindow = window;
}

QV_PLUGIN_MODULE* MainView::getPluginAtIndex(int index) const {
    if (index < 0 || index >= getPluginCount()) {
        return nullptr;
    }
    return m_vecPlugins[static_cast<size_t>(index)];
}

void MainView::setColor(int r, int g, int b) {
    if (m_pColorPanel != nullptr) {
        m_pColorPanel->setRGBColor(r, g, b);
    } else if (m_pDrawView != nullptr) {
        m_pDrawView->setCurrentColor(r, g, b);
    }
}

// ---- the text caret on the canvas -----------------------------------------------------------------

void MainView::addFocusOnCanvas(CCPoint point) {
    removeFocusOnCanvas();
    m_pFocusSprite = CCSprite::create("text_spacing.png");
    if (m_pFocusSprite != nullptr) {
        m_pFocusSprite->setAnchorPoint(CCPointZero);
        m_pFocusSprite->setTag(kTagCanvasFocus);
        m_pFocusSprite->setPosition(point);
        addChild(m_pFocusSprite);
        m_pFocusSprite->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    }
    if (m_pTextBar != nullptr) {
        // a touch-down on the bar's edit box starts editing
        auto* editBox = dynamic_cast<extension::CCEditBox*>(m_pTextBar->getChildByTag(201));
        if (editBox != nullptr) {
            editBox->touchDownAction(editBox, extension::CCControlEventTouchDown);
        }
    }
}

void MainView::removeFocusOnCanvas() {
    removeChildByTag(kTagCanvasFocus, true);
    m_pFocusSprite = nullptr;
}

void MainView::endTextControlsQuietTime() {
    // the controls set their values from the layer at once, their echoes kept from the layer
    if (m_pTextBar != nullptr) m_pTextBar->setCanBePostNotification();
    if (m_pTextAdvancedFeaturesPanel != nullptr) m_pTextAdvancedFeaturesPanel->setCanBePostNotification();
    if (m_pPointBezierPathPanel != nullptr) m_pPointBezierPathPanel->setCanBePostNotification();
}

// ---- modes ------------------------------------------------------------------------------------------

void MainView::changeMode(tagPelorState mode) {
    if (m_pDrawView == nullptr) {
        return;
    }
    m_pDrawView->setPelorState(mode);
    ::setPelorState(pelorStateName(mode));
}

void MainView::setStatePlugin(CCObject* name) {
    if (m_pDrawView == nullptr) {
        return;
    }
    allBarDisappear();
    auto* string = dynamic_cast<CCString*>(name);
    m_pDrawView->setCurPluginName(string != nullptr ? string->getCString() : "");
    changeMode(kPelorStatePlugin);
}

void MainView::setStateLayerPos(CCObject*) { changeMode(kPelorStateLayerPos); }

void MainView::setStateTransform(CCObject*) { changeMode(kPelorStateTransform); }

void MainView::setStateDraw(CCObject*) {
    if (m_pDrawView == nullptr) {
        return;
    }
    m_pDrawView->setPelorState(kPelorStateDraw);
    if (m_pBrushesBar != nullptr) {
        m_pBrushesBar->setCurrentBrush();
    }
    ::setPelorState(pelorStateName(kPelorStateDraw));
}

void MainView::setStateEraser(CCObject*) {
    if (m_pDrawView == nullptr) {
        return;
    }
    m_pDrawView->setPelorState(kPelorStateEraser);
    if (m_pEraserBar != nullptr) {
        m_pEraserBar->setCurrentEraser();
    }
    ::setPelorState(pelorStateName(kPelorStateEraser));
}

void MainView::brushApplied(const std::string& name) {
    if (m_pBrushesBar != nullptr && m_pBrushesBar->selectedName() == name) {
        m_pBrushesBar->setSliderValueFromRecord();
    }
    if (m_pEraserBar != nullptr) {
        const std::vector<std::string>& names = m_pEraserBar->getNames();
        const int selected = m_pEraserBar->getSelectedIndex();
        if (selected >= 0 && selected < static_cast<int>(names.size()) && names[selected] == name) {
            m_pEraserBar->setSliderValueFromRecord();
        }
    }
}

void MainView::setStateText(CCObject*) { changeMode(kPelorStateText); }

void MainView::setStateCanvasZoom(CCObject*) { changeMode(kPelorStateCanvasZoom); }

void MainView::setStateLayerZoom(CCObject*) { changeMode(kPelorStateLayerZoom); }

void MainView::setStatePickColor(CCObject*) {
    if (m_pDrawView == nullptr) {
        return;
    }
    allBarDisappear();
    changeMode(kPelorStatePickColor);
}

void MainView::setStateImage(CCObject*) { changeMode(kPelorStateImage); }

void MainView::setStatePlay(CCObject*) {
    // the replay's mode belongs to an open replay: one that could not open leaves the mode as it was
    if (m_pPlayView != nullptr) {
        changeMode(kPelorStatePlay);
    }
}

// ---- wheel, colour, history ---------------------------------------------------------------------------

void MainView::scrollWheel(CCObject* object) {
    auto* dictionary = dynamic_cast<CCDictionary*>(object);
    if (dictionary == nullptr) {
        return;
    }
    const CCPoint point(floatValue(dictionary, "MousePositionX"), floatValue(dictionary, "MousePositionY"));
    const float dx = floatValue(dictionary, "WheelDeltaX");
    const float dy = floatValue(dictionary, "WheelDeltaY");
    if (isWheelPanel("LayerPanel") && nodeContains(m_pLayerPanel, point)) {
        m_pLayerPanel->scrollWheel(dx, dy);
        return;
    }
    if (isWheelPanel("BackgroundPanel") && nodeContains(m_pBackgroundPanel, point)) {
        m_pBackgroundPanel->scrollWheel(dx, dy);
        return;
    }
    if (m_pZoomBar != nullptr) {
        m_pZoomBar->setZoomRatio(m_pZoomBar->getZoomRatio() + dy / 100);
    }
}

void MainView::colorPickerValueChanged(CCObject*) {
    if (m_pColorPanel == nullptr || m_pDrawView == nullptr) {
        return;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    m_pColorPanel->getRGBColor(&r, &g, &b);
    m_pDrawView->setCurrentColor(r, g, b);
}

void MainView::onUndo(CCObject*) {
    if (m_pDrawView != nullptr) m_pDrawView->onUndo();
}

void MainView::onRedo(CCObject*) {
    if (m_pDrawView != nullptr) m_pDrawView->onRedo();
}

void MainView::onToolBrush(CCObject*) { toolBrush(); }

// ---- replay -------------------------------------------------------------------------------------------

void MainView::openPlayPanel(CCObject*) {
    if (m_pPlayView != nullptr) {
        post("notificationPlayAgain");
        return;
    }
    if (m_pDrawView == nullptr) {
        return;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    m_pDrawView->getBoundsRect(&x, &y, &w, &h);
    // the replay copies the document through the canvas view's canvas
    std::string why;
    m_pPlayView = PlayView::create(m_pDrawView->getCanvas(), x, y, w, h, m_vecPlugins, &why);
    if (m_pPlayView == nullptr) {
        // nothing changes: the bar and the mode of the replay follow only an open replay
        const std::string text =
            "The replay needs a copy of the drawing in the temporary folder: " + said_line::windowLine(why) + ".";
        CCMessageBox("The replay cannot be opened", text.c_str());
        exitFromPlayState();
        return;
    }
    m_pPlayView->retain();
    m_pPlayView->setPosition(CCPointZero);
    m_pPlayView->setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    addChild(m_pPlayView, 2);
    post("notificationSetPlayPauseState", CCInteger::create(1));
}

void MainView::playEdit(CCObject* request) {
    if (m_pPlayView == nullptr) {
        return;
    }
    // The replay's state takes the drawing's place: unsaved changes of the drawing are asked
    // about first, the replay holding still at the event the edit goes on from.
    if (askToSaveBeforeReplayEdit()) {
        m_pPlayView->pause();
        if (auto* edit = dynamic_cast<PlayEditRequest*>(request)) {
            edit->hold();
        }
        return;
    }
    editFromReplay();
}

bool MainView::editFromReplay() {
    if (m_pPlayView == nullptr) {
        return false;
    }
    std::string path;
    ZP_RECT rect = {0, 0, 0, 0};
    // the replay view stops and unregisters its plug-ins before it closes its canvas
    const bool ready = m_pPlayView->playEdit(&path, &rect);
    if (ready && m_pDrawView != nullptr) {
        m_pDrawView->playEdit(path.c_str(), &rect);
    } else if (ready) {
        RemoveFile(path.c_str());
    }
    m_pPlayView->removeFromParentAndCleanup(true);
    m_pPlayView->release();
    m_pPlayView = nullptr;
    toolBrush();
    if (ready) {
        ::setWindowTitle("Untitled");
    }
    exitFromPlayState();
    return true;
}

void MainView::playExit(CCObject*) {
    if (m_pPlayView == nullptr) {
        return;
    }
    m_pPlayView->unRegistPlugin();
    m_pPlayView->removeFromParentAndCleanup(true);
    m_pPlayView->release();
    m_pPlayView = nullptr;
    exitFromPlayState();
}
