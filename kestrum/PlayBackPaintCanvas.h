// The playback canvas: an ordinary canvas on a new scratch document, with a second connection
// to a recorded document whose log it replays one event at a time onto itself, recording as it
// goes. The scratch document thus becomes a complete document of everything replayed, and the
// host can stop at any event and go on editing it.
#pragma once

#include <memory>

#include "kestrum/PaintCanvas.h"

class CPlayBackPaintCanvas : public CPaintCanvas {
public:
    // The playback canvas of the recorded document on the scratch document, opened as
    // CPaintCanvas::Open opens a canvas; the display size is the view's size. The scratch
    // document should be a new file; the recorded one must exist. Null when either cannot be
    // opened.
    static std::unique_ptr<CPlayBackPaintCanvas> Open(const char* scratchPath, const char* recordedPath, ZP_RECT view,
                                                      NOTIFY_REFRESH_CB callback);
    ~CPlayBackPaintCanvas() override;

    // Replays the next recorded event: the playback cursor after it, -1 at the end of the log.
    int PlayBackNextEvent(bool live);
    // Reads the event after the cursor (gaps skipped) and performs it. Live: strokes are painted
    // again point by point with the replayed brush; otherwise a stroke is copied whole.
    int ProcessEvent(bool live);
    // Replays without repainting up to the event index; an index below the cursor starts over.
    int PlayBackSeekTo(int index);
    // Starts the replay over on an emptied scratch document. The playback cursor.
    int PlayAgain();
    int PlayBackNext(int) { return 0; }
    // Newest stroke number and the event index the replay ends at: the recorded document's
    // newest, or where its history stood when it was left after an undo (the canvas's own
    // history end stays reachable as CPaintCanvas::GetMaxEventIndex).
    int GetMaxStroke();
    int GetMaxEventIndex();
    // The view, the replayed brush's entry name (512 bytes) and settings 0-4 (-5.0 when not set
    // since the brush was made); ends a stroke the replay stopped inside.
    int Edit(const char* unused, int* x, int* y, int* w, int* h, char* brushName, float settings[5]);
    // Moves the view so that the recorded stroke's cells are in it; true when it moved.
    bool StrokeRequireMoving(int stroke);
    // The same per touched cell with a margin of four cells; empties the map.
    bool IsRequireMoving(STROKE_TOUCHED_MAP& cells);
    // Replays quickly to the last event of the recorded stroke number. 0.
    int ProcessNoStrokeEvent(int stroke);

    int GetPlaybackCursor() const { return m_nPlaybackCursor; }
    void* GetReplayBrush() const { return m_pReplayBrush; }
    CDatabase* GetRecordedDatabase() const { return m_pRecordedDatabase.get(); }

private:
    CPlayBackPaintCanvas(const char* scratchPath, const char* recordedPath, ZP_RECT view, NOTIFY_REFRESH_CB callback);
    bool IsPlaybackOpen() const { return IsOpen() && m_pRecordedDatabase != nullptr; }

    // Everything the replay made goes; the scratch document is emptied when wipe is set. Then
    // the first layer and the cursor as at opening.
    void StartOver(bool wipe);
    // Pumps the refresh until the canvas is idle, so that the next event starts from a fully
    // refreshed canvas.
    void Pump();
    void DropReplayBrush();
    // The replay's brush is dropped (and its end recorded) while the scratch document still
    // takes rows.
    void RecordLast() override { DropReplayBrush(); }
    // The recorded versions of layer id made exactly at recorded stroke, into cells; false when
    // that stroke wrote no cells of the layer or they cannot be read.
    bool ReadRecordedCells(int id, int recordedStroke, STROKE_CELLS_MAP& cells);
    // Copies the recorded versions of layer id made exactly at recorded stroke into the layer
    // and the scratch document under the current stroke number; the number of cells copied.
    int CopyRecordedCells(int id, int recordedStroke);
    // A recorded conversion of a text layer takes the pixels it made then, copied into the new
    // layer's cells under the stroke number, rather than the text rendered again here: the
    // fonts, and what was drawn of the text, may differ now from when it was painted.
    void RasteriseTextIntoLayer(CVirtualLayer* src, ZP_RECT bound, int newId, int pasteStroke) override;
    // The layer of the recorded cells that a recorded stroke's pixels are copied from, when
    // they do not come from what the replay performs inside it: a stroke without points, clear
    // or import of its own (a transform) whose stroke number holds cells. -1 for any other.
    int CopiedStrokeLayer(const myeventinfo& begin);
    // Opens the replayed stroke on the layer with the recorded cells of the stroke copied in.
    void BeginCopiedStroke(CPaintLayer* layer, int recordedStroke);
    // Ends the replayed stroke that is open, on the layer it was opened on.
    void EndReplayStroke();
    // Performs one recorded event on this canvas.
    void Perform(const myeventinfo& ev, bool live);
    void FastStroke(const myeventinfo& ev);
    // A recorded clear, inside the recorded stroke around it or on its own.
    void ReplayClear(int id);
    // A recorded import: the recorded cells of the import's stroke copied, and the event logged.
    void ReplayImport(const LayerImportImageEvent& event, int recordedStroke);

    void* m_pReplayBrush = nullptr;
    char m_szReplayBrushName[512];
    float m_fReplayBrushSettings[5];
    int m_nPlaybackCursor = 0;
    std::unique_ptr<CDatabase> m_pRecordedDatabase;
    // Where the recorded document's history stands when it was left after an undo: the replay
    // ends there, as the document shows it; -1 at the end of its log.
    int m_nRecordedPosition = -1;
    // The recorded stroke number of the conversion being replayed; -1 outside one.
    int m_nRecordedConversionStroke = -1;
    // A replayed stroke has begun and not yet ended on this canvas.
    bool m_bReplayStrokeOpen = false;
    // The layer that stroke was opened on when it is not the real active layer (a copied
    // stroke of another layer, whose events name it); -1 otherwise.
    int m_nReplayStrokeLayer = -1;
    // Inside PlayBackSeekTo the view stays until the seek ends, when it follows the last stroke
    // passed (m_nSeekLastStroke): moving it for every stroke would refresh the canvas each time.
    bool m_bSeeking = false;
    int m_nSeekLastStroke = 0;
};

// A player of stroke numbers over a playback canvas that it owns. Nothing in the library
// creates one; it is kept for hosts that step a replay by strokes.
class CStrokePlayBack {
public:
    explicit CStrokePlayBack(const char* unused);
    virtual ~CStrokePlayBack();
    CStrokePlayBack(const CStrokePlayBack&) = delete;
    CStrokePlayBack& operator=(const CStrokePlayBack&) = delete;

    // Takes the canvas over; it is deleted with the player.
    void SetCanvas(std::unique_ptr<CPlayBackPaintCanvas> canvas);
    // Doubles or halves the speed, never below 1.
    void SetPlayingSpeed(bool faster);
    // 1 playing <-> 2 paused; from 3 (finished) playing again from position 0. The new state.
    int PausePlayer();
    void PlayAtSpecifiedPoint(float fraction);
    float GetProgress();
    virtual void PlayNextFrame();

    int GetState() const { return m_nState; }
    int GetSpeed() const { return m_nSpeed; }
    int GetPosition() const { return m_nPosition; }

protected:
    int m_nState = 1;
    int m_nSpeed = 1;
    std::unique_ptr<CPlayBackPaintCanvas> m_pCanvas;
    int m_nPosition = 0;
};

class CEventPlayBack : public CStrokePlayBack {
public:
    explicit CEventPlayBack(const char* unused) : CStrokePlayBack(unused) {}
    void PlayNextFrame() override {}
};
