// The replay view: a full-window layer over the canvas that replays the working document event by
// event on a playback canvas and lets the user continue painting from any event.
//
// The view takes a consistent copy of the open document through the canvas view's canvas (the
// library writes everything pending first, so a copy never meets the save thread half-way), and
// the playback canvas replays that copy into a scratch document. Both files are made in the
// private temporary folder under names no other file has (created exclusively) and deleted when
// the view goes, except the scratch document that Edit hands to the canvas view, which deletes
// it once it has copied it in. The plug-ins registered on the playback canvas are stopped and
// unregistered before every close of that canvas (Again, Edit, the view going).
#ifndef PELORIN_CLASSES_PLAYVIEW_H
#define PELORIN_CLASSES_PLAYVIEW_H

#include "CanvasDisplaySource.h"
#include <string>
#include <vector>

#include "ReplayCanvas.h"
#include "kestrum/kestrum.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

/// The brush a replay ended with, as the library hands it out when editing starts from a replay:
/// five brush settings (-5.0 for one that was not set) and the brush's package entry name.
struct BRUSH_INFO {
    static constexpr int kNameSize = 512;
    float params[5];
    char name[kNameSize];
};

class PlayView : public pel2d::CCLayer {
public:
    /// Touch priority: the view claims every touch over it, so nothing reaches the canvas.
    static constexpr int kTouchPriority = -10;
    /// Seconds after opening at which the plug-ins are registered with the playback canvas.
    static constexpr float kPluginDelay = 0.05f;
    /// Side of the display window of the playback canvas, in units.
    static constexpr int kDisplaySize = ReplayCanvas::kDisplaySize;

    /// The replay of the document open on `document` (the canvas view's canvas), whose painting
    /// lies in (x, y, w, h) in canvas units, with the plug-in modules to register on the playback
    /// canvas. Placed at (0, 0) with the visible size and playing; autoreleased. Null, with the
    /// reason in why (when not null) and on standard error and nothing left in the temporary
    /// folder, when the copy or the playback canvas cannot be made.
    static PlayView* create(CanvasHandle document, int x, int y, int w, int h,
                            const std::vector<QV_PLUGIN_MODULE*>& plugins, std::string* why = nullptr);
    /// Stops observing, unregisters the plug-ins, closes the playback canvas and deletes the
    /// temporary files it still owns.
    virtual ~PlayView();

    bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;
    /// Displays the playback canvas over the whole view.
    void draw() override;
    /// While running, the playback canvas is a display source of the director.
    void onEnter() override;
    void onExit() override;

    // ---- the three observers ----------------------------------------------------------------
    /// Restarts from the first event on a new scratch document ("notificationPlayAgain").
    void playAgain(pel2d::CCObject* object = nullptr);
    /// Pauses or resumes ("notificationPlayOrPause").
    void playOrPause(pel2d::CCObject* object = nullptr);
    /// Pauses, when playing, and the play bar shows it paused.
    void pause();
    /// The speed from a CCInteger ("notificationPlaySpeedValue"); values outside 1-32 are held to
    /// that range.
    void setSpeed(pel2d::CCObject* speed);

    /// Prepares continuing to paint from the current event: ends a half-replayed stroke, hands
    /// out the scratch document (from now on the caller's to delete), its view rectangle and, when
    /// brush is not null, the replay's brush, and closes the playback canvas. False when there is
    /// no playback canvas (nothing handed out).
    bool playEdit(std::string* path, ZP_RECT* rect, BRUSH_INFO* brush = nullptr);
    /// Stops and unregisters every plug-in on the playback canvas (once; later calls do nothing).
    void unRegistPlugin();

    /// The view square that fits a painting (x, y, w, h) into a window W x H, its longer side
    /// relative to the window filling it, centred; false when the painting fits as it is and
    /// the default view stays.
    static bool fitView(float W, float H, int x, int y, int w, int h, ZP_RECT* view);
    /// The progress of event current out of last: 0 for an empty history.
    static float progressOf(int current, int last) { return ReplayCanvas::progressOf(current, last); }

    CanvasHandle getPlayback() const { return m_replay.handle(); }
    int getCurrentEvent() const { return m_replay.currentEvent(); }
    int getLastEvent() const { return m_replay.lastEvent(); }
    int getSpeed() const { return m_replay.speed(); }
    bool isPaused() const { return m_replay.paused(); }
    float getStep() const { return m_replay.stepSeconds(); }
    float getProgress() const { return m_replay.progress(); }
    const std::string& getCopyPath() const { return m_strCopyPath; }
    const std::string& getScratchPath() const { return m_replay.scratchPath(); }
    bool arePluginsRegistered() const { return m_bPluginsRegistered; }

private:
    PlayView(int x, int y, int w, int h, const std::vector<QV_PLUGIN_MODULE*>& plugins);
    PlayView(const PlayView&) = delete;
    PlayView& operator=(const PlayView&) = delete;

    /// Copies the document into a new temporary file; false (nothing left, the reason in why)
    /// when it fails.
    bool copyDocument(CanvasHandle document, std::string* why);
    /// Opens the playback canvas on the copy and a new scratch document, fits the view, starts
    /// the steps and schedules the plug-ins' registration; false (the reason in why) when no
    /// canvas could be opened.
    bool openImageFromFile(std::string* why);
    /// One event of the replay, every step seconds.
    void play(float dt);
    void registPlugin(float dt);
    /// Unregisters the plug-ins, then closes the playback canvas (the files stay).
    void closePlayback();
    void addObservers();
    void removeObservers();

    ReplayCanvas m_replay;
    std::string m_strCopyPath;
    int m_nX;
    int m_nY;
    int m_nWidth;
    int m_nHeight;

    std::vector<QV_PLUGIN_MODULE*> m_vecPlugins;
    bool m_bPluginsRegistered;
    bool m_bObserving;
    // what the frame shows of the playback canvas, asked before a frame is left undrawn
    CanvasDisplaySource m_displaySource{this, [this] { return m_replay.handle(); }};
};

#endif  // PELORIN_CLASSES_PLAYVIEW_H
