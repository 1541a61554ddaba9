// The moving display texture: its refresh thread, the drain into the target and the display (see
// MovingDisplayTexture.h).
#include "kestrum/MovingDisplayTexture.h"

#include "kestrum/common/Check.h"

#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"
#include "kestrum/store/CellWalk.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool SameRect(const ZP_RECT& a, const ZP_RECT& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// Needs the GL context current, since it creates and clears textures. The committed and the
// current view start equal, so the first refresh has no older view to scale from.
CMovingDisplayTexture::CMovingDisplayTexture(CCellBufferCache* cache, int width, int height, ZP_RECT view,
                                             REFRESH_CALLBACK callback)
    : m_nStatus(STATUS_IDLE),
      m_nPrevStatus(STATUS_IDLE),
      m_pDisplay(new CDisplayTexture(width, height)),
      m_pSaved(new CDisplayTexture(width, height)),
      m_pCache(cache),
      m_committedView(view),
      m_currentView(view),
      m_callback(callback),
      m_pCellTexture(std::make_unique<CTexture2D>(CELL_SIZE, CELL_SIZE)),
      m_pBatch(std::make_unique<CCellBatch>()),
      m_nWidth(width),
      m_nHeight(height) {
    m_pDisplay->ClearFBO(0, 0, 0, 0, nullptr);
    // The saved picture is drawn before anything was saved into it when the view moves during a
    // refresh: start it transparent rather than with whatever the GPU memory held.
    m_pSaved->ClearFBO(0, 0, 0, 0, nullptr);
    // Comes last because the thread it starts uses the members set up above. The callback can
    // therefore run before the constructor returns.
    Refresh();
}

CMovingDisplayTexture::~CMovingDisplayTexture() {
    // The thread ends before the members it uses go.
    CancelRefreshing();
}

// Starts from an empty picture: the START marker clears the display, and the cells fill it in as
// they are drained.
int CMovingDisplayTexture::Refresh() { return StartThread(STATUS_REFRESHING); }

// Keeps the old picture, moved and scaled into the new view, beneath the cells until they arrive.
int CMovingDisplayTexture::StartRefreshing() { return StartThread(STATUS_START_REFRESHING); }

// Call it on the thread that will also cancel: m_mutexSignalExit is locked here and unlocked in
// CancelRefreshing, and a std::mutex must be unlocked by the thread that locked it.
int CMovingDisplayTexture::StartThread(int status) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first, even if it has already finished.
    CancelRefreshing();
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        // Read after the cancel, so a refresh that was just ended counts as idle here. The new
        // status is in place before the thread can queue its START marker, whose handling depends
        // on both.
        m_nPrevStatus = m_nStatus;
        m_nStatus = status;
    }
    // Held for as long as the thread may run. Locked before the thread starts, or its first
    // ExitRequested would succeed and stop it at once.
    m_mutexSignalExit.lock();
    m_thread = std::thread(&CMovingDisplayTexture::RefreshThread, this);
    return 0;
}

// Must not be called with m_mutexQueue held: the drain locks it, and the joined thread needs it to
// finish.
int CMovingDisplayTexture::CancelRefreshing() {
    if (m_thread.joinable()) {
        // Draws what is queued so far, because a thread that stops early empties the queue and
        // those cells would be lost.
        UpdateCellsToTexture();
        m_mutexSignalExit.unlock();
        m_thread.join();
        m_thread = std::thread();
        // A thread that had queued its last cell before it saw the request ended normally: what
        // it queued since, its end marker included, is taken over now, or the texture would
        // stay in its refresh for good.
        UpdateCellsToTexture();
    }
    return 0;
}

int CMovingDisplayTexture::MoivingToPos(ZP_RECT view) {
    // Queued cells are placed by the current view, so they are drawn before it changes. The
    // committed view is left alone: MovedRect needs it to know where the picture on the display
    // lies. A running refresh goes on with the cells of the view it copied at its start.
    UpdateCellsToTexture();
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_nStatus = STATUS_MOVING;
    m_currentView = view;
    return 0;
}

