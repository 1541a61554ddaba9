// The replay view: the temporary copy and scratch document, the playback canvas and its steps,
// speed, pause, again, editing from the current event, the plug-ins on the playback canvas and
// the per-frame display.
#include "PlayView.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CCDirector.h"
#include "CanvasFrame.h"
#include "PlatformHelpers.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// The view rectangle a playback canvas opens with: the display window centred on the origin.
constexpr int kViewOrigin = -PlayView::kDisplaySize / 2;
// The GL matrix stacks.
// Names tried for a new temporary document before giving up, one microsecond apart.
constexpr int kNameAttempts = 100;
constexpr double kNameStep = 1e-6;
// What SQLite may keep beside a document.
const char* const kDocumentCompanions[] = {"", "-journal", "-wal", "-shm"};

const char* const kPlayAgain = "notificationPlayAgain";
const char* const kPlayOrPause = "notificationPlayOrPause";
const char* const kPlaySpeedValue = "notificationPlaySpeedValue";

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// The playback canvas reports nothing the view needs.
int refreshNothing(int, int) { return 0; }

// A new empty file "<private temporary folder>/<seconds since 1970>.qvdb", created exclusively:
// never a file that exists, never through a link. "" when none can be made.
std::string newTemporaryDocument() {
    const std::string folder = getTempPath();
    if (folder.empty()) {
        return "";
    }
    double seconds = getTimeSince1970();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, seconds += kNameStep) {
        char name[64];
        cc_snprintf(name, sizeof(name), "/%f.qvdb", seconds);
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            std::fprintf(stderr, "Pelorin: the replay cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            return "";
        }
    }
    std::fprintf(stderr, "Pelorin: the replay finds no free name in %s\n", folder.c_str());
    return "";
}

void removeDocument(std::string* path) {
    if (path->empty()) {
        return;
    }
    for (const char* companion : kDocumentCompanions) {
        RemoveFile((*path + companion).c_str());
    }
    path->clear();
}

const char* moduleName(QV_PLUGIN_MODULE* module) {
    return module != nullptr && module->getName != nullptr ? module->getName() : nullptr;
}

}  // namespace

PlayView::PlayView(int x, int y, int w, int h, const std::vector<QV_PLUGIN_MODULE*>& plugins)
    : m_hPlayback(nullptr),
      m_nCurrentEvent(0),
      m_nLastEvent(0),
      m_nSpeed(kMaxSpeed),
      m_bPaused(false),
      m_fStep(kStepAtSpeed1 / kMaxSpeed),
      m_fProgress(0),
      m_nX(x),
      m_nY(y),
      m_nWidth(w),
      m_nHeight(h),
      m_vecPlugins(plugins),
      m_bPluginsRegistered(false),
      m_bObserving(false) {}

PlayView::~PlayView() {
    removeObservers();
    unscheduleAllSelectors();
    closePlayback();
    removeScratch();
    removeCopy();
    removeAllChildren();
}

PlayView* PlayView::create(CanvasHandle document, int x, int y, int w, int h,
                           const std::vector<QV_PLUGIN_MODULE*>& plugins) {
    if (document == nullptr) {
        std::fprintf(stderr, "Pelorin: no document to replay\n");
        return nullptr;
    }
    PlayView* view = new PlayView(x, y, w, h, plugins);
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->setPosition(CCPointZero);
    view->setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    view->setTouchMode(kCCTouchesOneByOne);
    view->setTouchPriority(kTouchPriority);
    view->setTouchEnabled(true);
    if (!view->copyDocument(document) || !view->openImageFromFile()) {
        // the destructor deletes what was made
        delete view;
        return nullptr;
    }
    view->addObservers();
    view->autorelease();
    post("notificationSetPlayPauseState", CCInteger::create(1));
    return view;
}

void PlayView::addObservers() {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(this, notificationSelector(PlayView::playAgain), kPlayAgain, nullptr);
    centre->addObserver(this, notificationSelector(PlayView::playOrPause), kPlayOrPause, nullptr);
    centre->addObserver(this, notificationSelector(PlayView::setSpeed), kPlaySpeedValue, nullptr);
    m_bObserving = true;
}

