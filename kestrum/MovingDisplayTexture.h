// A self-contained display of one cell cache: a render target that a thread of its own fills
// with the newest version of every 64 x 64 cell inside a view rectangle, showing the previous
// picture scaled while the view moves.
//
// The refresh thread reads cells and queues them; the GL thread drains the queue into the
// target (UpdateCellsToTexture, also called by Display). The exit mutex is the stop signal: the
// owner holds it while a thread runs and releases it to ask the thread to stop, then joins.
#ifndef KESTRUM_MOVINGDISPLAYTEXTURE_H
#define KESTRUM_MOVINGDISPLAYTEXTURE_H

#include "kestrum/store/Database.h"
#include "kestrum/common/Geometry.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CCellBatch;
class CCellBufferCache;
class CDisplayTexture;
class CTexture2D;

class CMovingDisplayTexture {
public:
    typedef int (*REFRESH_CALLBACK)(int kind, int value);

    enum {
        STATUS_REFRESHING = 1,        // after Refresh
        STATUS_START_REFRESHING = 2,  // after StartRefreshing
        STATUS_IDLE = 4,              // the picture is complete for the committed view
        STATUS_MOVING = 6,            // a new view was set
    };

    // Takes ownership of the cache. Starts a refresh of view at once.
    CMovingDisplayTexture(CCellBufferCache* cache, int width, int height, ZP_RECT view, REFRESH_CALLBACK callback);
    virtual ~CMovingDisplayTexture();

    int Refresh();
    int StartRefreshing();
    int CancelRefreshing();
    int MoivingToPos(ZP_RECT view);
    ZP_RECT GetPos();
    bool CanDraw();
    int WaitForRefreshed();
    int GetStatus();

    // GL thread: draws the queued cells into the target.
    void UpdateCellsToTexture();
    int UpdateCell(int cellX, int cellY, unsigned char* data);
    int UpdateCellToFBO(int cellX, int cellY, unsigned char* data, ZP_RECT view);
    void GetCellPos(int cellX, int cellY, ZP_RECT view, float& x, float& y, float& w, float& h) const;
    static void ConvertRectToCellRect(const ZP_RECT& in, ZP_RECT& out);

    // Draws the target onto the host's view around the centre of (x, y, w, h).
    void Display(int x, int y, int w, int h);
    void DisplayToFBOTexture(CDisplayTexture* target);

    CDisplayTexture* GetDisplayTexture() const { return m_pDisplay.get(); }

private:
    CMovingDisplayTexture(const CMovingDisplayTexture&) = delete;
    CMovingDisplayTexture& operator=(const CMovingDisplayTexture&) = delete;

    int StartThread(int status);
    void RefreshThread();
    // The thread is asked to stop when it can take the exit mutex.
    bool ExitRequested();
    void StopEarly();
    // The rectangle of the display target, scaled by the committed view against the current one,
    // placed around the centre of (x, y, w, h).
    ZP_RECT MovedRect(int x, int y, int w, int h) const;
    void SaveDisplay();
    int UpdateCellToFBOLocked(int cellX, int cellY, unsigned char* data, ZP_RECT view);

    int m_nStatus;
    int m_nPrevStatus;
    std::unique_ptr<CDisplayTexture> m_pDisplay;
    std::unique_ptr<CDisplayTexture> m_pSaved;
    std::unique_ptr<CCellBufferCache> m_pCache;
    ZP_RECT m_committedView;
    ZP_RECT m_currentView;
    std::mutex m_mutexSignalExit;
    std::thread m_thread;
    std::mutex m_mutexQueue;  // guards the queue, the status and both views
    std::vector<CELL_ITEM> m_queue;
    REFRESH_CALLBACK m_callback;
    std::unique_ptr<CTexture2D> m_pCellTexture;
    std::unique_ptr<CCellBatch> m_pBatch;  // the queued cells of one drain, drawn together
    int m_nWidth;
    int m_nHeight;
};

#endif  // KESTRUM_MOVINGDISPLAYTEXTURE_H
