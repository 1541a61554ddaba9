// The canvas view's life cycle, its working document, the per-frame display, zoom with its
// delayed refresh and the conversions between view and canvas coordinates.
//
// The library works on the fixed working file in the caches folder. Opening another document
// copies it over the working file; a new document replaces the working file with an empty one. A
// drawing whose working file can no longer be written, saved where the caches folder takes no
// copy of it, is painted in the saved file itself (openInPlace) until another document opens.
// The incoming document is copied beside the working file while the current one is still open,
// and the previous working file is kept aside until the new canvas is open, so that a document
// that cannot be copied (a full disk) or opened leaves the current one open as it was. A drawing
// larger than the process may write to a file (its file-size limit) has no working copy on any
// route: it is opened where it is, as a drawing that can no longer be written, as the last
// run's working file beyond the limit is.
#include "DrawView.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CCDirector.h"
#include "MainView.h"
#include "CanvasFrame.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "ShellBridge.h"
#include "WorkingFiles.h"
#include "WriteLimit.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// What the library's word of damage is posted as (DrawView::documentDamaged observes it).
constexpr const char* kDocumentDamaged = "notificationDocumentDamaged";
// What the library's word that the document can no longer be written is posted as
// (DrawView::documentUnwritable observes it).
constexpr const char* kDocumentUnwritable = "notificationDocumentUnwritable";
// The view rectangle of a new document, in canvas units.
constexpr int kViewOrigin = -1024;
// Seconds between the last zoom or resize step and the refresh of all layers.
constexpr float kDelayedRefresh = 0.5f;

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

bool fileExists(const std::string& path) { return CCFileUtils::sharedFileUtils()->isFileExist(path); }

// The working file's neighbours while a document changes.
std::string asidePath(const std::string& working) { return working + ".previous"; }
std::string incomingPath(const std::string& working) { return working + ".incoming"; }

std::string& createError() {
    static std::string error;
    return error;
}

// Removes a document file, with the journal a crash may have left beside it.
void removeDocument(const std::string& path) { RemoveDocumentFile(path); }

// Renames a document file, with its journal.
bool renameFile(const std::string& from, const std::string& to, std::string* error) {
    if (RenameDocumentFile(from, to)) return true;
    if (error != nullptr) {
        *error = "cannot rename " + from + ": " + std::strerror(errno);
    }
    return false;
}

}  // namespace

DrawView::DrawView()
    : m_hCanvas(nullptr),
      m_bMovingLayer(false),
      m_pointTouchBegan(CCPointZero),
      m_bAutoSelectLayer(false),
      m_nSelectedControlPoint(-1),
      m_bShowTransformController(false),
      m_fPreviewAngle(0),
      m_bTransformPreview(false),
      m_bTransformChanged(false),
      m_pBrush(nullptr),
      m_fPressure(0.5f),
      m_dLastStrokeTime(0),
      m_pointCurrent(CCPointZero),
      m_pointLast(CCPointZero),
      m_rectView(CCRectZero),
      m_sizeTableCell(CCSizeZero),
      m_nLayerCount(0),
      m_nActiveLayerOrder(0),
      m_nActiveLayerID(-1),
      m_nColor(0),
      m_bNeedSave(false),
      m_nViewWidth100(kDisplaySize),
      m_nViewHeight100(kDisplaySize),
      m_strTempFilePath(working_files::workingFile()),
      m_strSourceFilePath(working_files::recoveryFile()),
      m_eState(kPelorStateDraw),
      m_nCurrentFilterIndex(0),
      m_bStrokeOpen(false),
      m_bPanning(false),
      m_bPlayEditPending(false) {}

DrawView::~DrawView() {
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kDocumentDamaged);
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kDocumentUnwritable);
    unscheduleAllSelectors();
    releaseData();
}

DrawView* DrawView::create() {
    DrawView* view = new DrawView();
    if (!view->init()) {
        CCLog("DrawView: %s", view->lastError().c_str());
        said_line::sayLine("Pelorin: the canvas cannot open: %s\n", view->lastError().c_str());
        createError() = view->lastError();
        delete view;
        return nullptr;
    }
    createError().clear();
    view->autorelease();
    return view;
}

