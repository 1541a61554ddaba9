// The replay view: the temporary copy of the document, the playback canvas over it and its
// steps, speed, pause, again, editing from the current event, the plug-ins on the playback canvas
// and the per-frame display.
#include "PlayView.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CCDirector.h"
#include "SaidLine.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// Null for a null module and for one without getName. Registering and unregistering both skip such
// modules, so the two loops treat the same set.
const char* moduleName(QV_PLUGIN_MODULE* module) {
    return module != nullptr && module->getName != nullptr ? module->getName() : nullptr;
}

}  // namespace

// The vector is copied but the modules it points to are not, so they must stay valid until the
// plug-ins have been unregistered.
PlayView::PlayView(int x, int y, int w, int h, const std::vector<QV_PLUGIN_MODULE*>& plugins)
    : m_replay(ReplayCanvas::kMaxSpeed),
      m_nX(x),
      m_nY(y),
      m_nWidth(w),
      m_nHeight(h),
      m_vecPlugins(plugins),
      m_bPluginsRegistered(false),
      m_bObserving(false) {}

PlayView::~PlayView() {
    // The canvas is closed, with its plug-ins removed, before the two files it works on are
    // deleted. The same path cleans up after a create that failed half-way, when there are no
    // observers yet.
    removeObservers();
    unscheduleAllSelectors();
    closePlayback();
    m_replay.removeScratch();
    replay::RemoveDocument(&m_strCopyPath);
    removeAllChildren();
}

