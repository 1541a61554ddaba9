// What a drawing's file holds, row by row, to tell what damage left of it: a drawing written
// through the store the same in every run, the rows of the store's tables read as texts of SQL
// literals, the rows a damaged copy still gives unchanged (its sound rows) and those of them a
// drawing no longer holds, and the cells a canvas's layer shows. For the tests of damaged
// drawings, the mutation tool and the benchmarks of damaged drawings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kestrum/store/HistoryEvents.h"
#include "kestrum/kestrum.h"
#include "tests/store/StoreTestUtil.h"

namespace drawing_rows {

// A drawing written through the store: `layers` paint layers of `strokesPerLayer` strokes each,
// every stroke of 12 points painting cells 0 to 3 of a row, each second stroke of a layer over
// cells of the one before (versions stored against others); the last layer active.
struct DrawingShape {
    int layers = 2;
    int strokesPerLayer = 2;
};

// A cell of noise (it does not compress: each version takes four pages of its own), number i of
// a fixed sequence.
inline std::vector<unsigned char> NoiseCell(int i) {
    std::vector<unsigned char> c(CELL_BYTES);
    std::mt19937 rng(uint32_t(i) * 2654435761u + 3);
    for (unsigned char& b : c) b = static_cast<unsigned char>(rng());
    return c;
}

// Writes the drawing at path (absent before), the same bytes in every run, the cell of each
// stroke and place given by cell(number): its strokes logged as the canvas logs them, layer 1
// hidden last and the hiding undone. The event cursor it is left at.
inline int WriteDrawing(const std::string& path, const DrawingShape& shape,
                        const std::function<std::vector<unsigned char>(int)>& cell) {
    int cursor = 0;
    {
        CDatabase db(path.c_str(), 8000);
        int index = 0;
        auto log = [&](myeventinfo ev, int stroke) {
            ev.EventIndex = ++index;
            ev.StrokeID = stroke;
            db.SaveEventInfo(&ev);
        };
        CreateBrushEvent brush;
        brush.name = "brush_1.bru";
        int stroke = 0;
        for (int layer = 1; layer <= shape.layers; ++layer) {
            const bool active = layer == shape.layers;
            qv_layer_info row = {layer, 0, double(layer), 1, 0, 0, 255, 0, active ? 1 : 0, 0, 0, 0, 0, 0};
            db.UpdateOrCreateLayer(&row);
            log(EncodeEvent(LayerAddEvent{layer, layer - 1, 0, active ? 1 : 0}), layer == 1 ? 0 : stroke + 1);
            if (layer == 1) log(EncodeEvent(brush), 0);
            for (int s = 0; s < shape.strokesPerLayer; ++s) {
                ++stroke;
                log(EncodeEvent(BeginOneStrokeEvent{layer}), stroke);
                for (int p = 0; p < 12; ++p) {
                    StrokeToEvent point;
                    point.colour = 0x0000FFu << (8 * (stroke % 3));
                    point.x = 20 + p * 16;
                    point.y = 30 + stroke * 40 + p;
                    point.pressure = 0.5f;
                    point.interval = p == 0 ? 5.1f : 0.02f;
                    log(EncodeEvent(point), stroke);
                }
                log(EncodeEvent(EndOneStrokeEvent{layer}), stroke);
                for (int x = 0; x < 4; ++x) {
                    std::vector<unsigned char> c = cell(stroke * 4 + x);
                    db.SaveCellInfo(c.data(), x, (layer - 1) * 2 + (stroke % 2 == 0 ? 1 : 0) * (x % 2), stroke, layer);
                }
                cursor = index;
            }
        }
        LayerSetVisibleEvent hide;
        hide.layerID = 1;
        log(EncodeEvent(hide), stroke + 1);
        db.WaitFinfishSaving();
        // The hiding undone: layer 1 shown again, the cursor before it.
        db.StoreHistoryPosition(cursor, index);
    }
    // Its pages in one order, whatever order the save thread wrote them in.
    store_test::RawDb(path).exec("VACUUM");
    return cursor;
}

// The store's tables and the columns it reads from each.
struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
    const char* key;  // its key of whole numbers only, or null
};
inline const std::vector<TableColumns>& StoreTables() {
    static const std::vector<TableColumns> tables = {
        {"StrokesDataInfo", {"StrokeID", "posX", "posY", "layerID", "getData"}, nullptr},
        {"EventDataInfo",
         {"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1", "Para2", "Para3", "Para4", "Para5",
          "Para6", "Para7", "Para8", "Para9", "FileNameFrom"},
         "EventIndex"},
        {"Layer",
         {"layerID", "layerType", "dOrder", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "nMethod", "bActive",
          "bDelete", "nLeft", "nTop", "nWidth", "nHeight"},
         "layerID"},
        {"HistoryPosition", {"id", "EventIndex", "NewestEventIndex"}, "id"},
    };
    return tables;
}

// A row of the table as one text: its columns as SQL literals.
inline std::string RowText(const std::string& table) {
    for (const TableColumns& t : StoreTables()) {
        if (table != t.table) continue;
        std::string text;
        for (const char* c : t.columns) text += (text.empty() ? "quote(" : "||'|'||quote(") + std::string(c) + ")";
        return text;
    }
    return "NULL";
}

// Rows by table and row id, as RowText gives them.
typedef std::map<std::pair<std::string, long long>, std::string> StoredRows;