const std::string& DrawView::lastCreateError() { return createError(); }

bool DrawView::init() {
    if (!CCLayer::init()) {
        return false;
    }
    setTouchEnabled(true);
    // The view hears of damage of its documents for as long as it lives, not only once the
    // workspace around it observes: a drawing opened at start-up is told as any other.
    CCNotificationCenter::sharedNotificationCenter()->addObserver(this, notificationSelector(DrawView::documentDamaged),
                                                                  kDocumentDamaged, nullptr);
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, notificationSelector(DrawView::documentUnwritable), kDocumentUnwritable, nullptr);
    // At start-up the shell has copied a working file a previous run left into the recovery copy;
    // when that copy failed the working file is opened as it is rather than discarded.
    const bool keepWorkingFile = fileExists(m_strTempFilePath) && !fileExists(m_strSourceFilePath);
    if (keepWorkingFile) {
        said_line::sayLine("Pelorin: no recovery copy of %s: it is opened as it is\n", m_strTempFilePath.c_str());
        // the last run's drawing, never saved from here: it counts as changed until it is
        m_bNeedSave = true;
        if (!openWorkingFile()) {
            return false;
        }
        // a canvas opened on a stored drawing shows only its background until its layers are
        // read: no open, zoom or resize will start that here
        ZPD_StartRefreshing(m_hCanvas);
        return true;
    }
    return initData(nullptr);
}

// ---- the working document ---------------------------------------------------------------------------

bool DrawView::initData(const char* source) {
    m_bNeedSave = false;
    m_strSaveFilePath.clear();
    m_strLastError.clear();
    std::printf("%s\n", m_strSourceFilePath.c_str());
    std::fflush(stdout);

    // The incoming document waits beside the working file, copied there by stageIncoming; the
    // working file itself is set aside until the new canvas is open.
    const std::string incoming = incomingPath(m_strTempFilePath);
    const std::string aside = asidePath(m_strTempFilePath);
    removeDocument(aside);
    const bool hadWorkingFile = fileExists(m_strTempFilePath);
    if (hadWorkingFile && !renameFile(m_strTempFilePath, aside, &m_strLastError)) {
        RemoveFile(incoming.c_str());
        return false;
    }
    if (source != nullptr && !renameFile(incoming, m_strTempFilePath, &m_strLastError)) {
        RemoveFile(incoming.c_str());
        if (hadWorkingFile) renameFile(aside, m_strTempFilePath, nullptr);
        return false;
    }
    if (!openWorkingFile()) {
        // back to the document that was there
        removeDocument(m_strTempFilePath);
        if (hadWorkingFile) renameFile(aside, m_strTempFilePath, nullptr);
        return false;
    }
    removeDocument(aside);
    if (source != nullptr && m_strSourceFilePath == source) {
        RemoveFile(source);
        // a drawing recovered from its copy has never been saved: it counts as changed until it is
        m_bNeedSave = true;
    }
    return true;
}

bool DrawView::openWorkingFile() { return openDocumentFile(m_strTempFilePath); }

