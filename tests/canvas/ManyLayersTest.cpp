// A drawing whose layer table holds many rows, as anyone can make one by adding rows to the file:
// it opens with every layer, shows what its painted layer holds, takes a stroke and its undo, and
// the layers that show nothing cost no thumbnail, texture or thread of their own (the process
// grows by far less than a thumbnail per layer). And the filter lists that opening reads for all
// layers at once are each layer's own, as far as the history stands.
#include <unistd.h>

#include <cstdio>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

// Layer rows added to the drawing.
const int kExtraLayers = 20000;
// What the process may grow by for each added layer that shows nothing. One 256 x 256
// thumbnail alone is 256 KiB.
const long long kBytesPerEmptyLayer = 32 * 1024;

long long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

class ManyLayersTest : public CanvasTest {
protected:
    std::vector<unsigned char> Thumbnail(int layer) {
        int w = 0, h = 0;
        EXPECT_EQ(ZPD_Layer_GetThumbSize(handle, layer, &w, &h), 0);
        std::vector<unsigned char> rgba(size_t(w) * h * 4, 0xAB);
        EXPECT_EQ(ZPD_Layer_GetThumbData(handle, layer, rgba.data()), 0);
        return rgba;
    }
    static bool Transparent(const std::vector<unsigned char>& rgba) {
        for (unsigned char b : rgba)
            if (b != 0) return false;
        return true;
    }
    std::vector<std::string> FilterNames(int layer) {
        std::vector<std::string> names;
        for (int i = 0; i < ZPD_Layer_GetImageFiltersCount(handle, layer); ++i) {
            char name[ZPD_FILTER_NAME_MAX] = {0};
            ZPD_Layer_GetFilterName(handle, layer, i, name);
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(ManyLayersTest, ThousandsOfLayerRowsOpenWholeShowTheDrawingAndTakeAStroke) {
    // One painted layer, the drawing as it shows then, and its thumbnail.
    const int painted = ZPD_Layer_GetActive(handle);
    Stroke(Brush(), 0x3060C0, 30, 60, 220, 90);
    const std::vector<unsigned char> shownAlone = Shown();
    const std::vector<unsigned char> paintedThumbnail = Thumbnail(painted);
    ASSERT_FALSE(Transparent(paintedThumbnail));
    Close();

    // Rows of visible, opaque, empty paint layers above it, added to the file.
    {
        RawDb db(path);
        ASSERT_TRUE(db.exec("BEGIN"));
        for (int id = painted + 1; id <= painted + kExtraLayers; ++id)
            ASSERT_TRUE(db.exec("INSERT INTO Layer VALUES(" + std::to_string(id) + ",0," + std::to_string(id) +
                                ",1,0,0,255,0,0,0,0,0,0,0)"));
        ASSERT_TRUE(db.exec("COMMIT"));
    }

    const long long before = ResidentBytes();
    Open();
    ASSERT_EQ(ZPD_Layer_GetCount(handle), kExtraLayers + 1);
    EXPECT_EQ(ZPD_GetDocumentDamage(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), painted);
    const std::vector<unsigned char> shown = Shown();
    EXPECT_TRUE(shown == shownAlone) << "the drawing shows otherwise with empty layers above it";
    const long long grown = ResidentBytes() - before;
    EXPECT_LT(grown, kBytesPerEmptyLayer * kExtraLayers)
        << "opening grew the process by " << grown / 1024 << " KiB, " << grown / kExtraLayers << " bytes a layer";

    EXPECT_TRUE(Thumbnail(painted) == paintedThumbnail);
    for (int order : {1, kExtraLayers / 2, kExtraLayers}) {
        const int layer = ZPD_Layer_GetIDWithOrder(handle, order);
        EXPECT_EQ(layer, painted + order);
        EXPECT_TRUE(Transparent(Thumbnail(layer))) << "layer " << layer;
    }

    // The top layer takes a stroke over the drawing, which its undo takes away again.
    const int top = ZPD_Layer_GetIDWithOrder(handle, kExtraLayers);
    ASSERT_EQ(ZPD_Layer_SetActive(handle, top), 0);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(Brush(), 0x20A040, 20, 200, 230, 40);
    EXPECT_FALSE(Shown() == shownAlone) << "the stroke on the top layer does not show";
    EXPECT_FALSE(Transparent(Thumbnail(top)));
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(Shown() == shownAlone) << "the undone stroke still shows";
}

TEST_F(ManyLayersTest, EachLayerOpensWithItsOwnFilterListAsFarAsTheHistoryStands) {
    const int first = ZPD_Layer_GetActive(handle);
    const int second = ZPD_Layer_Add(handle, 1);
    const int third = ZPD_Layer_Add(handle, 2);
    ASSERT_GT(second, first);
    ASSERT_GT(third, second);
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, first, "Brightness"), 0);
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, third, "Grayscale"), 0);
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, third, "Brightness"), 0);
    ASSERT_EQ(ZPD_Layer_AddImageFilter(handle, second, "Grayscale"), 0);
    // The last change undone: the drawing is left where the history stands.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_TRUE(FilterNames(second).empty());

    Reopen();
    EXPECT_EQ(FilterNames(first), std::vector<std::string>({"Brightness"}));
    EXPECT_TRUE(FilterNames(second).empty()) << FilterNames(second).size();
    EXPECT_EQ(FilterNames(third), std::vector<std::string>({"Grayscale", "Brightness"}));

    // Redone, the change is the second layer's again.
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(FilterNames(second), std::vector<std::string>({"Grayscale"}));
}

}  // namespace