void PlayView::removeObservers() {
    if (!m_bObserving) {
        return;
    }
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->removeObserver(this, kPlayAgain);
    centre->removeObserver(this, kPlayOrPause);
    centre->removeObserver(this, kPlaySpeedValue);
    m_bObserving = false;
}

// ---- files and the playback canvas -----------------------------------------------------------

bool PlayView::copyDocument(CanvasHandle document) {
    m_strCopyPath = newTemporaryDocument();
    if (m_strCopyPath.empty()) {
        return false;
    }
    // The library writes what is pending first, then copies one consistent state over the
    // (empty) file reserved above.
    const int copied = ZPD_SaveCopyTo(document, m_strCopyPath.c_str());
    if (copied != ZPD_COPY_OK) {
        std::fprintf(stderr, "Pelorin: the document cannot be copied for the replay (%d)\n", copied);
        removeCopy();
        return false;
    }
    return true;
}

bool PlayView::openImageFromFile() {
    m_strScratchPath = newTemporaryDocument();
    if (m_strScratchPath.empty()) {
        return false;
    }
    closePlayback();
    m_hPlayback = ZPD_PB_OpenDatabaseAndTable2(m_strScratchPath.c_str(), m_strCopyPath.c_str(), &refreshNothing,
                                               ZP_RECT{kViewOrigin, kViewOrigin, kDisplaySize, kDisplaySize});
    if (m_hPlayback == nullptr) {
        std::fprintf(stderr, "Pelorin: the replay cannot open its playback canvas\n");
        removeScratch();
        return false;
    }
    m_nLastEvent = ZPD_PB_GetMaxEventIndex(m_hPlayback);

    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    ZP_RECT view;
    if (fitView(visible.width, visible.height, m_nX, m_nY, m_nWidth, m_nHeight, &view)) {
        ZPD_MoivingToPos(m_hPlayback, view);
    }
    // A canvas shows its layers once a first refresh has run, also when the view stays.
    ZPD_StartRefreshing(m_hPlayback);
    m_bPaused = false;
    m_fProgress = 0;
    m_nCurrentEvent = 0;
    unschedule(schedule_selector(PlayView::play));
    schedule(schedule_selector(PlayView::play), m_fStep);
    unschedule(schedule_selector(PlayView::registPlugin));
    scheduleOnce(schedule_selector(PlayView::registPlugin), kPluginDelay);
    return true;
}

void PlayView::closePlayback() {
    unschedule(schedule_selector(PlayView::registPlugin));
    unRegistPlugin();
    if (m_hPlayback != nullptr) {
        ZPD_PB_Close_Database(m_hPlayback);
        m_hPlayback = nullptr;
    }
}

void PlayView::removeScratch() { removeDocument(&m_strScratchPath); }

void PlayView::removeCopy() { removeDocument(&m_strCopyPath); }

bool PlayView::fitView(float W, float H, int x, int y, int w, int h, ZP_RECT* view) {
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) {
        return false;
    }
    const double painting = static_cast<double>(h) / w;
    const double window = static_cast<double>(H) / W;
    float m = 0;
    if (painting >= window && h > H) {
        m = ceilf(h * 2048.0f / H);
    } else if (painting < window && w > W) {
        m = ceilf(w * 2048.0f / W);
    } else {
        return false;
    }
    view->x = static_cast<int>(x + w * 0.5 - m * 0.5);
    view->y = static_cast<int>(y + h * 0.5 - m * 0.5);
    view->width = static_cast<int>(m);
    view->height = static_cast<int>(m);
    return true;
}

float PlayView::progressOf(int current, int last) {
    if (last <= 0 || current <= 0) {
        return 0;
    }
    return current >= last ? 1.0f : static_cast<float>(current) / static_cast<float>(last);
}

// ---- steps, speed, pause, again -----------------------------------------------------------

