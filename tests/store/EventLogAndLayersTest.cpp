// Event log readers and cuts, and the layer table.
#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "kestrum/store/Database.h"
#include "TempDir.h"

using pelorin_test::TempDir;
using store_test::Event;

namespace {

// Gives each test an empty store of its own, so event indexes can start afresh in every test.
class EventLog : public ::testing::Test {
protected:
    void SetUp() override {
        db_.reset(new CDatabase(dir_.file("e.pel").c_str(), 8000));
        ASSERT_TRUE(db_->IsOpen());
    }
    // Saves the events in the order given and waits for the save to finish, so a reader called
    // next sees all of them. The loop copies each event because list elements are const and the
    // save call takes a pointer it could write through.
    void Log(std::initializer_list<myeventinfo> events) {
        for (myeventinfo ev : events) db_->SaveEventInfo(&ev);
        db_->WaitFinfishSaving();
    }
    // Must stay declared before the store: members are destroyed in reverse order, so the store
    // closes its file before the folder goes.
    TempDir dir_;
    std::unique_ptr<CDatabase> db_;
};

}  // namespace

TEST_F(EventLog, NeighbourReadersWithAndWithoutSkippingStrokePoints) {
    EXPECT_EQ(db_->GetMaxEventIndex(), 0);
    // The arguments are index, class and stroke. Indexes 8 and 9 are left free, to show that a
    // search may start from or cross a gap.
    Log({Event(1, 10, 1), Event(2, 5, 1), Event(3, 11, 1), Event(4, 5, 2), Event(5, 5, 2), Event(6, 5, 2),
         Event(7, 11, 2), Event(10, 30, 3)});
    struct Case {
        bool next;
        int from;
        bool skip;
        int expected;  // -99: nothing found, the caller's index comes back
    };
    // The starting index is never returned itself. Going on from 3 gives 4, but skipping passes
    // the class 5 events 4, 5 and 6 and gives 7. Going back from 9, which does not exist, gives 7.
    const Case cases[] = {
        {true, 3, true, 7},     {true, 3, false, 4},    {true, 7, false, -99}, {true, 7, true, 10},
        {true, 10, true, -99},  {false, 11, false, 10}, {false, 10, true, 7},  {false, 7, true, 3},
        {false, 1, false, -99}, {false, 9, false, 7},   {false, 7, false, 6},
    };
    for (const Case& c : cases) {
        myeventinfo out;
        out.EventIndex = -99;
        int r = c.next ? db_->GetNextEventInfo(&out, c.from, c.skip) : db_->GetLastEventInfo(&out, c.from, c.skip);
        EXPECT_EQ(r, c.expected) << (c.next ? "next" : "last") << " from " << c.from << (c.skip ? " skipping" : "");
        EXPECT_EQ(out.EventIndex, c.expected);
    }
    EXPECT_EQ(db_->GetMaxEventIndex(), 10);
    EXPECT_EQ(db_->GetMaxEventIndexStroke(2), 7);
    EXPECT_EQ(db_->GetMaxEventIndexStroke(9), 0);
    EXPECT_EQ(db_->GetStrokeFromEventIndex(4), 2);
    EXPECT_EQ(db_->GetStrokeFromEventIndex(8), -1);
    EXPECT_EQ(db_->GetEventClassFromEventIndex(10), 30);
    EXPECT_EQ(db_->GetEventClassFromEventIndex(8), -1);
    // Up to index 6, stroke 2 has only class 5 events and does not count yet, so the answer is
    // stroke 1. Its class 11 event at 7 makes it count.
    EXPECT_EQ(db_->GetMaxStrokeClassFromEventIndex(6), 1);
    EXPECT_EQ(db_->GetMaxStrokeClassFromEventIndex(7), 2);
}

TEST_F(EventLog, NewestEventOfAClassForALayer) {
    // Layer ids of 32768 and more (selection masks start at 99999) must match exactly too.
    const int layers[] = {2, 12, 40000, 99999, 100000};
    int index = 1;
    for (int layer : layers) {
        Log({Event(index, 61, 1, static_cast<float>(layer), "text of " + std::to_string(layer))});
        ++index;
    }
    // These get indexes 6 and 7, as a braced list is evaluated from left to right. The value 2.5
    // must not be taken for layer 2, which a comparison cut to whole numbers would do.
    Log({Event(index++, 61, 4, 2.5f, "between"), Event(index++, 61, 5, 2.0f, "newer for 2")});
    struct Case {
        int layer, stroke, result;
        std::string text;
    };
    // A layer or stroke of -1 leaves that condition out. Layer 2 alone gives the newest, event 7;
    // with stroke 1 it gives event 1; with stroke 3 nothing matches, and the caller's text must
    // stay as it was.
    const Case cases[] = {
        {2, -1, 0, "newer for 2"},       {2, 1, 0, "text of 2"},          {12, -1, 0, "text of 12"},
        {40000, -1, 0, "text of 40000"}, {99999, -1, 0, "text of 99999"}, {100000, -1, 0, "text of 100000"},
        {3, -1, -1, "untouched"},        {2, 3, -1, "untouched"},         {-1, -1, 0, "newer for 2"},
    };
    for (const Case& c : cases) {
        myeventinfo out;
        out.FileName = "untouched";
        EXPECT_EQ(db_->GetMaxEventFromClass(&out, 61, c.layer, c.stroke), c.result) << c.layer;
        EXPECT_EQ(out.FileName, c.text) << c.layer;
    }
    myeventinfo out;
    EXPECT_EQ(db_->GetMaxEventFromClass(&out, 62, -1, -1), -1);
}

