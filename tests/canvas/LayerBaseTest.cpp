// The state every layer shares: its row in the layer table, previews, and the filter list that
// follows the document's filter events.
#include "LayerTestUtil.h"

#include <cstring>

using namespace layer_test;

namespace {

class LayerBase : public LayerTest {
protected:
    qv_layer_info SavedRow(int layerID) {
        std::vector<qv_layer_info> rows;
        EXPECT_EQ(db->GetLayerInfo(layerID, rows), 0);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? qv_layer_info{} : rows[0];
    }

    // A filter list text: one item per algorithm id, its opacity set to the given value.
    std::string FilterText(const std::vector<std::pair<int, float>>& filters) {
        std::vector<_structAlgorithmItem> items;
        for (const auto& f : filters) {
            _structAlgorithmItem item;
            EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(f.first, item), 0);
            item.vectorParam[0].value.fValue = f.second;
            items.push_back(item);
        }
        return db->SerialStringAlgorithms(items);
    }

    void LogFilterEvent(int layerID, const std::string& text) {
        myeventinfo ev;
        ev.EventIndex = ++eventIndex;
        ev.EventClass = 70;
        ev.StrokeID = 1;
        ev.Para1 = float(layerID);
        ev.FileName = text;
        db->SaveEventInfo(&ev);
        db->WaitFinfishSaving();
    }

    static std::vector<int> Types(CVirtualLayer& layer, std::vector<float>* opacities = nullptr) {
        std::vector<int> ids;
        for (int i = 0; i < layer.GetImageFiltersCount(); ++i) {
            int index = 0;
            ids.push_back(
                CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(layer.GetFilterName(i), index));
            if (opacities) opacities->push_back(layer.GetFilterParam(i, 0).fValue);
        }
        return ids;
    }

    int eventIndex = 0;
};

