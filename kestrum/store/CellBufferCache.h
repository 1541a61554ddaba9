// One layer's cells in memory at one history point: the buffers the brush engine paints into
// (borrowed through ZPD_GetTileMemory), the layer's history map, the cells loaded for writing
// and, during a stroke under a selection mask, the first content of every written cell.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "kestrum/store/Database.h"
#include "kestrum/common/Geometry.h"

class CCellBufferCache;
struct CellRange;

// Key of the buffer and backup maps: a cell and the cache whose centre orders it.
struct STROKE_POSXY_CLASS {
    int posX;
    int posY;
    CCellBufferCache* cache;
};

// Cells farther from the cache's centre come first.
struct stroke_posxy_class_cmp {
    bool operator()(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const;
};

class CCellBufferCache {
public:
    CCellBufferCache(CDatabase* database, int layerID, int stroke, int reserved, int centreX, int centreY);
    virtual ~CCellBufferCache();
    CCellBufferCache(const CCellBufferCache&) = delete;
    CCellBufferCache& operator=(const CCellBufferCache&) = delete;

    // True when a comes before b: farther from the centre, then larger posY, then larger posX.
    bool Compare(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const;

    int AllocCellBuffer(int posX, int posY, unsigned char** out, int readOnly);
    int GetCellBuffer(int posX, int posY, int stroke, unsigned char* out);
    // Loads the newest versions at the history point of the cells in a rectangle (in cell
    // units, columns x to x + width and rows y to y + height, both inclusive) that have no
    // buffer yet, all at once, and keeps them as GetCellBuffer keeps what it reads; nothing
    // while a stroke paints. Stops early when cancelled() says so. The number loaded.
    int LoadCells(ZP_RECT cells, const std::function<bool()>& cancelled = nullptr);
    // The same for the cells listed.
    int LoadCells(const std::vector<STROKE_POSXY>& cells, const std::function<bool()>& cancelled = nullptr);
    int GetCellMaxStroke(int posX, int posY);
    int GetPixelValue(int x, int y, int stroke, unsigned int& out);
    // The caller holds the cache mutex (LockCache) and has checked the cell has no buffer.
    int AddCellBufferToCache(int posX, int posY, unsigned char* buffer);
    int GetMaxStrokesInfo(STROKE_POSXY_MAP& out);
    // Whether the history map names a stored cell inside the range (what a refresh of the range
    // would show).
    bool HasStoredCellInside(const CellRange& range);
    int SetCacheForPainting(int stroke);
    // Moves the cache to another history point. With changed, also gives the cells whose
    // newest version there differs from the one at the point before (gained, lost or another).
    int SetCache(int stroke, std::vector<STROKE_POSXY>* changed = nullptr);
    int SetCacheCenter(int centreX, int centreY);
    int RemoveCache(bool reload, int stroke);
    int ResetCacheCenter(int centreX, int centreY, int stroke);
    int BeginBackupCell();
    int EndBackupCell();
    int Backup(int posX, int posY, const unsigned char* content);
    const unsigned char* GetBackUpCell(int posX, int posY);
    int ClearBackCells();
    int GetDirtyCells(STROKE_POSXY_MAP& out);
    int ClearDirty();
    CELLS_CURSOR BeginGetCellsInfo(ZP_RECT rect);
    int GetNextCellsInfo(CELLS_CURSOR handle, std::vector<CELL_ITEM>& items, int count, std::mutex* itemsMutex,
                         std::mutex* cancelMutex);
    int EndGetCellsInfo(CELLS_CURSOR handle);

    int GetLayerID() const { return m_layerID; }
    // How many cell buffers the cache holds.
    int CachedCellCount();
    int GetStroke() const { return m_stroke.load(); }
    // The mutex that guards the maps, for callers of AddCellBufferToCache.
    std::mutex& CacheMutex() { return m_mutex; }

private:
    typedef std::map<STROKE_POSXY_CLASS, unsigned char*, stroke_posxy_class_cmp> BufferMap;

    STROKE_POSXY_CLASS Key(int posX, int posY) { return STROKE_POSXY_CLASS{posX, posY, this}; }
    void FreeBuffersLocked();
    // Loads the versions of the cells whose keys want() accepts, in the history map's order, in
    // slices; the caller holds the mutex.
    template <class Want>
    int LoadCellsLocked(Want&& want, const std::function<bool()>& cancelled);

    int m_layerID;
    std::atomic<int> m_stroke;
    // The centre orders the maps: it changes only under m_mutex, with the maps rebuilt.
    int m_centreX;
    int m_centreY;
    CDatabase* m_pDatabase;
    std::atomic<bool> m_bPainting{false};
    std::atomic<bool> m_bBackup{false};

    BufferMap m_buffers;
    STROKE_POSXY_MAP m_history;
    STROKE_POSXY_MAP m_dirty;
    BufferMap m_backups;
    std::mutex m_mutex;
};

// The brush engine's tile callback (internal to the library, never exported): the 16384-byte
// buffer of cell (posX, posY) of a layer's cell cache (a CCellBufferCache*), loaded or created
// transparent; never null. readOnly 0 marks the cell written at the cache's history point.
unsigned char* ZPD_GetTileMemory(void* cache, int posX, int posY, int readOnly);