ZP_RECT CMovingDisplayTexture::GetPos() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    // Statuses 1, 2 and 6 show the current view; 4 the committed one (the only other status).
    return m_nStatus == STATUS_IDLE ? m_committedView : m_currentView;
}

bool CMovingDisplayTexture::CanDraw() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return m_nStatus == STATUS_IDLE;
}

int CMovingDisplayTexture::GetStatus() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return m_nStatus;
}

int CMovingDisplayTexture::WaitForRefreshed() {
    while (m_thread.joinable() && GetStatus() != STATUS_IDLE) {
        // The wait has to drain by itself: the END marker makes the status idle only when it is
        // drained, and the thread pauses at a full batch until the queue is empty.
        UpdateCellsToTexture();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// The mutex serves as a flag: while the starter holds it, try_lock fails and the thread goes on;
// once CancelRefreshing releases it, the lock succeeds. It is given back at once so that the next
// StartThread can take it.
bool CMovingDisplayTexture::ExitRequested() {
    if (m_mutexSignalExit.try_lock()) {
        m_mutexSignalExit.unlock();
        return true;
    }
    return false;
}

// Stands in for the END marker, which a stopped thread never queues: the status and the committed
// view are settled directly.
void CMovingDisplayTexture::StopEarly() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_nStatus = STATUS_IDLE;
    m_committedView = m_currentView;
    m_queue.clear();
}

void CMovingDisplayTexture::RefreshThread() {
    ZP_RECT view;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        // A copy, so that a view moved meanwhile does not change which cells this run reads.
        view = m_currentView;
        m_queue.clear();
        m_queue.emplace_back();
        MakeCellItemMarker(m_queue.back(), CELL_ITEM_START);
    }

    KS_TRACE("Before GetMaxStrokesInfo \n");
    // Without a cache the list is empty and the walk is skipped, so just the START and END markers
    // are queued.
    const std::vector<STROKE_POS> stored =
        m_pCache ? StoredCellsInside(*m_pCache, CellRangeOf(CellRectOfView(view, 0, 0))) : std::vector<STROKE_POS>();
    KS_TRACE("After GetMaxStrokesInfo \n");

    const bool finished = m_pCache == nullptr || ForEachNewestCell(
                                                     *m_pCache, stored,
                                                     [&](int cx, int cy, const unsigned char* cell) {
                                                         size_t queued;
                                                         {
                                                             std::lock_guard<std::mutex> lock(m_mutexQueue);
                                                             m_queue.emplace_back();
                                                             MakeCellItem(m_queue.back(), cx, cy, cell);
                                                             queued = m_queue.size();
                                                         }
                                                         // The START marker counts too: if nothing is drained
                                                         // meanwhile, the first pause comes after 255 cells
                                                         // (1 + 255 = 256), and the next after 256 more. The
                                                         // lock is released before the callback, so a drain
                                                         // can take it.
                                                         if (queued % 256 != 0) return true;
                                                         // Let the GL thread take the queue over before it grows
                                                         // further.
                                                         if (m_callback)
                                                             m_callback(ZPD_NOTIFY_PROGRESS, ZPD_PROGRESS_BATCH_QUEUED);
                                                         while (true) {
                                                             {
                                                                 std::lock_guard<std::mutex> lock(m_mutexQueue);
                                                                 if (m_queue.empty()) return true;
                                                             }
                                                             // Checked on every turn, or a cancel would wait in
                                                             // join for a thread that is itself waiting for a
                                                             // drain.
                                                             if (ExitRequested()) return false;
                                                             std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                         }
                                                     },
                                                     [this] { return ExitRequested(); });
    if (!finished) {
        StopEarly();
        return;
    }

    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        // The status is not set here, because the cells before the marker are still undrawn;
        // draining the marker makes it idle after them.
        m_queue.emplace_back();
        MakeCellItemMarker(m_queue.back(), CELL_ITEM_END);
    }
    if (m_callback) m_callback(ZPD_NOTIFY_PROGRESS, ZPD_PROGRESS_ALL_QUEUED);
}