bool DrawView::openDocumentFile(const std::string& path) {
    const std::string package = getPathForResource("brush", "dat");
    if (ZPD_Init(package.c_str()) == nullptr) {
        m_strLastError =
            "the brush package " + (package.empty() ? std::string("brush.dat") : package) + " cannot be opened";
        return false;
    }
    // read before the library opens it: the library tells at once of a file beyond the limit
    m_strBeyondWriteLimit = FileBeyondWriteLimit(path);
    m_strOpening = path;
    m_nStoreFailure = ZPD_STORE_WRITE_FAILED;
    m_hCanvas = ZPD_OpenDatabaseAndTable2(path.c_str(), &DrawView::NotifyRefreshCallback, kViewOrigin, kViewOrigin,
                                          kDisplaySize, kDisplaySize, kDisplaySize, kDisplaySize);
    if (m_hCanvas == nullptr) {
        char reason[512] = {0};
        ZPD_GetOpenError(reason, sizeof(reason));
        m_strLastError =
            reason[0] != '\0' ? reason : "the document cannot be opened (it is damaged or not a Pelorin document)";
        ZPD_Exit();
        return false;
    }
    m_bDamageTold = false;
    handOverContext();
    m_pBrush = ZPD_CreateBrushFromPackage(m_hCanvas, kDefaultBrush);
    m_strBrushEntry = kDefaultBrush;
    m_strPendingBrush.clear();
    if (m_pBrush == nullptr) {
        m_strLastError = std::string("the brush package has no brush ") + kDefaultBrush;
        ZPD_CloseDatabase(m_hCanvas);
        m_hCanvas = nullptr;
        ZPD_Exit();
        return false;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    ZPD_GetPos(m_hCanvas, &x, &y, &w, &h);
    m_nViewWidth100 = w;
    m_nViewHeight100 = h;
    m_rectView = CCRect(x, y, w, h);
    m_strBackground = "null";
    Transform_EnableShowController(false);
    m_strPluginName.clear();
    m_strRunningPluginName.clear();
    refreshLayerCache();
    registPlugin();
    // the drawing as opened is the one saved
    m_nSavedChangeCount = ZPD_GetChangeCount(m_hCanvas);
    m_strDocumentPath = path;
    return true;
}

bool DrawView::doesNeedSave() const {
    if (isPaintedInPlace()) {
        return false;  // the file saved to takes every change as it is made
    }
    return m_bNeedSave || (m_hCanvas != nullptr && ZPD_GetChangeCount(m_hCanvas) != m_nSavedChangeCount);
}

bool DrawView::finishWrites(int* unrecorded) {
    *unrecorded = 0;
    if (m_hCanvas == nullptr) {
        return true;
    }
    ZPD_WaitForWrites(m_hCanvas);
    *unrecorded = ZPD_GetUnrecordedEdits(m_hCanvas);
    return *unrecorded == 0;
}

void DrawView::setNeedSave(bool needSave) {
    m_bNeedSave = needSave;
    if (!needSave && m_hCanvas != nullptr) {
        m_nSavedChangeCount = ZPD_GetChangeCount(m_hCanvas);
    }
}

void DrawView::handOverContext() {
    void* objects[2] = {nullptr, nullptr};
    objects[0] = GetCGLContextObject(&objects[1]);
    ZPD_Set_CGLContextObject(m_hCanvas, objects);
}

void DrawView::releaseData() {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (m_bStrokeOpen) {
        ZPD_EndOneStroke(m_hCanvas);
        m_bStrokeOpen = false;
    }
    if (m_pBrush != nullptr) {
        ZPD_DestroyBursh(m_hCanvas, m_pBrush);
        m_pBrush = nullptr;
    }
    unRegistPlugin();
    ZPD_CloseDatabase(m_hCanvas);
    m_hCanvas = nullptr;
    ZPD_Exit();
}

bool DrawView::stageIncoming(const char* source) {
    const std::string incoming = incomingPath(m_strTempFilePath);
    RemoveFile(incoming.c_str());
    if (!CopyDocumentFile(source, incoming, &m_strLastError)) {
        RemoveFile(incoming.c_str());
        return false;
    }
    return true;
}

bool DrawView::reopen(const char* source) {
    const bool unsaved = doesNeedSave();
    // A document that can no longer be written stays so when it has to be opened again.
    const bool unwritable = m_hCanvas != nullptr && ZPD_GetStoreState(m_hCanvas) == ZPD_STORE_WRITE_FAILED;
    const std::string previous = m_hCanvas != nullptr ? m_strDocumentPath : m_strTempFilePath;
    const std::string savePath = m_strSaveFilePath;
    m_strLastError.clear();
    // The incoming document is copied before the open one closes: a copy that fails (the
    // caches folder full, say) leaves the open document open and shown, as it was. Its layers
    // stop refreshing first, as they would when it closes (afterReopen refreshes what is open).
    if (source != nullptr && m_hCanvas != nullptr) {
        ZPD_CancelRefreshing(m_hCanvas);
    }
    if (source != nullptr && !stageIncoming(source)) {
        const std::string beyond = FileBeyondWriteLimit(source);
        if (!beyond.empty()) {
            // No copy of it can be written: it is opened where it is and never written, as the
            // last run's working file beyond the limit is. It has no save path, as after a copy.
            said_line::sayLine("Pelorin: %s is opened as it is, without a working copy: %s\n", source, beyond.c_str());
            if (!openWhereItIs(source, true)) {
                m_strLastError = "no working copy of it can be written, since " + beyond +
                                 ", and it cannot be opened where it is: " + m_strLastError;
                return false;
            }
            m_strSaveFilePath.clear();
            return true;
        }
        said_line::sayLine("Pelorin: %s stays open: %s\n", m_strTempFilePath.c_str(), m_strLastError.c_str());
        return false;
    }
    releaseData();
    if (initData(source)) {
        return true;
    }
    const std::string reason = m_strLastError;
    // initData put the previous working file back: the previous document opens again, with its
    // unsaved changes and its save path
    reopenPrevious(previous, unwritable);
    setNeedSave(unsaved);
    m_strSaveFilePath = savePath;
    m_strLastError = reason;
    return false;
}

void DrawView::reopenPrevious(const std::string& previous, bool unwritable) {
    if (!openDocumentFile(previous)) {
        said_line::sayLine("Pelorin: the previous document cannot be opened again: %s\n", m_strLastError.c_str());
    } else if (unwritable) {
        // its store, opened anew, would take a stroke that its disk, full still, may not
        ZPD_RefuseWrites(m_hCanvas);
    }
}

bool DrawView::openInPlace(const char* path) {
    cancelPendingPlayEdit();
    const bool opened = openWhereItIs(path, false);
    afterReopen();
    return opened;
}

bool DrawView::openWhereItIs(const char* path, bool refuseWrites) {
    const bool unwritable = m_hCanvas != nullptr && ZPD_GetStoreState(m_hCanvas) == ZPD_STORE_WRITE_FAILED;
    const std::string previous = m_hCanvas != nullptr ? m_strDocumentPath : m_strTempFilePath;
    const std::string savePath = m_strSaveFilePath;
    m_strLastError.clear();
    if (m_hCanvas != nullptr) {
        ZPD_CancelRefreshing(m_hCanvas);
    }
    releaseData();
    const bool opened = path != nullptr && openDocumentFile(path);
    if (opened) {
        m_bNeedSave = false;
        if ((unwritable || refuseWrites) && previous == m_strTempFilePath) {
            // the working file its disk took no more of goes, the drawing it held being in path;
            // or its drawing is replaced by the one opened, as by any opening
            removeDocument(m_strTempFilePath);
        }
        if (refuseWrites && ZPD_GetStoreState(m_hCanvas) != ZPD_STORE_WRITE_FAILED) {
            // the library measures the file again as it opens it and found it within the limit
            // (it changed since): its writes are refused all the same, and the painter hears of
            // it as of one the library refused
            ZPD_RefuseWrites(m_hCanvas);
            tellWorkingFileUnwritable();
        }
    } else {
        const std::string reason = path != nullptr ? m_strLastError : std::string("no file was named");
        reopenPrevious(previous, unwritable);
        m_strSaveFilePath = savePath;
        m_strLastError = reason;
    }
    return opened;
}

void DrawView::afterReopen() {
    if (m_hCanvas == nullptr) {
        return;
    }
    ZPD_StartRefreshing(m_hCanvas);
    if (MainView* main = mainView()) {
        main->toolBrush();
    }
    syncBackgroundName(true);
    refreshTextControls();
    post("notificationSetZoomBar");
}

bool DrawView::openImage(const char* path) {
    cancelPendingPlayEdit();
    const bool opened = reopen(path);
    afterReopen();
    return opened;
}

void DrawView::newImage() {
    cancelPendingPlayEdit();
    reopen(nullptr);
    afterReopen();
}

void DrawView::cancelPendingPlayEdit() {
    if (m_bPlayEditPending) {
        m_bPlayEditPending = false;
        unschedule(schedule_selector(DrawView::dealPlayEdit));
        // the replay's scratch document will not be opened: the source goes back to what it was
        m_strSourceFilePath = m_strSourceBeforeEdit;
    }
}

ZP_RECT DrawView::readViewRect() {
    ZP_RECT view = {0, 0, 0, 0};
    ZPD_GetPos(m_hCanvas, &view.x, &view.y, &view.width, &view.height);
    m_rectView = CCRect(view.x, view.y, view.width, view.height);
    return view;
}

void DrawView::getPos(int* x, int* y, int* w, int* h) {
    if (m_hCanvas == nullptr) {
        *x = *y = *w = *h = 0;
        return;
    }
    ZPD_GetPos(m_hCanvas, x, y, w, h);
}

MainView* DrawView::mainView() { return dynamic_cast<MainView*>(getParent()); }

void DrawView::refreshLayerCache() {
    if (m_hCanvas == nullptr) {
        m_nLayerCount = 0;
        m_nActiveLayerID = -1;
        m_nActiveLayerOrder = 0;
        return;
    }
    m_nActiveLayerID = ZPD_Layer_GetActive(m_hCanvas);
    m_nActiveLayerOrder = ZPD_Layer_GetOrder(m_hCanvas, m_nActiveLayerID);
    m_nLayerCount = ZPD_Layer_GetCount(m_hCanvas);
}

void DrawView::syncBackgroundName(bool force) {
    if (m_hCanvas == nullptr) {
        return;
    }
    char name[ZPD_BACKGROUND_NAME_MAX] = {0};
    ZPD_GetBackground(m_hCanvas, name);
    if (force || m_strBackground != name) {
        m_strBackground = name;
        post("notificationSetBackgroundCell", CCString::create(m_strBackground));
    }
}

void DrawView::showMessage(const char* message, const char* title) { CCMessageBox(message, title); }

// ---- display ---------------------------------------------------------------------------------------------

int DrawView::NotifyRefreshCallback(int code, int value) {
    // Layer threads report progress with other codes; those return at once and touch nothing.
    if (code == ZPD_NOTIFY_REFRESHED) {
        post("notificationTableViewReload");
    } else if (code == ZPD_NOTIFY_DAMAGE_FOUND) {
        post(kDocumentDamaged, CCInteger::create(value));
    } else if (code == ZPD_NOTIFY_STORE_FAILED) {
        // told once per document, on the thread that called the library: the library refuses
        // every edit from now on, and the user hears why at once
        post(kDocumentUnwritable, CCInteger::create(value));
    }
    return 0;
}

void DrawView::documentUnwritable(CCObject* why) {
    if (auto* value = dynamic_cast<CCInteger*>(why)) m_nStoreFailure = value->getValue();
    tellWorkingFileUnwritable();
}

void DrawView::tellWorkingFileUnwritable() {
    std::string reason;
    if (!m_strBeyondWriteLimit.empty()) {
        // opened beyond the limit: nothing was ever written to it, and Save As can write no copy
        // of that size either
        reason = "The file the drawing is recorded in, " + said_line::windowLine(m_strOpening) +
                 ", can no longer be written: " + m_strBeyondWriteLimit +
                 ". The drawing is opened as it is and the file left as it was; nothing can be recorded in it."
                 "\nTo paint on it, start Pelorin again with a larger file-size limit, or none.";
    } else if (m_nStoreFailure == ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM) {
        // a program that took no lock wrote into it: what it holds is no longer this drawing's alone
        reason =
            "Another program wrote into the file the drawing is recorded in while it was open, so nothing more is "
            "recorded in it.\nSave the drawing in another place with Save As to go on painting, and look it over "
            "there: the other program may have changed what it holds.";
    } else {
        const std::string limit = WriteLimitPhrase();
        reason =
            "The file the drawing is recorded in can no longer be written (the disk may be full, the file " +
            (limit.empty() ? std::string("larger than Pelorin may write") : "may have reached Pelorin's " + limit) +
            ", or it may be damaged or taken away).\nNothing more is recorded in it: save the drawing in "
            "another place with Save As to go on painting.";
    }
    documentCannotBeSaved(reason.c_str());
}

void DrawView::onEnter() {
    CCLayer::onEnter();
    m_displaySource.attach();
}

void DrawView::onExit() {
    m_displaySource.detach();
    CCLayer::onExit();
}

void DrawView::draw() {
    CCNode::draw();
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    setContentSize(visible);
    const CCSize content = getContentSize();
    if (m_hCanvas == nullptr) {
        return;
    }
    canvas_frame::PrepareCanvasFrame(m_hCanvas, W, H);
    handOverContext();
    const float display = kDisplaySize;
    if (m_bShowTransformController) {
        // the whole display texture 1:1, centred, so that parts of a layer moved out of the
        // window stay visible under the handles
        const float left = (W - display) / 2;
        const float bottom = (H - display) / 2;
        ZPD_CanvasDisplay2(m_hCanvas, qvpoint{0, 0}, qvpoint{display, display}, qvpoint{left, bottom},
                           qvpoint{left + display, bottom + display});
    } else {
        const float texX = (display - W) / 2;
        const float texY = (display - H) / 2;
        ZPD_CanvasDisplay2(m_hCanvas, qvpoint{texX, texY}, qvpoint{texX + W, texY + H}, qvpoint{0, H - content.height},
                           qvpoint{content.width, H});
    }
}

void DrawView::zoom(CCObject* percent) {
    auto* value = dynamic_cast<CCInteger*>(percent);
    if (value == nullptr || m_hCanvas == nullptr || value->getValue() <= 0) {
        return;
    }
    const float r = static_cast<float>(value->getValue() / 100.0);
    ZP_RECT shown = {0, 0, 0, 0};
    ZPD_GetPos(m_hCanvas, &shown.x, &shown.y, &shown.width, &shown.height);
    const ViewZoom::Step step = m_viewZoom.zoom(shown, m_nViewWidth100, m_nViewHeight100, r);
    const ZP_RECT& view = step.view;
    m_rectView = CCRect(view.x, view.y, step.width, step.height);
    // A zoom that leaves the view where it is (the zoom bar's reset after an open) moves nothing:
    // a move would cancel the refresh that is under way and show the last composite, which a
    // document just opened does not have, until the delayed refresh.
    if (view.x == shown.x && view.y == shown.y && view.width == shown.width && view.height == shown.height) {
        return;
    }
    ZPD_MoivingToPos(m_hCanvas, view);
    scheduleDelayedRefresh();
    if (m_bShowTransformController) {
        Transform_ShowController(true);
    }
}

void DrawView::scheduleDelayedRefresh() {
    unschedule(schedule_selector(DrawView::startRefreshing));
    scheduleOnce(schedule_selector(DrawView::startRefreshing), kDelayedRefresh);
}

void DrawView::startRefreshing(float) {
    if (m_hCanvas != nullptr) {
        ZPD_StartRefreshing(m_hCanvas);
    }
}

void DrawView::resizeWindow() {
    scheduleDelayedRefresh();
    if (m_bShowTransformController) {
        Transform_ShowController(true);
    }
}

// ---- coordinates -----------------------------------------------------------------------------------------

CCPoint DrawView::ConvertPel2dToCanvas(CCPoint p) {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    getPos(&x, &y, &w, &h);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    return CCPoint((p.x - W / 2) * w / kDisplaySize + x + w / 2.0f,
                   ((H - p.y) - H / 2) * h / kDisplaySize + y + h / 2.0f);
}

CCPoint DrawView::ConvertCanvasToPel2d(CCPoint p) {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    getPos(&x, &y, &w, &h);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    const int cx = static_cast<int>(x + w / 2.0f);
    const int cy = static_cast<int>(y + h / 2.0f);
    const float w1 = m_rectView.size.width > 0 ? m_rectView.size.width : static_cast<float>(w);
    const float h1 = m_rectView.size.height > 0 ? m_rectView.size.height : static_cast<float>(h);
    return CCPoint(W / 2 + (p.x - cx) * kDisplaySize / w1, H - (H / 2 + (p.y - cy) * kDisplaySize / h1));
}
