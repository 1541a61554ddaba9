// The engine's application object: director set-up, the workspace layer, the shell's commands.
#include "AppDelegate.h"

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCEGLView.h"
#include "DrawView.h"
#include "MainView.h"
#include "PlayBar.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// Set by the constructor and cleared by the destructor, so sharedAppDelegate() returns null before
// the first object exists and after the current one is gone.
AppDelegate* s_pAppDelegate = nullptr;

// Sends a command by name to whoever observes it. The name has to match the observer's exactly,
// and with no observer nothing happens.
void post(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

// The seconds between frames.
constexpr double kAnimationInterval = 1.0 / 30;
// The "no border" design policy: the design size fills the frame.
constexpr ResolutionPolicy kNoBorder = kResolutionNoBorder;

}  // namespace

AppDelegate::AppDelegate() : m_pMainView(nullptr) { s_pAppDelegate = this; }

AppDelegate::~AppDelegate() {
    shutdown();
    // If a second object has been constructed meanwhile, the pointer belongs to that one and
    // destroying this one must leave it alone.
    if (s_pAppDelegate == this) {
        s_pAppDelegate = nullptr;
    }
}

AppDelegate* AppDelegate::sharedAppDelegate() { return s_pAppDelegate; }

// The view is handed to the director before the projection and the sizes are set, and the scene
// runs last, when the main view exists.
bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    director->setProjection(kCCDirectorProjection2D);
    const CCSize frame = view->getFrameSize();
    director->setContentScaleFactor(1.0f);
    // The design size is the frame size itself, so the policy scales by 1: a frame of 1024 by 768
    // gives 1024 by 768 design points, one per frame pixel.
    view->setDesignResolutionSize(frame.width, frame.height, kNoBorder);
    director->setDisplayStats(false);
    // at rest nothing is drawn: a frame is drawn only when it would differ from the last one
    CCDisplayChanges::setSkipsUnchangedFrames(true);
    director->setAnimationInterval(kAnimationInterval);

    m_pMainView = MainView::create();
    // Without a main view no scene is run. The reason is kept in m_strLastError, and m_pMainView
    // stays null, so the forwarding commands below do nothing.
    if (m_pMainView == nullptr) {
        m_strLastError = DrawView::lastCreateError();
        return false;
    }
    // Removes the message of an earlier failed start.
    m_strLastError.clear();
    CCScene* scene = CCScene::create();
    scene->addChild(m_pMainView);
    director->runWithScene(scene);
    return true;
}

// Stops only the frame loop; the workspace stays in memory as it is.
void AppDelegate::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { CCDirector::sharedDirector()->startAnimation(); }

void AppDelegate::shutdown() {
    if (m_pMainView == nullptr) {
        return;
    }
    MainView* mainView = m_pMainView;
    // Cleared before the view is taken apart, so a command arriving meanwhile finds no workspace
    // instead of one half removed. It also makes a second call harmless, as when the destructor
    // runs after an explicit shutdown.
    m_pMainView = nullptr;
    mainView->removeFromParentAndCleanup(true);
    mainView->release();
}

// Undo, redo and play go out as notifications and not through m_pMainView, so they need no null
// check.
void AppDelegate::undo() { post("notificationUndo"); }

void AppDelegate::redo() { post("notificationRedo"); }

// The notifications are delivered one after the other within this call, so observers of the first
// have finished before the second goes out.
void AppDelegate::play() {
    post("notificationPlay");
    post("notificationBarPlayAppear");
    post("notificationStateLayerPlay");
}

// Without a workspace the result is -1, and the buffer and both sizes are left untouched.
int AppDelegate::copy(unsigned char* buffer, int* width, int* height) {
    return m_pMainView != nullptr ? m_pMainView->onCopy(buffer, width, height) : -1;
}

int AppDelegate::paste(const char* imagePath) { return m_pMainView != nullptr ? m_pMainView->onPaste(imagePath) : -1; }

// This command and the similar ones below pass straight to the main view, and are ignored before
// launch and after shutdown.
void AppDelegate::showToolPanel(bool show) {
    if (m_pMainView != nullptr) m_pMainView->showToolPanel(show);
}

void AppDelegate::showColorPanel(bool show) {
    if (m_pMainView != nullptr) m_pMainView->showColorPanel(show);
}

void AppDelegate::showLayerPanel(bool show) {
    if (m_pMainView != nullptr) m_pMainView->showLayerPanel(show);
}

void AppDelegate::showPropertyPanel(bool show) {
    if (m_pMainView != nullptr) m_pMainView->showPropertyPanel(show);
}

// With no workspace, each panel counts as hidden.
bool AppDelegate::isToolPanelShow() { return m_pMainView != nullptr && m_pMainView->isToolPanelShow(); }
bool AppDelegate::isColorPanelShow() { return m_pMainView != nullptr && m_pMainView->isColorPanelShow(); }
bool AppDelegate::isLayerPanelShow() { return m_pMainView != nullptr && m_pMainView->isLayerPanelShow(); }
bool AppDelegate::isPropertyPanelShow() { return m_pMainView != nullptr && m_pMainView->isPropertyPanelShow(); }

int AppDelegate::saveImage(unsigned char* buffer, int* width, int* height, const char** path) {
    return m_pMainView != nullptr ? m_pMainView->saveImage(buffer, width, height, path) : -1;
}

void AppDelegate::newImage() {
    if (m_pMainView != nullptr) m_pMainView->newImage();
}

void AppDelegate::openImage(const char* path) {
    if (m_pMainView != nullptr) m_pMainView->openImage(path);
}

