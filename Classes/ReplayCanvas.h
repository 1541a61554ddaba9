// The playback canvas of a replay: the events a document recorded, re-executed one a step into a
// scratch document of their own, with the speed, the pause and the progress through them. The
// replay view and the replay panel each hold one; they schedule its steps, observe the play bar's
// notifications and show its display.
//
// Scratch documents are made in the private temporary folder under names no other file has
// (created exclusively, never through a link); the holder deletes its scratch document or hands
// it out (editing from a replay).
#ifndef PELORIN_CLASSES_REPLAYCANVAS_H
#define PELORIN_CLASSES_REPLAYCANVAS_H

#include <string>

#include "kestrum/kestrum.h"
#include "support/CCNotificationCenter.h"

namespace replay {

/// The play bar's notifications that a replay observes.
extern const char* const kPlayAgain;
extern const char* const kPlayOrPause;
extern const char* const kPlaySpeedValue;
/// What a replay posts: its progress in percent, and playing (1) or paused (0).
extern const char* const kPlayProgressValue;
extern const char* const kSetPlayPauseState;

/// A new empty file "<private temporary folder>/<seconds since 1970>.qvdb", created exclusively.
/// "" when none can be made, with the reason in why (also on standard error).
std::string NewTemporaryDocument(std::string* why);
/// Deletes the document at *path with what SQLite may keep beside it, and empties *path.
void RemoveDocument(std::string* path);

/// Makes a player (the replay view or the replay panel) hear the play bar through its
/// playAgain, playOrPause and setSpeed.
template <class Player>
void ObservePlayBar(Player* player) {
    pel2d::CCNotificationCenter* centre = pel2d::CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(player, notificationSelector(Player::playAgain), kPlayAgain, nullptr);
    centre->addObserver(player, notificationSelector(Player::playOrPause), kPlayOrPause, nullptr);
    centre->addObserver(player, notificationSelector(Player::setSpeed), kPlaySpeedValue, nullptr);
}
/// The player hears the play bar no more.
void StopObservingPlayBar(pel2d::CCObject* player);

}  // namespace replay

class ReplayCanvas {
public:
    /// Speeds go from 1 to 32 by doubling.
    static constexpr int kMinSpeed = 1;
    static constexpr int kMaxSpeed = 32;
    /// Seconds between two events at speed 1.
    static constexpr float kStepAtSpeed1 = 0.2f;
    /// Side of the display window of the playback canvas, in units.
    static constexpr int kDisplaySize = 2048;

    explicit ReplayCanvas(int speed);
    /// Closes the playback canvas and deletes the scratch document it still owns.
    ~ReplayCanvas();
    ReplayCanvas(const ReplayCanvas&) = delete;
    ReplayCanvas& operator=(const ReplayCanvas&) = delete;

    /// Opens a playback canvas that replays the document at source into a new scratch document,
    /// with the default view (the display window centred on the origin), from the first event,
    /// playing. The canvas open before is closed first (its scratch document stays). False (the
    /// reason in why, nothing new left) when no canvas could be opened.
    bool open(const std::string& source, std::string* why);
    /// Closes the playback canvas; the scratch document stays.
    void close();
    /// One event, unless paused or at the end; then its progress is posted. False when no step
    /// was taken.
    bool step();
    /// The speed, held to 1-32; the step follows (0.2 / speed seconds).
    void setSpeed(int speed);
    void togglePause() { m_bPaused = !m_bPaused; }
    /// Deletes the scratch document.
    void removeScratch();
    /// Hands the scratch document out: from now on the caller's to delete.
    std::string takeScratch();
    /// Displays the playback canvas in a frame of the visible size W x H: the middle of its
    /// display window, a display unit a point, fills the area of areaWidth x areaHeight at the
    /// origin of the node being drawn.
    void display(float W, float H, float areaWidth, float areaHeight);

    /// The progress of event current out of last: 0 for an empty history.
    static float progressOf(int current, int last);

    CanvasHandle handle() const { return m_hPlayback; }
    int currentEvent() const { return m_nCurrentEvent; }
    int lastEvent() const { return m_nLastEvent; }
    int speed() const { return m_nSpeed; }
    bool paused() const { return m_bPaused; }
    float stepSeconds() const { return m_fStep; }
    float progress() const { return m_fProgress; }
    const std::string& scratchPath() const { return m_strScratchPath; }

private:
    CanvasHandle m_hPlayback;
    int m_nCurrentEvent;
    int m_nLastEvent;
    int m_nSpeed;
    bool m_bPaused;
    float m_fStep;
    float m_fProgress;
    std::string m_strScratchPath;
};

#endif  // PELORIN_CLASSES_REPLAYCANVAS_H