PlayView* PlayView::create(CanvasHandle document, int x, int y, int w, int h,
                           const std::vector<QV_PLUGIN_MODULE*>& plugins, std::string* why) {
    std::string reason;
    if (why == nullptr) {
        why = &reason;
    }
    if (document == nullptr) {
        *why = "no drawing is open";
        said_line::sayLine("Pelorin: no document to replay\n");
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
    // The copy has to exist before the playback canvas can open it; when copying fails, the open
    // is not tried.
    if (!view->copyDocument(document, why) || !view->openImageFromFile(why)) {
        // the destructor deletes what was made
        delete view;
        return nullptr;
    }
    // Observers are added only once playback is open, so a view that failed to open never receives
    // the bar's notifications.
    view->addObservers();
    view->autorelease();
    post(replay::kSetPlayPauseState, CCInteger::create(1));
    return view;
}

void PlayView::addObservers() {
    replay::ObservePlayBar(this);
    m_bObserving = true;
}

void PlayView::removeObservers() {
    if (!m_bObserving) {
        return;
    }
    replay::StopObservingPlayBar(this);
    m_bObserving = false;
}

// ---- files and the playback canvas -----------------------------------------------------------

bool PlayView::copyDocument(CanvasHandle document, std::string* why) {
    m_strCopyPath = replay::NewTemporaryDocument(why);
    if (m_strCopyPath.empty()) {
        return false;
    }
    // The library writes what is pending first, then copies one consistent state over the
    // (empty) file reserved above.
    const int copied = ZPD_SaveCopyTo(document, m_strCopyPath.c_str());
    if (copied != ZPD_COPY_OK) {
        // The buffer starts empty so that a missing library message can be told apart: the reason
        // then ends with the numeric result, for example "the drawing could not be copied: 3".
        char reason[512] = "";
        ZPD_GetSaveError(reason, sizeof reason);
        *why = std::string("the drawing could not be copied: ") + (reason[0] != '\0' ? reason : std::to_string(copied));
        said_line::sayLine("Pelorin: the document cannot be copied for the replay (%d): %s\n", copied, reason);
        // The name was reserved by creating a file, so a failed copy has to delete that file too.
        replay::RemoveDocument(&m_strCopyPath);
        return false;
    }
    return true;
}

bool PlayView::openImageFromFile(std::string* why) {
    // the plug-ins leave the canvas open before, which the replay closes
    closePlayback();
    if (!m_replay.open(m_strCopyPath, why)) {
        return false;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    ZP_RECT view;
    // The canvas is moved only when the painting is larger than the window; otherwise it keeps the
    // view it opened with.
    if (fitView(visible.width, visible.height, m_nX, m_nY, m_nWidth, m_nHeight, &view)) {
        ZPD_MoivingToPos(m_replay.handle(), view);
    }
    // A canvas shows its layers once a first refresh has run, also when the view stays.
    ZPD_StartRefreshing(m_replay.handle());
    unschedule(schedule_selector(PlayView::play));
    schedule(schedule_selector(PlayView::play), m_replay.stepSeconds());
    unschedule(schedule_selector(PlayView::registPlugin));
    // Registration is put off by one short timer for each opened canvas, so a restart through
    // playAgain registers the plug-ins again.
    scheduleOnce(schedule_selector(PlayView::registPlugin), kPluginDelay);
    return true;
}

void PlayView::closePlayback() {
    // A pending registration is cancelled first, so it cannot fire after the close. The plug-ins
    // come off while the canvas handle still exists, because stopping them needs it.
    unschedule(schedule_selector(PlayView::registPlugin));
    unRegistPlugin();
    m_replay.close();
}

bool PlayView::fitView(float W, float H, int x, int y, int w, int h, ZP_RECT* view) {
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) {
        return false;
    }
    // Comparing height to width finds the side that limits the fit. If that side fits the window,
    // the other one does too, so only one length is tested in each branch.
    const double painting = static_cast<double>(h) / w;
    const double window = static_cast<double>(H) / W;
    float m = 0;
    if (painting >= window && h > H) {
        // The square is 2048 units scaled by how far the painting exceeds the window. A 1000 x
        // 3000 painting at (0, 0) in a 1000 x 1500 window has ratio 3 against 1.5, so m is 3000 *
        // 2048 / 1500 = 4096.
        m = ceilf(h * 2048.0f / H);
    } else if (painting < window && w > W) {
        m = ceilf(w * 2048.0f / W);
    } else {
        return false;
    }
    // Half the square is taken off the painting's centre. In the same example x is 500 - 2048 =
    // -1548 and y is 1500 - 2048 = -548.
    view->x = static_cast<int>(x + w * 0.5 - m * 0.5);
    view->y = static_cast<int>(y + h * 0.5 - m * 0.5);
    view->width = static_cast<int>(m);
    view->height = static_cast<int>(m);
    return true;
}

// ---- steps, speed, pause, again -----------------------------------------------------------

void PlayView::play(float) { m_replay.step(); }

void PlayView::setSpeed(CCObject* speed) {
    auto* value = dynamic_cast<CCInteger*>(speed);
    // An object that is not a CCInteger, or a null one, leaves both the speed and the timer as
    // they were.
    if (value == nullptr) {
        return;
    }
    m_replay.setSpeed(value->getValue());
    unschedule(schedule_selector(PlayView::play));
    schedule(schedule_selector(PlayView::play), m_replay.stepSeconds());
}

void PlayView::playAgain(CCObject*) {
    post(replay::kSetPlayPauseState, CCInteger::create(1));
    unschedule(schedule_selector(PlayView::play));
    // The plug-ins go with the old canvas and its scratch document is deleted, but the temporary
    // copy stays, since the restart opens that same copy again.
    closePlayback();
    m_replay.removeScratch();
    std::string why;
    if (!openImageFromFile(&why)) {
        said_line::sayLine("Pelorin: the replay cannot start again: %s\n", why.c_str());
    }
}

void PlayView::playOrPause(CCObject*) { m_replay.togglePause(); }

void PlayView::pause() {
    // A second call while paused does nothing, so it cannot resume the replay by toggling twice.
    // The posted 0 makes the bar show the play image.
    if (!m_replay.paused()) {
        m_replay.togglePause();
        post(replay::kSetPlayPauseState, CCInteger::create(0));
    }
}

// ---- editing from here, plug-ins ------------------------------------------------------------

bool PlayView::playEdit(std::string* path, ZP_RECT* rect, BRUSH_INFO* brush) {
    if (m_replay.handle() == nullptr || path == nullptr || rect == nullptr) {
        return false;
    }
    // No further event may be replayed once editing is being prepared, so the steps stop before
    // the library is asked for the edit state.
    unschedule(schedule_selector(PlayView::play));
    BRUSH_INFO info;
    std::memset(&info, 0, sizeof(info));
    // This needs the open canvas, so it has to come before closePlayback. The zeroed info keeps
    // every field defined if the library leaves some unwritten.
    ZPD_PB_EnterEdit(m_replay.handle(), m_replay.scratchPath().c_str(), &rect->x, &rect->y, &rect->width, &rect->height,
                     info.name, info.params);
    if (brush != nullptr) {
        *brush = info;
    }
    // closing writes everything pending into the scratch document
    closePlayback();
    // from here on the scratch document is the canvas view's
    *path = m_replay.takeScratch();
    return true;
}

void PlayView::registPlugin(float) {
    CanvasHandle playback = m_replay.handle();
    // The flag limits registration to once per canvas; unRegistPlugin clears it before the next
    // canvas is opened.
    if (playback == nullptr || m_bPluginsRegistered) {
        return;
    }
    for (QV_PLUGIN_MODULE* module : m_vecPlugins) {
        const char* name = moduleName(module);
        if (name == nullptr) {
            continue;
        }
        ZPD_RegisterPlugin(playback, module, nullptr);
        ZPD_RunPlugin(playback, name);
    }
    m_bPluginsRegistered = true;
}

void PlayView::unRegistPlugin() {
    if (!m_bPluginsRegistered) {
        return;
    }
    // Cleared before the handle is checked, so that even without a canvas the next one can
    // register its plug-ins.
    m_bPluginsRegistered = false;
    CanvasHandle playback = m_replay.handle();
    if (playback == nullptr) {
        return;
    }
    for (QV_PLUGIN_MODULE* module : m_vecPlugins) {
        const char* name = moduleName(module);
        if (name != nullptr) {
            // Each plug-in is stopped before it is unregistered, the reverse of registering and
            // then running it.
            ZPD_StopPlugin(playback, name);
            ZPD_UnregisterPlugin(playback, name);
        }
    }
}

// ---- touches and display ----------------------------------------------------------------------

bool PlayView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize& size = getContentSize();
    // The touch is converted to the view's own coordinates, so the test holds wherever the view is
    // placed. Returning true claims the touch.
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
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize& content = getContentSize();
    m_replay.display(visible.width, visible.height, content.width, content.height);
}
