// For the canvas tests of a document that can no longer be written: what the canvas shows (its
// layers, bottom to top, and its picture), the rows of the document's file, and whether a copy
// saved with ZPD_SaveCopyTo, opened as a drawing of its own, shows the same and holds nothing but
// the store's own tables.
#pragma once

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "kestrum/files/Schema.h"

namespace canvas_test {

// A layer as the canvas shows it.
struct ShownLayer {
    int id = 0;
    bool visible = false;
    int alpha = 0;
    int x = 0, y = 0;
    bool operator==(const ShownLayer& o) const {
        return id == o.id && visible == o.visible && alpha == o.alpha && x == o.x && y == o.y;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ShownLayer& l) {
    return out << "{layer " << l.id << (l.visible ? " shown" : " hidden") << " alpha " << l.alpha << " at " << l.x
               << "," << l.y << "}";
}

// The layers of the canvas, bottom to top.
inline std::vector<ShownLayer> ShownLayers(CanvasHandle handle) {
    std::vector<ShownLayer> layers;
    for (int order = 0; order < ZPD_Layer_GetCount(handle); ++order) {
        ShownLayer l;
        l.id = ZPD_Layer_GetIDWithOrder(handle, order);
        l.visible = ZPD_Layer_IsVisible(handle, l.id);
        l.alpha = ZPD_Layer_GetAlpha(handle, l.id);
        ZPD_Layer_GetOffset(handle, l.id, &l.x, &l.y);
        layers.push_back(l);
    }
    return layers;
}

// Every row of the drawing's layer table, cells and log in the file at path, each as one text
// (a cell with its stored bytes), sorted.
inline std::vector<std::string> FileRows(const std::string& path) {
    store_test::RawDb raw(path, store_test::OnDisk{});
    std::vector<std::string> rows;
    for (const char* sql : {"SELECT 'layer', * FROM Layer",
                            "SELECT 'cell', StrokeID, posX, posY, layerID, hex(getData) FROM StrokesDataInfo",
                            "SELECT 'event', * FROM EventDataInfo"}) {
        const std::vector<std::string> some = raw.rows(sql);
        rows.insert(rows.end(), some.begin(), some.end());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows of before that after lacks.
inline std::vector<std::string> RowsLost(const std::vector<std::string>& before,
                                         const std::vector<std::string>& after) {
    std::vector<std::string> lost;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
    return lost;
}

// The objects of the drawing raw reads that the store never makes: triggers, views, and indexes
// other than its own and those SQLite keeps for a table's key.
inline std::vector<std::string> ObjectsNotTheStores(store_test::RawDb& raw) {
    std::vector<std::string> foreign;
    for (const std::string& object : raw.rows("SELECT type || ' ' || name FROM sqlite_master WHERE type <> 'table' "
                                              "AND name NOT LIKE 'sqlite_autoindex_%'")) {
        bool own = false;
        for (const kestrum_files::StoreIndex& index : kestrum_files::kStoreIndexes)
            own = own || object == std::string("index ") + index.name;
        if (!own) foreign.push_back(object);
    }
    return foreign;
}

class CopyShowsTheCanvasTest : public CanvasTest {
protected:
    // Saves a copy of the canvas's document, opens it instead, and expects it to show what the
    // canvas showed, layer by layer and pixel by pixel, and to hold no object of another program.
    void ExpectACopyShowsWhatIsShown() {
        const std::vector<ShownLayer> layers = ShownLayers(handle);
        const std::vector<unsigned char> picture = Shown();
        const std::string copy = dir.file("copy.qvdb");
        ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
        Close();
        {
            store_test::RawDb raw(copy);
            EXPECT_EQ(ObjectsNotTheStores(raw), std::vector<std::string>())
                << "the copy holds another program's object";
        }
        path = copy;
        Open();
        EXPECT_EQ(ShownLayers(handle), layers) << "the copy's layers are not those shown";
        EXPECT_TRUE(Shown() == picture) << "the copy shows another picture";
    }
};

// A canvas of three layers with a stroke on each, for tests of what becomes of them.
class ThreeLayersTest : public CopyShowsTheCanvasTest {
public:
    using CanvasTest::handle;

    // Three layers, a stroke on each, all of it in the file.
    void PaintThreeLayers() {
        brush = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
        ASSERT_GE(ZPD_Layer_Add(handle, 2), 0);
        for (int i = 0; i < 3; ++i) {
            ids[i] = ZPD_Layer_GetIDWithOrder(handle, i);
            ZPD_Layer_SetActive(handle, ids[i]);
            StrokeOn(i, 0x3060C0 + 0x200000 * i);
        }
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    }
    // Layer i's stroke, the same path each time.
    int StrokeOn(int i, unsigned colour) { return Stroke(brush, colour, 20 + 70 * i, 20, 60 + 70 * i, 230); }

    void* brush = nullptr;
    int ids[3] = {};
};

}  // namespace canvas_test
