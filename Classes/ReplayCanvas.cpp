// The playback canvas of a replay: scratch documents, opening and closing, the steps, speed and
// pause, and the display.
#include "ReplayCanvas.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CanvasFrame.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace replay {

const char* const kPlayAgain = "notificationPlayAgain";
const char* const kPlayOrPause = "notificationPlayOrPause";
const char* const kPlaySpeedValue = "notificationPlaySpeedValue";
const char* const kPlayProgressValue = "notificationPlayProgressValue";
const char* const kSetPlayPauseState = "notificationSetPlayPauseState";

namespace {

// Names tried for a new temporary document before giving up, one microsecond apart.
constexpr int kNameAttempts = 100;
// The name is printed with six decimals, so one step changes its last digit: after
// "/1700000000.250000.qvdb" comes "/1700000000.250001.qvdb".
constexpr double kNameStep = 1e-6;

}  // namespace

std::string NewTemporaryDocument(std::string* why) {
    const std::string folder = getTempPath();
    if (folder.empty()) {
        *why = "there is no private temporary folder";
        said_line::sayLine("Pelorin: no replay can be made: %s\n", why->c_str());
        return "";
    }
    double seconds = getTimeSince1970();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, seconds += kNameStep) {
        char name[64];
        cc_snprintf(name, sizeof(name), "/%f.qvdb", seconds);
        const std::string path = folder + name;
        // O_EXCL makes the check for an existing file and the creation a single step, so no other
        // process can take the name in between. The empty file stays on disk and holds the name
        // for the caller.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a name already taken is worth another attempt. Other errors, such as a folder that
        // cannot be written, end the search at once.
        if (errno != EEXIST) {
            *why = "no file can be made in " + folder + " (" + std::strerror(errno) + ")";
            said_line::sayLine("Pelorin: the replay cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            return "";
        }
    }
    *why = "no free file name was found in " + folder;
    said_line::sayLine("Pelorin: the replay finds no free name in %s\n", folder.c_str());
    return "";
}

// Emptying the path makes a second call do nothing, so the destructor may follow an earlier
// removeScratch.
void RemoveDocument(std::string* path) {
    if (path->empty()) {
        return;
    }
    RemoveFile(path->c_str());
    path->clear();
}

// Takes back the three names ObservePlayBar registers; a name added there must be added here too.
void StopObservingPlayBar(CCObject* player) {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->removeObserver(player, kPlayAgain);
    centre->removeObserver(player, kPlayOrPause);
    centre->removeObserver(player, kPlaySpeedValue);
}

}  // namespace replay

namespace {

// The view rectangle a playback canvas opens with: the display window centred on the origin.
constexpr int kViewOrigin = -ReplayCanvas::kDisplaySize / 2;

// The playback canvas reports nothing a replay needs.
int refreshNothing(int, int) { return 0; }

// Speed 1 gives 0.2 s, speed 32 gives 0.00625 s. The speed must not be 0, which setSpeed ensures
// by clamping first.
float stepAt(int speed) { return static_cast<float>(ReplayCanvas::kStepAtSpeed1 / static_cast<double>(speed)); }

}  // namespace

ReplayCanvas::ReplayCanvas(int speed)
    : m_hPlayback(nullptr),
      m_nCurrentEvent(0),
      m_nLastEvent(0),
      m_nSpeed(kMaxSpeed),
      m_bPaused(false),
      m_fStep(stepAt(kMaxSpeed)),
      m_fProgress(0) {
    setSpeed(speed);
}

ReplayCanvas::~ReplayCanvas() {
    // The playback handle is released before the file it was opened on is deleted.
    close();
    removeScratch();
}

bool ReplayCanvas::open(const std::string& source, std::string* why) {
    // The new scratch document is made before the old canvas is closed, so a failure here leaves
    // the current replay as it was. A failure after close() leaves no canvas open.
    std::string scratch = replay::NewTemporaryDocument(why);
    if (scratch.empty()) {
        return false;
    }
    close();
    m_hPlayback = ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), source.c_str(), &refreshNothing,
                                               ZP_RECT{kViewOrigin, kViewOrigin, kDisplaySize, kDisplaySize});
    if (m_hPlayback == nullptr) {
        *why = "the recorded drawing cannot be opened for playback";
        said_line::sayLine("Pelorin: the replay cannot open its playback canvas on %s\n", source.c_str());
        replay::RemoveDocument(&scratch);
        return false;
    }
    // This replaces the former path without deleting its file: a caller calls removeScratch or
    // takeScratch before reopening.
    m_strScratchPath = scratch;
    m_nLastEvent = ZPD_PB_GetMaxEventIndex(m_hPlayback);
    m_bPaused = false;
    // Besides showing 0, this lets step() run again after a replay that had reached 1.
    m_fProgress = 0;
    m_nCurrentEvent = 0;
    return true;
}

void ReplayCanvas::close() {
    if (m_hPlayback != nullptr) {
        ZPD_PB_Close_Database(m_hPlayback);
        m_hPlayback = nullptr;
    }
}

bool ReplayCanvas::step() {
    // The exact comparison works because progressOf returns the literal 1.0f at the end, not a
    // quotient.
    if (m_bPaused || m_fProgress == 1.0f || m_hPlayback == nullptr) {
        return false;
    }
    const int index = ZPD_PB_PlayBackNextEvent(m_hPlayback, true);
    // A negative index leaves the current event, and so the progress, where it was.
    if (index >= 0) {
        m_nCurrentEvent = index;
    }
    m_fProgress = progressOf(m_nCurrentEvent, m_nLastEvent);
    CCNotificationCenter::sharedNotificationCenter()->postNotification(
        replay::kPlayProgressValue, CCInteger::create(static_cast<int>(m_fProgress * 100)));
    return true;
}

// Only stores the values: 0 becomes 1 and 100 becomes 32. Whoever schedules the steps has to read
// stepSeconds() again.
void ReplayCanvas::setSpeed(int speed) {
    m_nSpeed = speed < kMinSpeed ? kMinSpeed : (speed > kMaxSpeed ? kMaxSpeed : speed);
    m_fStep = stepAt(m_nSpeed);
}

void ReplayCanvas::removeScratch() { replay::RemoveDocument(&m_strScratchPath); }

std::string ReplayCanvas::takeScratch() {
    std::string scratch;
    // The swap leaves the member empty, so neither removeScratch nor the destructor deletes the
    // document handed out.
    scratch.swap(m_strScratchPath);
    return scratch;
}

float ReplayCanvas::progressOf(int current, int last) {
    if (last <= 0 || current <= 0) {
        return 0;
    }
    // Event 5 of 20 gives 0.25; the cast keeps the integer division from giving 0.
    return current >= last ? 1.0f : static_cast<float>(current) / static_cast<float>(last);
}

void ReplayCanvas::display(float W, float H, float areaWidth, float areaHeight) {
    if (m_hPlayback == nullptr) {
        return;
    }
    canvas_frame::PrepareCanvasFrame(m_hPlayback, W, H);
    // Margins that centre the area in the display window: an area of 1024 x 768 gives 512 and 640,
    // so the part from (512, 640) to (1536, 1408) is shown.
    const float texX = (kDisplaySize - areaWidth) / 2;
    const float texY = (kDisplaySize - areaHeight) / 2;
    ZPD_CanvasDisplay2(m_hPlayback, qvpoint{texX, texY}, qvpoint{texX + areaWidth, texY + areaHeight},
                       qvpoint{0, H - areaHeight}, qvpoint{areaWidth, H});
}