void PlayView::play(float) {
    if (m_bPaused || m_fProgress == 1.0f || m_hPlayback == nullptr) {
        return;
    }
    const int index = ZPD_PB_PlayBackNextEvent(m_hPlayback, true);
    if (index >= 0) {
        m_nCurrentEvent = index;
    }
    m_fProgress = progressOf(m_nCurrentEvent, m_nLastEvent);
    post("notificationPlayProgressValue", CCInteger::create(static_cast<int>(m_fProgress * 100)));
}

void PlayView::setSpeed(CCObject* speed) {
    auto* value = dynamic_cast<CCInteger*>(speed);
    if (value == nullptr) {
        return;
    }
    int s = value->getValue();
    s = s < kMinSpeed ? kMinSpeed : (s > kMaxSpeed ? kMaxSpeed : s);
    m_nSpeed = s;
    m_fStep = static_cast<float>(kStepAtSpeed1 / static_cast<double>(s));
    unschedule(schedule_selector(PlayView::play));
    schedule(schedule_selector(PlayView::play), m_fStep);
}

void PlayView::playAgain(CCObject*) {
    post("notificationSetPlayPauseState", CCInteger::create(1));
    unschedule(schedule_selector(PlayView::play));
    closePlayback();
    removeScratch();
    if (!openImageFromFile()) {
        std::fprintf(stderr, "Pelorin: the replay cannot start again\n");
    }
}

void PlayView::playOrPause(CCObject*) { m_bPaused = !m_bPaused; }

// ---- editing from here, plug-ins ------------------------------------------------------------

bool PlayView::playEdit(std::string* path, ZP_RECT* rect, BRUSH_INFO* brush) {
    if (m_hPlayback == nullptr || path == nullptr || rect == nullptr) {
        return false;
    }
    unschedule(schedule_selector(PlayView::play));
    BRUSH_INFO info;
    std::memset(&info, 0, sizeof(info));
    ZPD_PB_EnterEdit(m_hPlayback, m_strScratchPath.c_str(), &rect->x, &rect->y, &rect->width, &rect->height, info.name,
                     info.params);
    if (brush != nullptr) {
        *brush = info;
    }
    // closing writes everything pending into the scratch document
    closePlayback();
    *path = m_strScratchPath;
    // from here on the scratch document is the canvas view's
    m_strScratchPath.clear();
    return true;
}

void PlayView::registPlugin(float) {
    if (m_hPlayback == nullptr || m_bPluginsRegistered) {
        return;
    }
    for (QV_PLUGIN_MODULE* module : m_vecPlugins) {
        const char* name = moduleName(module);
        if (name == nullptr) {
            continue;
        }
        ZPD_RegisterPlugin(m_hPlayback, module, nullptr);
        ZPD_RunPlugin(m_hPlayback, name);
    }
    m_bPluginsRegistered = true;
}

void PlayView::unRegistPlugin() {
    if (!m_bPluginsRegistered) {
        return;
    }
    m_bPluginsRegistered = false;
    if (m_hPlayback == nullptr) {
        return;
    }
    for (QV_PLUGIN_MODULE* module : m_vecPlugins) {
        const char* name = moduleName(module);
        if (name != nullptr) {
            ZPD_StopPlugin(m_hPlayback, name);
            ZPD_UnregisterPlugin(m_hPlayback, name);
        }
    }
}

// ---- touches and display ----------------------------------------------------------------------

bool PlayView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    return CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch));
}

void PlayView::onEnter() {
    CCLayer::onEnter();
    m_displaySource.attach();
}

void PlayView::onExit() {
    m_displaySource.detach();
    CCLayer::onExit();
}

void PlayView::draw() {
    CCNode::draw();
    if (m_hPlayback == nullptr) {
        return;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    const CCSize& content = getContentSize();
    canvas_frame::PrepareCanvasFrame(m_hPlayback, W, H);
    const float display = kDisplaySize;
    const float texX = (display - W) / 2;
    const float texY = (display - H) / 2;
    ZPD_CanvasDisplay2(m_hPlayback, qvpoint{texX, texY}, qvpoint{texX + W, texY + H}, qvpoint{0, H - content.height},
                       qvpoint{content.width, H});
}