TEST_F(LayerBase, RowIsSavedByTheCommittingSettersOnly) {
    qv_layer_info row = Row(3);
    CPaintLayer layer(&row, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
    layer.SetOrderPara(2.5);
    EXPECT_EQ(SavedRow(3).dOrder, 2.5);

    // An uncommitted opacity changes what is drawn, not the row...
    layer.SetAlpha(100, false);
    EXPECT_EQ(layer.GetAlpha(), 100);
    EXPECT_EQ(layer.GetLastSavedAlpha(), 255);
    EXPECT_EQ(SavedRow(3).nAlpha, 255);
    // ...until another setter saves the row with it.
    layer.SetVisible(false);
    qv_layer_info saved = SavedRow(3);
    EXPECT_EQ(saved.nAlpha, 100);
    EXPECT_EQ(saved.bVisible, 0);
    EXPECT_EQ(layer.GetLastSavedAlpha(), 255);

    layer.SetAlpha(80, true);
    EXPECT_EQ(layer.GetLastSavedAlpha(), 80);
    layer.MoveOffsetPos(-7, 12);
    layer.SetLayerLimited(ZP_RECT{1, 2, 30, 40});
    layer.SetMethodToCombine(5);
    saved = SavedRow(3);
    EXPECT_EQ(saved.nAlpha, 80);
    EXPECT_EQ(saved.nOffsetX, -7);
    EXPECT_EQ(saved.nOffsetY, 12);
    EXPECT_EQ(saved.nLeft, 1);
    EXPECT_EQ(saved.nTop, 2);
    EXPECT_EQ(saved.nWidth, 30);
    EXPECT_EQ(saved.nHeight, 40);
    EXPECT_EQ(saved.nMethod, 5);
    EXPECT_EQ(saved.bDelete, 0);
    EXPECT_EQ(saved.layerType, PAINT_LAYER);
}

TEST_F(LayerBase, PreviewsAreReportedOnlyWhileSet) {
    qv_layer_info row = Row(4);
    CPaintLayer layer(&row, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
    int x = 111, y = 222;
    EXPECT_EQ(layer.GetPreviewMovingOffset(x, y), -1);
    EXPECT_EQ(x, 111);
    layer.PreviewMovingOffset(-5, 9);
    EXPECT_EQ(layer.GetPreviewMovingOffset(x, y), 0);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 9);
    layer.MoveOffsetPos(-5, 9);
    EXPECT_EQ(layer.GetPreviewMovingOffset(x, y), -1);

    QVAffineTransform t = QVAffineTransformMake(2, 0, 0, 2, 3, 4), out{};
    EXPECT_EQ(layer.GetPreviewMovingTransform(out), -1);
    layer.PreviewMovingTransform(t);
    ASSERT_EQ(layer.GetPreviewMovingTransform(out), 0);
    EXPECT_EQ(std::memcmp(&out, &t, sizeof t), 0);
    layer.CancelPreviewTransform();
    EXPECT_EQ(layer.GetPreviewMovingTransform(out), -1);
}

TEST_F(LayerBase, FiltersAreRebuiltFromTheNewestFilterEvent) {
    LogFilterEvent(6, FilterText({{IMAGE_ALGORITHM_NEGATIVE, 1.0f}}));
    const std::string text = FilterText(
        {{IMAGE_ALGORITHM_GRAYSCALE, 0.25f}, {IMAGE_ALGORITHM_NEGATIVE, 0.5f}, {IMAGE_ALGORITHM_BRIGHTNESS, 0.75f}});
    LogFilterEvent(6, text);
    LogFilterEvent(7, FilterText({}));  // another layer's list

    qv_layer_info row = Row(6);
    CPaintLayer layer(&row, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
    std::vector<float> opacities;
    EXPECT_EQ(Types(layer, &opacities),
              (std::vector<int>{IMAGE_ALGORITHM_GRAYSCALE, IMAGE_ALGORITHM_NEGATIVE, IMAGE_ALGORITHM_BRIGHTNESS}));
    EXPECT_EQ(opacities, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(layer.GetLastSavedImgFiltersSerialString(), text);

    qv_layer_info other = Row(8);
    CPaintLayer plain(&other, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
    EXPECT_EQ(plain.GetImageFiltersCount(), 0);
    EXPECT_EQ(plain.GetLastSavedImgFiltersSerialString(), "");

    // A list that does not decode, or names algorithms that do not exist, gives no filters.
    for (const std::string& bad : {std::string("\x01garbage;;;{"), std::string("999|x|1"), std::string(2000, 'z')}) {
        LogFilterEvent(11, bad);
        qv_layer_info r = Row(11);
        CPaintLayer odd(&r, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
        EXPECT_EQ(odd.GetImageFiltersCount(), 0);
    }
}

TEST_F(LayerBase, FilterTextStepsRemoveAndReinsertOneFilter) {
    const std::string two = FilterText({{IMAGE_ALGORITHM_GRAYSCALE, 0.3f}, {IMAGE_ALGORITHM_BRIGHTNESS, 0.6f}});
    const std::string three = FilterText(
        {{IMAGE_ALGORITHM_GRAYSCALE, 0.3f}, {IMAGE_ALGORITHM_NEGATIVE, 0.9f}, {IMAGE_ALGORITHM_BRIGHTNESS, 0.6f}});
    LogFilterEvent(9, three);
    qv_layer_info row = Row(9);
    CPaintLayer layer(&row, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);

    layer.SetImageFiltersFromSerialString(two);
    EXPECT_EQ(Types(layer), (std::vector<int>{IMAGE_ALGORITHM_GRAYSCALE, IMAGE_ALGORITHM_BRIGHTNESS}));
    EXPECT_EQ(layer.GetLastSavedImgFiltersSerialString(), layer.GetImgFiltersSerialString());

    layer.SetImageFiltersFromSerialString(three);
    std::vector<float> opacities;
    EXPECT_EQ(Types(layer, &opacities),
              (std::vector<int>{IMAGE_ALGORITHM_GRAYSCALE, IMAGE_ALGORITHM_NEGATIVE, IMAGE_ALGORITHM_BRIGHTNESS}));
    EXPECT_FLOAT_EQ(opacities[1], 0.9f);
    EXPECT_EQ(layer.GetLastSavedImgFiltersSerialString(), layer.GetImgFiltersSerialString());
    EXPECT_EQ(layer.GetImgFiltersSerialString(), three);

    // Same length: the values follow the text.
    layer.SetImageFiltersFromSerialString(FilterText(
        {{IMAGE_ALGORITHM_GRAYSCALE, 0.1f}, {IMAGE_ALGORITHM_NEGATIVE, 0.2f}, {IMAGE_ALGORITHM_BRIGHTNESS, 0.4f}}));
    opacities.clear();
    Types(layer, &opacities);
    EXPECT_EQ(opacities, (std::vector<float>{0.1f, 0.2f, 0.4f}));
}

TEST_F(LayerBase, FilterEditingAndBadIndices) {
    qv_layer_info row = Row(10);
    CPaintLayer layer(&row, ZP_RECT{0, 0, 256, 256}, db.get(), nullptr, nullptr, 0);
    const std::string negative = CImageFilter(0, IMAGE_ALGORITHM_NEGATIVE).GetFilterName();

    EXPECT_EQ(layer.AddImageFilter("no such filter"), -1);
    EXPECT_EQ(layer.GetImageFiltersCount(), 0);
    ASSERT_EQ(layer.AddImageFilter(negative), 0);
    EXPECT_EQ(layer.GetFilterName(0), negative);
    EXPECT_EQ(layer.GetLastSavedImgFiltersSerialString(), layer.GetImgFiltersSerialString());

    // An uncommitted value leaves the saved text; a committed one updates it.
    const std::string saved = layer.GetLastSavedImgFiltersSerialString();
    VARIABLE_VALUE v{};
    v.fValue = 0.4f;
    EXPECT_EQ(layer.SetFilterParam(0, 0, v, false), 0);
    EXPECT_FLOAT_EQ(layer.GetFilterParam(0, 0).fValue, 0.4f);
    EXPECT_EQ(layer.GetLastSavedImgFiltersSerialString(), saved);
    EXPECT_EQ(layer.SetFilterParam(0, 0, v, true), 0);
    EXPECT_NE(layer.GetLastSavedImgFiltersSerialString(), saved);

    for (int bad : {-1, 1, 100}) {
        EXPECT_EQ(layer.GetFilterName(bad), "") << bad;
        EXPECT_EQ(layer.SetFilterParam(bad, 0, v, true), -1) << bad;
        EXPECT_EQ(layer.RemoveImageFilter(bad), -1) << bad;
        VARIABLE_VALUE zero = layer.GetFilterParam(bad, 0);
        EXPECT_EQ(zero.nValue, 0) << bad;
    }
    EXPECT_EQ(layer.RemoveImageFilter(0), 0);
    EXPECT_EQ(layer.GetImageFiltersCount(), 0);
}

}  // namespace