TEST_F(EventLog, CutsKeepTheirClasses) {
    Log({Event(9, 11, 1), Event(11, 5, 2), Event(12, 3, 2), Event(13, 8, 2), Event(14, 11, 2), Event(15, 7, 2),
         Event(16, 6, 1)});
    // Of the events above 10, those at 14 and 16 (classes 11 and 6) go, while 12, 13 and 15
    // (classes 3, 8 and 7) stay. Event 9 lies below the cut.
    EXPECT_EQ(db_->DeleteAboveEvents(10), 0);
    myeventinfo ev;
    std::vector<int> left;
    // When nothing follows, the call returns the index already in ev, which equals i, and the loop
    // ends.
    for (int i = 0; db_->GetNextEventInfo(&ev, i, true) > i; i = ev.EventIndex) left.push_back(ev.EventIndex);
    EXPECT_EQ(left, (std::vector<int>{9, 12, 13, 15}));
    std::vector<myeventinfo> backgrounds;
    EXPECT_EQ(db_->GetAllSetBackgroundEvents(backgrounds), 0);
    EXPECT_EQ(backgrounds.size(), 0u);  // class 6 after 10 was deleted

    EXPECT_EQ(db_->AlterEventsStrokeID(1), 0);
    EXPECT_EQ(db_->GetStrokeFromEventIndex(12), 1);
    // This cut spares no class: 12, 13 and 15 go as well. The bound itself is kept, so 9 is the
    // newest.
    EXPECT_EQ(db_->DeleteAboveAllEvents(9), 0);
    EXPECT_EQ(db_->GetMaxEventIndex(), 9);
}

TEST(LayerTable, RowsIdsAndDeletion) {
    TempDir dir;
    CDatabase db(dir.file("l.pel").c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    // Starts with one row in it, to show that a search that finds nothing also empties the
    // caller's list.
    std::vector<qv_layer_info> rows(1);
    EXPECT_EQ(db.GetLayerInfo(-1, rows), -1);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(db.GetMaxLayerID(false), 0);

    for (int id : {1, 2, 3, 4, 99999, 100000}) {
        qv_layer_info row = {id, id >= 99999 ? 3 : 0, id + 0.5, 1, -5, 6, 128, 0, 0, 0, 1, 2, 3, 4};
        db.UpdateOrCreateLayer(&row);
    }
    // Uses an id that is already there, so the write must replace the row and not add a second
    // one. The differing values would expose columns stored or read in the wrong order.
    qv_layer_info replaced = {2, 1, 2.5, 0, 7, 8, 9, 1, 1, 0, 10, 20, 30, 40};
    db.UpdateOrCreateLayer(&replaced);
    ASSERT_EQ(db.GetLayerInfo(2, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    const qv_layer_info& r = rows[0];
    EXPECT_EQ(
        std::vector<double>({double(r.layerID), double(r.layerType), r.dOrder, double(r.bVisible), double(r.nOffsetX),
                             double(r.nOffsetY), double(r.nAlpha), double(r.nMethod), double(r.bActive),
                             double(r.bDelete), double(r.nLeft), double(r.nTop), double(r.nWidth), double(r.nHeight)}),
        std::vector<double>({2, 1, 2.5, 0, 7, 8, 9, 1, 1, 0, 10, 20, 30, 40}));

    // The flag comes first and the layer id second. The row only becomes hidden from the readers;
    // clearing the flag further down brings it back.
    EXPECT_EQ(db.UpdateDeleteLayer(1, 3), 0);
    EXPECT_EQ(db.GetLayerInfo(3, rows), -1);
    // Without the argument set, the layers at 99999 and 100000 are left out, so the next ordinary
    // id can follow on from 4.
    EXPECT_EQ(db.GetMaxLayerID(false), 4);
    EXPECT_EQ(db.GetMaxLayerID(true), 100000);
    ASSERT_EQ(db.GetLayerInfo(-1, rows), 0);
    std::vector<int> ids;
    for (auto& row : rows) ids.push_back(row.layerID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 99999, 100000}));
    EXPECT_EQ(db.UpdateDeleteLayer(0, 3), 0);
    EXPECT_EQ(db.GetLayerInfo(3, rows), 0);

    // Unlike the flag, this removes the row itself, and the highest ordinary id falls to 3.
    EXPECT_EQ(db.DeleteLayer(4), 0);
    EXPECT_EQ(db.GetMaxLayerID(false), 3);
    EXPECT_EQ(db.DeleteLayersInfo(), 0);
    EXPECT_EQ(db.GetMaxLayerID(true), 0);
}
