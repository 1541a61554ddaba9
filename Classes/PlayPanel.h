// The replay as a floating panel: the events a document recorded, replayed one at a time in the
// panel's content area. Unlike the replay view it opens its playback canvas on the document
// itself (no temporary copy), starts at speed 1 (an event every 0.2 s), keeps the default view
// (the middle of the canvas, a unit a point: nothing is fitted) and registers no plug-ins. It
// observes the play bar's again, play-or-pause and speed notifications as the replay view does,
// and posts its progress and its playing state the same way. The workspace shows the replay
// view; nothing in the application makes this panel.
#ifndef PELORIN_CLASSES_PLAYPANEL_H
#define PELORIN_CLASSES_PLAYPANEL_H

#include <string>

#include "CIPanel.h"
#include "CanvasDisplaySource.h"
#include "ReplayCanvas.h"

class PlayPanel : public CIPanel {
public:
    /// The panel's class name (its tracking rectangle's key).
    static const char* const kClassName;
    /// The speed a panel starts at.
    static constexpr int kStartSpeed = 1;

    /// A panel replaying the document at documentPath, playing from its first event;
    /// autoreleased, without a size (setContentSize lays it out). Null, with the reason in why
    /// (when not null) and nothing left in the temporary folder, when the document cannot be
    /// opened for playback.
    static PlayPanel* create(const std::string& documentPath, std::string* why = nullptr);
    /// Stops observing, closes the playback canvas and deletes its scratch document.
    virtual ~PlayPanel();

    /// The panel, then the playback canvas over its content area (below the title bar).
    void draw() override;
    /// While running, the playback canvas is a display source of the director.
    void onEnter() override;
    void onExit() override;

    // ---- the three observers ----------------------------------------------------------------
    /// Restarts from the first event on a new scratch document ("notificationPlayAgain").
    void playAgain(pel2d::CCObject* object = nullptr);
    /// Pauses or resumes ("notificationPlayOrPause").
    void playOrPause(pel2d::CCObject* object = nullptr);
    /// The speed from a CCInteger ("notificationPlaySpeedValue"), held to 1-32.
    void setSpeed(pel2d::CCObject* speed);

    const std::string& getDocumentPath() const { return m_strDocumentPath; }
    CanvasHandle getPlayback() const { return m_replay.handle(); }
    int getCurrentEvent() const { return m_replay.currentEvent(); }
    int getLastEvent() const { return m_replay.lastEvent(); }
    int getSpeed() const { return m_replay.speed(); }
    bool isPaused() const { return m_replay.paused(); }
    float getStep() const { return m_replay.stepSeconds(); }
    float getProgress() const { return m_replay.progress(); }
    const std::string& getScratchPath() const { return m_replay.scratchPath(); }

private:
    explicit PlayPanel(const std::string& documentPath);
    PlayPanel(const PlayPanel&) = delete;
    PlayPanel& operator=(const PlayPanel&) = delete;

    /// Opens the playback canvas on the document into a new scratch document and starts the
    /// steps; false (the reason in why) when it cannot be opened.
    bool openPlayback(std::string* why);
    /// One event of the replay, every step seconds.
    void play(float dt);
    void addObservers();
    void removeObservers();

    ReplayCanvas m_replay;
    std::string m_strDocumentPath;
    bool m_bObserving;
    // what the frame shows of the playback canvas, asked before a frame is left undrawn
    CanvasDisplaySource m_displaySource{this, [this] { return m_replay.handle(); }};
};

#endif  // PELORIN_CLASSES_PLAYPANEL_H