void CMovingDisplayTexture::UpdateCellsToTexture() {
    // Held through all the drawing, so the refresh thread cannot add items while the loop walks
    // the queue. Needs the GL context current.
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    // Runs of cells between markers are drawn together; a marker first draws the cells before it.
    for (CELL_ITEM& item : m_queue) {
        if (item.kind == CELL_ITEM_CELL) {
            KS_TRACE("updatecell ncellx = %d, ncelly = %d\n", item.x, item.y);
            // Chosen for each cell, since a marker earlier in the same queue may have changed the
            // status and the committed view.
            const ZP_RECT view = m_nStatus == STATUS_IDLE ? m_committedView : m_currentView;
            if (view.width == 0 || view.height == 0) continue;
            QV_RECT rect;
            GetCellPos(item.x, item.y, view, rect.x, rect.y, rect.width, rect.height);
            m_pBatch->Add(item.data, rect);
            continue;
        }
        // Cells before a marker belong to the picture before it: drawn after a START's clear, they
        // would end up in the new one.
        m_pBatch->Flush(m_pDisplay.get(), false);
        switch (item.kind) {
        case CELL_ITEM_END:
            m_nStatus = STATUS_IDLE;
            m_committedView = m_currentView;
            break;
        case CELL_ITEM_START:
            // The other branch also serves a view moved before this marker was drained, when the
            // status is already STATUS_MOVING.
            if (m_nStatus == STATUS_REFRESHING) {
                m_pDisplay->ClearFBO(0, 0, 0, 0, nullptr);
            } else if (!SameRect(m_committedView, m_currentView)) {
                // Start the new picture from the old one, scaled to where it lies in the new view.
                if (m_nPrevStatus == STATUS_IDLE) SaveDisplay();
                // The old picture has to be in m_pSaved by now, since this clear wipes it from the
                // display.
                m_pDisplay->ClearFBO(0, 0, 0, 0, nullptr);
                const ZP_RECT r = MovedRect(0, 0, m_nWidth, m_nHeight);
                m_pDisplay->UpdateTextureToFBOInRect(m_pSaved.get(), float(r.x), float(r.y), float(r.width),
                                                     float(r.height), 1.0f, 1.0f, true, nullptr);
                SaveDisplay();
            }
            break;
        default:
            break;  // only the refresh thread queues items, and it queues no other kind
        }
    }
    m_pBatch->Flush(m_pDisplay.get(), false);
    // The empty queue is also the signal that lets a thread paused at a full batch go on.
    m_queue.clear();
}

void CMovingDisplayTexture::SaveDisplay() {
    // The copy is blended, so without this clear the earlier picture would show through its
    // transparent parts.
    m_pSaved->ClearFBO(0, 0, 0, 0, nullptr);
    m_pSaved->UpdateTextureToFBOInRect(m_pDisplay.get(), 0.0f, 0.0f, float(m_nWidth), float(m_nHeight), 1.0f, 1.0f,
                                       true, nullptr);
}

int CMovingDisplayTexture::UpdateCell(int cellX, int cellY, unsigned char* data) {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return UpdateCellToFBOLocked(cellX, cellY, data, m_nStatus == STATUS_IDLE ? m_committedView : m_currentView);
}

// Takes the view from the caller and reads neither the status nor the stored views, so it does not
// lock the queue.
int CMovingDisplayTexture::UpdateCellToFBO(int cellX, int cellY, unsigned char* data, ZP_RECT view) {
    return UpdateCellToFBOLocked(cellX, cellY, data, view);
}