// False can mean that there is no workspace as well as that the main view did not open the image;
// the caller cannot tell the two apart.
bool AppDelegate::openImageInPlace(const char* path) {
    return m_pMainView != nullptr && m_pMainView->openImageInPlace(path);
}

bool AppDelegate::importImage(const char* path, bool atDropPoint, std::string* why) {
    if (m_pMainView == nullptr) {
        // The reason is optional, so a caller that does not want it may pass null.
        if (why != nullptr) *why = "the workspace is not open";
        return false;
    }
    return m_pMainView->importImage(path, atDropPoint, why);
}

bool AppDelegate::importBackgroundImage(const char* path, std::string* why) {
    if (m_pMainView == nullptr) {
        if (why != nullptr) *why = "the workspace is not open";
        return false;
    }
    return m_pMainView->importBackgroundImage(path, why);
}

// No workspace means nothing to save, so the answer is false.
bool AppDelegate::doesNeedSave() { return m_pMainView != nullptr && m_pMainView->doesNeedSave(); }

// Here a missing workspace counts as success, unlike in the commands above, because there is
// nothing left to write. The count is set to 0 first so that the caller can read it in that case
// too; the pointer must not be null.
bool AppDelegate::finishWrites(int* unrecorded) {
    *unrecorded = 0;
    return m_pMainView == nullptr || m_pMainView->finishWrites(unrecorded);
}

void AppDelegate::setNeedSave(bool needSave) {
    if (m_pMainView != nullptr) m_pMainView->setNeedSave(needSave);
}

// An empty string stands for no workspace, here and in getSaveFilePath.
std::string AppDelegate::getTempFilePath() { return m_pMainView != nullptr ? m_pMainView->getTempFilePath() : ""; }

void AppDelegate::setSaveFilePath(const char* path) {
    if (m_pMainView != nullptr) m_pMainView->setSaveFilePath(path);
}

std::string AppDelegate::getSaveFilePath() { return m_pMainView != nullptr ? m_pMainView->getSaveFilePath() : ""; }

void AppDelegate::canvasZoomLeft() {
    if (m_pMainView != nullptr) m_pMainView->canvasZoomLeft();
}

void AppDelegate::canvasZoomRight() {
    if (m_pMainView != nullptr) m_pMainView->canvasZoomRight();
}

void AppDelegate::canvasZoomUp() {
    if (m_pMainView != nullptr) m_pMainView->canvasZoomUp();
}

void AppDelegate::canvasZoomDown() {
    if (m_pMainView != nullptr) m_pMainView->canvasZoomDown();
}

void AppDelegate::layerZoomLeft() {
    if (m_pMainView != nullptr) m_pMainView->layerZoomLeft();
}

void AppDelegate::layerZoomRight() {
    if (m_pMainView != nullptr) m_pMainView->layerZoomRight();
}

void AppDelegate::layerZoomUp() {
    if (m_pMainView != nullptr) m_pMainView->layerZoomUp();
}

void AppDelegate::layerZoomDown() {
    if (m_pMainView != nullptr) m_pMainView->layerZoomDown();
}

void AppDelegate::toolBrush() {
    if (m_pMainView != nullptr) m_pMainView->toolBrush();
}

void AppDelegate::toolEraser() {
    if (m_pMainView != nullptr) m_pMainView->toolEraser();
}

void AppDelegate::toolText() {
    if (m_pMainView != nullptr) m_pMainView->toolText();
}

void AppDelegate::toolImage() {
    if (m_pMainView != nullptr) m_pMainView->toolImage();
}

void AppDelegate::toolPlay() {
    if (m_pMainView != nullptr) m_pMainView->toolPlay();
}

void AppDelegate::toolPickColor() {
    if (m_pMainView != nullptr) m_pMainView->toolPickColor();
}

void AppDelegate::toolCanvasZoom() {
    if (m_pMainView != nullptr) m_pMainView->toolCanvasZoom();
}

void AppDelegate::clearLayer() {
    if (m_pMainView != nullptr) m_pMainView->clearLayer();
}

void AppDelegate::applyTransform(bool apply) {
    if (m_pMainView != nullptr) m_pMainView->applyTransform(apply);
}

void AppDelegate::editFromReplay() {
    // The play bar is told only when the main view reports that editing has begun; a refused
    // request or a missing workspace sends nothing.
    if (m_pMainView != nullptr && m_pMainView->editFromReplay()) PlayBar::tellEdited();
}

// Only the main view learns of the new size; the design resolution set at launch is not changed
// here.
void AppDelegate::windowDidResize(float x, float y, float width, float height) {
    if (m_pMainView != nullptr) m_pMainView->windowDidResize(x, y, width, height);
}

void AppDelegate::dealKeyDown(unsigned int modifierFlags, const char* characters) {
    if (m_pMainView != nullptr) m_pMainView->dealKeyDown(modifierFlags, characters);
}

void AppDelegate::cancelSelection() {
    if (m_pMainView != nullptr) m_pMainView->cancelSelection();
}

void AppDelegate::loadPlugin(QV_PLUGIN_MODULE* module, void* parentWindow) {
    if (m_pMainView != nullptr) m_pMainView->loadPlugin(module, parentWindow);
}

// Null when there is no workspace; otherwise the index goes to the main view unchecked.
QV_PLUGIN_MODULE* AppDelegate::getPluginAtIndex(int index) {
    return m_pMainView != nullptr ? m_pMainView->getPluginAtIndex(index) : nullptr;
}