// Every row of the store's tables in the file at path.
inline StoredRows ReadRows(const std::string& path) {
    StoredRows rows;
    store_test::RawDb raw(path);
    for (const TableColumns& t : StoreTables()) {
        for (const std::string& row : raw.rows("SELECT rowid, " + RowText(t.table) + " FROM " + t.table)) {
            const size_t bar = row.find('|');
            rows[{t.table, std::stoll(row.substr(0, bar))}] = row.substr(bar + 1);
        }
    }
    return rows;
}

// The rows of reference that the file at path gives unchanged when asked for by their row id.
inline StoredRows SoundRows(const std::string& path, const StoredRows& reference) {
    StoredRows sound;
    store_test::RawDb raw(path);
    for (const auto& r : reference) {
        const std::string& table = r.first.first;
        const std::string got =
            raw.one("SELECT " + RowText(table) + " FROM " + table + " WHERE rowid = " + std::to_string(r.first.second));
        if (!got.empty() && got == r.second) sound.insert(r);
    }
    return sound;
}

// The sound rows the file at path no longer holds: cells and layers all, events up to the cursor
// where the drawing was left (painting on cuts what was undone, and forgets the history
// position). A description of each.
inline std::vector<std::string> MissingRows(const std::string& path, const StoredRows& sound, long long cursor) {
    std::vector<std::string> missing;
    store_test::RawDb raw(path);
    // What the file holds, read once: the rows of each table as texts, and the layers' ids.
    std::map<std::string, std::multiset<std::string>> held;
    for (const TableColumns& t : StoreTables()) {
        const std::string what = std::string(t.table) == "Layer" ? "layerID" : RowText(t.table);
        for (const std::string& row : raw.rows("SELECT " + what + " FROM " + t.table)) held[t.table].insert(row);
    }
    for (const auto& r : sound) {
        const std::string& table = r.first.first;
        if (table == "HistoryPosition") continue;
        if (table == "EventDataInfo" && r.first.second > cursor) continue;
        const std::string& row = table == "Layer" ? std::to_string(r.first.second) : r.second;
        if (held[table].count(row) != 1) missing.push_back(table + " row " + std::to_string(r.first.second));
    }
    return missing;
}

// The newest version of a cell of a layer: its pixels as the store decodes them (empty when
// they cannot be), and the row ids of the versions its chain reads, its own first.
struct NewestCell {
    std::vector<unsigned char> pixels;
    std::vector<long long> chain;
};
// By layer, x and y.
typedef std::map<std::tuple<int, int, int>, NewestCell> NewestCells;

// The newest version of each cell of each layer in the (sound) file at path.
inline NewestCells ReadNewestCells(const std::string& path) {
    NewestCells newest;
    store_test::RawDb raw(path);
    for (const std::string& row :
         raw.rows("SELECT layerID, posX, posY, MAX(StrokeID) FROM StrokesDataInfo GROUP BY layerID, posX, posY")) {
        int layer = 0, x = 0, y = 0, stroke = 0;
        std::sscanf(row.c_str(), "%d|%d|%d|%d", &layer, &x, &y, &stroke);
        NewestCell& n = newest[std::make_tuple(layer, x, y)];
        n.pixels = raw.cell(stroke, x, y);
        for (int s = stroke;;) {
            n.chain.push_back(
                std::stoll(raw.one("SELECT rowid FROM StrokesDataInfo WHERE StrokeID = " + std::to_string(s) +
                                   " AND posX = " + std::to_string(x) + " AND posY = " + std::to_string(y))));
            const std::string form = raw.form(s, x, y);
            if (form.compare(0, 6, "delta ") != 0) break;
            s = std::stoi(form.substr(form.find(" of ") + 4));
        }
    }
    return newest;
}

// The newest cells of a drawing whose versions are all rows `readable` says the file opened still
// holds and that the canvas does not show as they were painted: a line for each.
inline std::vector<std::string> CellsNotShown(CanvasHandle handle, const NewestCells& newest,
                                              const std::function<bool(long long rowid)>& readable) {
    std::vector<std::string> wrong;
    for (const auto& n : newest) {
        bool whole = !n.second.pixels.empty();
        for (long long link : n.second.chain) whole = whole && readable(link);
        if (!whole) continue;
        const int layer = std::get<0>(n.first), x = std::get<1>(n.first), y = std::get<2>(n.first);
        const unsigned char* shown = ZPD_Layer_GetCellBuffer(handle, layer, x, y, 1);
        const std::string where =
            "layer " + std::to_string(layer) + " cell " + std::to_string(x) + "," + std::to_string(y);
        if (shown == nullptr)
            wrong.push_back(where + " is not shown");
        else if (!std::equal(n.second.pixels.begin(), n.second.pixels.end(), shown))
            wrong.push_back(where + " is shown otherwise");
    }
    return wrong;
}

// The cells of the first 4 x 4 a layer of the canvas shows (empty for none).
inline std::vector<std::vector<unsigned char>> LayerCells(CanvasHandle handle, int layer) {
    std::vector<std::vector<unsigned char>> cells;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char* c = ZPD_Layer_GetCellBuffer(handle, layer, x, y, 1);
            cells.emplace_back(c != nullptr ? std::vector<unsigned char>(c, c + CELL_BYTES)
                                            : std::vector<unsigned char>());
        }
    return cells;
}

}  // namespace drawing_rows