// Does not lock by itself: UpdateCell calls it with m_mutexQueue held, and locking that again
// would hang. Null data or an empty view draws nothing and still returns 0.
int CMovingDisplayTexture::UpdateCellToFBOLocked(int cellX, int cellY, unsigned char* data, ZP_RECT view) {
    KS_TRACE("updatecell ncellx = %d, ncelly = %d\n", cellX, cellY);
    if (!data || view.width == 0 || view.height == 0) return 0;
    // The cell's first row (smallest canvas y) becomes the texture's last row, its top.
    unsigned char flipped[CELL_BYTES];
    const int rowBytes = CELL_SIZE * 4;
    for (int row = 0; row < CELL_SIZE; ++row)
        std::memcpy(flipped + (CELL_SIZE - 1 - row) * rowBytes, data + row * rowBytes, size_t(rowBytes));
    m_pCellTexture->UpdateData(flipped, CELL_SIZE, CELL_SIZE);
    float x, y, w, h;
    GetCellPos(cellX, cellY, view, x, y, w, h);
    // Replaces what the display holds there instead of blending, so erased parts of a cell become
    // transparent too.
    m_pDisplay->UpdateTextureToFBOInRect(m_pCellTexture.get(), x, y, w, h, 1.0f, 1.0f, false);
    return 0;
}

void CMovingDisplayTexture::GetCellPos(int cellX, int cellY, ZP_RECT view, float& x, float& y, float& w,
                                       float& h) const {
    const QV_RECT r = CellRectInTarget(cellX, cellY, 0, 0, view, m_nWidth, m_nHeight);
    x = r.x;
    y = r.y;
    w = r.width;
    h = r.height;
}

void CMovingDisplayTexture::ConvertRectToCellRect(const ZP_RECT& in, ZP_RECT& out) { out = CellRectOfView(in, 0, 0); }

// Where the picture of the committed view lies once the current view is shown. With a 1000-pixel
// target and a committed view at x 0, width 1000, moving to x 100 gives r.x = -100 at the same
// width; zooming to width 500 at x 0 gives width 2000 and r.x = 500 + 500 - 1000 = 0. Products
// come before divisions to keep the integer precision. An empty view gives an empty rectangle.
ZP_RECT CMovingDisplayTexture::MovedRect(int x, int y, int w, int h) const {
    const ZP_RECT& c = m_committedView;
    const ZP_RECT& v = m_currentView;
    ZP_RECT r = {0, 0, 0, 0};
    if (v.width == 0 || v.height == 0) return r;
    r.width = m_nWidth * c.width / v.width;
    r.height = m_nHeight * c.height / v.height;
    r.x = x + m_nWidth * (c.x + c.width / 2 - v.width / 2 - v.x) / v.width + w / 2 - r.width / 2;
    r.y = y + m_nHeight * (c.y + c.height / 2 - v.height / 2 - v.y) / v.height + h / 2 - r.height / 2;
    return r;
}

void CMovingDisplayTexture::Display(int x, int y, int w, int h) {
    // Done before the lock below, because the drain takes the same mutex.
    UpdateCellsToTexture();
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    switch (m_nStatus) {
    case STATUS_IDLE:
    case STATUS_REFRESHING:
    case STATUS_START_REFRESHING: {
        // Centred at its own size, not stretched: a 1000-pixel target in a host 1200 wide starts
        // at x + 100.
        const ZP_RECT r = {x + w / 2 - m_nWidth / 2, y + h / 2 - m_nHeight / 2, m_nWidth, m_nHeight};
        m_pDisplay->DrawInRect(r);
        break;
    }
    case STATUS_MOVING:
        m_pDisplay->DrawInRect(MovedRect(x, y, w, h));
        break;
    default:
        break;
    }
}

// Does not drain the queue, so cells still waiting in it are missing from the copy. The display is
// copied as it stands, without the shift that Display applies while moving.
void CMovingDisplayTexture::DisplayToFBOTexture(CDisplayTexture* target) {
    if (!target) return;
    target->UpdateTextureToFBOInRect(m_pDisplay.get(), 0.0f, 0.0f, float(m_nWidth), float(m_nHeight), 1.0f, 1.0f, true,
                                     nullptr);
}
