// The canvas's state on opening and its layer list: order values, reordering, activation on
// delete, opacity commits, the selection mask, copies and the getters for unknown ids.
#include "CanvasTestUtil.h"

#include "kestrum/VirtualLayer.h"

using namespace canvas_test;

namespace {

// Values come out in the order GetLayers() returns the layers, so comparing against a literal list
// checks both the numbers and the sort from bottom to top.
std::vector<double> Orders(CPaintCanvas* c) {
    std::vector<double> out;
    for (CVirtualLayer* l : c->GetLayers()) out.push_back(l->GetOrderPara());
    return out;
}

}  // namespace

TEST_F(CanvasTest, NewDocumentStartsWithOneActivePaintLayerAndItsEvent) {
    const std::vector<qv_layer_info> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].layerID, 1);
    EXPECT_EQ(rows[0].layerType, PAINT_LAYER);
    EXPECT_EQ(rows[0].dOrder, 1.0);
    EXPECT_EQ(rows[0].bVisible, 1);
    EXPECT_EQ(rows[0].nAlpha, 255);
    EXPECT_EQ(rows[0].bActive, 1);
    const std::vector<myeventinfo> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].EventIndex, 1);
    EXPECT_EQ(events[0].EventClass, EVENT_LAYER_ADD);
    EXPECT_EQ(events[0].StrokeID, 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 1);
    // No stroke is stored yet and the layer's own event carries stroke id 0, so the first id to
    // hand out is 1.
    EXPECT_EQ(canvas()->GetStrokeID(), 1);
    // The first layer's refresh completes and tells the host once.
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(Calls().Count(1, 0), 1);

    // Reopened, the row is found and no layer is added; the canvas is idle.
    Reopen();
    EXPECT_EQ(Rows().size(), 1u);
    // Both indexes come back from the stored log. Its single event has index 1, and reopening must
    // not add another.
    EXPECT_EQ(canvas()->GetEventIndex(), 1);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), 1);
    EXPECT_EQ(canvas()->GetRefreshStatus(), REFRESH_STATUS_IDLE);
}

TEST_F(CanvasTest, NewLayersTakeOrderValuesBetweenTheirNeighbours) {
    // Layers at 1.0 and 2.0.
    ASSERT_EQ(ZPD_Layer_Add(handle, 1), 2);
    ASSERT_EQ(Orders(canvas()), (std::vector<double>{1.0, 2.0}));
    // With layers at 1.0 and 2.0, a position at or below 0 gives 0.9, just under the bottom layer.
    // Position 1 gives the midpoint, (1.0 + 2.0) / 2 = 1.5. Position 2 or more gives the top value
    // plus one, 3.0. Out-of-range positions are clamped this way and not refused.
    const struct {
        int order;
        double value;
    } cases[] = {{-3, 0.9}, {0, 0.9}, {1, 1.5}, {2, 3.0}, {7, 3.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(canvas()->GetInsertValueForNewLayer(c.order), c.value) << c.order;

    // Adding at order 0 puts the new layer at the bottom, active alone, and logs its order.
    ASSERT_EQ(ZPD_Layer_Add(handle, 0), 3);
    EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, 0), 3);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 3);
    // The flags are summed over all rows, so a total of 1 shows that the previously active layer's
    // stored flag was cleared too.
    int active = 0;
    for (const qv_layer_info& r : Rows()) active += r.bActive;
    EXPECT_EQ(active, 1);
    const myeventinfo last = Events().back();
    EXPECT_EQ(last.EventClass, EVENT_LAYER_ADD);
    EXPECT_EQ(last.Para1, 3.0f);
    EXPECT_EQ(last.Para2, 0.0f);
    EXPECT_EQ(last.Para3, 0.0f);
}

TEST_F(CanvasTest, ChangeOrderRewritesTheMovedLayersOrderValue) {
    // The new value is worked out from the layers that remain once the moved one is taken out.
    // Moving 2 to 0 leaves 1.0 and 2.0, and the bottom slot gives 0.9. Moving 0 to 2 leaves 2.0
    // and 3.0, and the top slot gives 3.0 + 1 = 4.0. Moving 0 to 1 leaves the same pair, and the
    // slot between them gives 2.5.
    const struct {
        int fromOrder, toOrder;
        double value;
    } cases[] = {{2, 0, 0.9}, {0, 2, 4.0}, {0, 1, 2.5}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own new document, because a move changes the order values and the
        // expected numbers hold only when starting from 1.0, 2.0, 3.0. The path has to change
        // between closing and opening.
        Close();
        path = dir.file("order" + std::to_string(n++) + ".qvdb");
        Open();
        ZPD_Layer_Add(handle, 1);
        ZPD_Layer_Add(handle, 2);
        ASSERT_EQ(Orders(canvas()), (std::vector<double>{1.0, 2.0, 3.0}));
        const int id = ZPD_Layer_GetIDWithOrder(handle, c.fromOrder);
        ASSERT_EQ(ZPD_Layer_ChangeOrder(handle, id, c.toOrder), 0);
        EXPECT_EQ(ZPD_Layer_GetOrder(handle, id), c.toOrder);
        EXPECT_DOUBLE_EQ(canvas()->GetLayerFromLayerID(id)->GetOrderPara(), c.value);
        // The count matters as much as the value: it fails if the move wrote a second row for the
        // same layer, and also if no row matched, when the comparison inside the loop would never
        // run.
        int rows = 0;
        for (const qv_layer_info& r : Rows()) {
            if (r.layerID != id) continue;
            ++rows;
            EXPECT_DOUBLE_EQ(r.dOrder, c.value);
        }
        EXPECT_EQ(rows, 1);
        const myeventinfo ev = Events().back();
        EXPECT_EQ(ev.EventClass, EVENT_LAYER_CHANGE_ORDER);
        EXPECT_EQ(ev.Para2, float(c.toOrder));
        EXPECT_EQ(ev.Para3, float(c.fromOrder));
        // Unchanged order: nothing logged; out of range: -1.
        const size_t logged = Events().size();
        EXPECT_EQ(ZPD_Layer_ChangeOrder(handle, id, c.toOrder), 0);
        // Three layers have positions 0 to 2, so 3 is the first one out of range. Unlike adding a
        // layer, moving one does not clamp the position.
        EXPECT_EQ(ZPD_Layer_ChangeOrder(handle, id, 3), -1);
        EXPECT_EQ(ZPD_Layer_ChangeOrder(handle, 77, 0), -1);
        EXPECT_EQ(Events().size(), logged);
    }
}

TEST_F(CanvasTest, DeletingAnActiveLayerActivatesANeighbourAndTheLastLayerStays) {
    // Bottom to top: 1, 2, 3.
    ZPD_Layer_Add(handle, 1);
    ZPD_Layer_Add(handle, 2);
    // Deleting the active top layer 3 activates 2, the one below. Deleting the active middle layer
    // 2 activates 3, so the layer above is preferred when there is one. Deleting 2 while 1 is
    // active leaves 1 active.
    const struct { int activate, remove, expectActive; } cases[] = {{3, 3, 2}, {2, 2, 3}, {1, 2, 1}};
    int n = 0;
    for (const auto& c : cases) {
        Close();
        path = dir.file("del" + std::to_string(n++) + ".qvdb");
        Open();
        ZPD_Layer_Add(handle, 1);
        ZPD_Layer_Add(handle, 2);
        // The result is not checked, since layer 3 is already active after being added and
        // activating an active layer returns -1.
        ZPD_Layer_SetActive(handle, c.activate);
        ASSERT_EQ(ZPD_Layer_Delete(handle, c.remove, false), 0);
        EXPECT_EQ(ZPD_Layer_GetActive(handle), c.expectActive) << c.activate << " " << c.remove;
        EXPECT_EQ(ZPD_Layer_GetType(handle, c.remove), -1);
        const myeventinfo ev = Events().back();
        EXPECT_EQ(ev.EventClass, EVENT_LAYER_DELETE);
        // Para4 records whether the deleted layer was the active one.
        EXPECT_EQ(ev.Para4, c.activate == c.remove ? 1.0f : 0.0f);
        // The row stays, flagged deleted.
        bool found = false;
        for (const qv_layer_info& r : Rows()) found |= r.layerID == c.remove;
        EXPECT_FALSE(found);
    }
    // Down to one layer: that one is never deleted.
    const int a = ZPD_Layer_GetIDWithOrder(handle, 0);
    ASSERT_EQ(ZPD_Layer_Delete(handle, a, false), 0);
    const int last = ZPD_Layer_GetIDWithOrder(handle, 0);
    const size_t logged = Events().size();
    EXPECT_EQ(ZPD_Layer_Delete(handle, last, false), -1);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), last);
    EXPECT_EQ(Events().size(), logged);
    // Strokes still have a layer to go into.
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_GT(Stroke(b, 0xFF, 20, 20, 60, 60), 0);
}

TEST_F(CanvasTest, OpacityDragsShowOnlyAndTheCommitLogsTheSavedValue) {
    ASSERT_TRUE(PumpUntilIdle());
    const size_t logged = Events().size();
    EXPECT_EQ(ZPD_Layer_SetAlpha(handle, 1, 100, false), 0);
    EXPECT_EQ(ZPD_Layer_SetAlpha(handle, 1, 120, false), 0);
    EXPECT_EQ(ZPD_Layer_GetAlpha(handle, 1), 120);
    // The drag has changed the live layer to 120, but the stored row keeps 255 until a call passes
    // true.
    EXPECT_EQ(Rows()[0].nAlpha, 255);
    EXPECT_EQ(Events().size(), logged);
    EXPECT_EQ(ZPD_Layer_SetAlpha(handle, 1, 130, true), 0);
    EXPECT_EQ(Rows()[0].nAlpha, 130);
    const myeventinfo ev = Events().back();
    EXPECT_EQ(ev.EventClass, EVENT_LAYER_SET_ALPHA);
    EXPECT_EQ(ev.Para2, 130.0f);
    // The old value logged is the last committed one, 255, and not the 120 shown just before the
    // commit, so the whole drag counts as one change from 255 to 130.
    EXPECT_EQ(ev.Para3, 255.0f);
    // Committing the value that is already saved is reported as -1, the same result as for an
    // unknown layer.
    EXPECT_EQ(ZPD_Layer_SetAlpha(handle, 1, 130, true), -1);
    EXPECT_EQ(ZPD_Layer_SetAlpha(handle, 9, 10, true), -1);
}

TEST_F(CanvasTest, UnknownIdsAndOrdersGiveTheDocumentedValues) {
    int x = 5, y = 6, w = 0, h = 0;
    // An unknown id reads as visible and at position 0, which are also valid answers for a real
    // layer. To find out whether a layer exists, use a getter that returns -1, such as the type.
    EXPECT_TRUE(ZPD_Layer_IsVisible(handle, 42));
    EXPECT_EQ(ZPD_Layer_GetOrder(handle, 42), 0);
    EXPECT_EQ(ZPD_Layer_GetType(handle, 42), -1);
    EXPECT_EQ(ZPD_Layer_GetAlpha(handle, 42), -1);
    EXPECT_EQ(ZPD_Layer_GetOffset(handle, 42, &x, &y), -1);
    // On failure the caller's variable keeps its value.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(ZPD_Layer_GetThumbSize(handle, 42, &w, &h), -1);
    EXPECT_EQ(ZPD_Layer_GetThumbData(handle, 42, nullptr), -1);
    for (int order : {-1, 1, 1000}) EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, order), -1) << order;
    // The braced list makes all six calls for an id before the inner loop looks at the first
    // result.
    for (int id : {42, -1})
        for (int r : {ZPD_Layer_SetActive(handle, id), ZPD_Layer_SetVisible(handle, id, false),
                      ZPD_Layer_SetOffset(handle, id, 1, 1), ZPD_Layer_Clear(handle, id), ZPD_Layer_Copy(handle, id),
                      ZPD_Layer_Convert(handle, id, 0)})
            EXPECT_EQ(r, -1);
    EXPECT_EQ(ZPD_Layer_SetActive(handle, 1), -1);  // already active
    EXPECT_EQ(ZPD_Layer_Add2(handle, 0, 9), -1);
    // Combine returns 0 here although layers 2 and 3 do not exist, so the layer count and the
    // event log below are what show that nothing happened.
    EXPECT_EQ(ZPD_Layer_Combine(handle, 1, 2, 3), 0);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    // The one event is the first layer's own creation; none of the calls above logged anything.
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(CanvasTest, TheSelectionMaskIsCreatedOnceAndSortsLast) {
    EXPECT_EQ(ZPD_GetSelectionMaskID(handle), -1);
    EXPECT_EQ(ZPD_Layer_Add2(handle, 0, SELECTION_LAYER), SELECTION_LAYER_FIRST_ID);
    EXPECT_EQ(ZPD_Layer_Add2(handle, 0, SELECTION_LAYER), -1);
    // Position 5 is past the end, yet the new layer lands below the mask, giving 1, 2, mask. The
    // mask's id does not use up an ordinary one, so this layer gets 2.
    ASSERT_EQ(ZPD_Layer_Add(handle, 5), 2);
    EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, 2), SELECTION_LAYER_FIRST_ID);
    // The count leaves the mask out, although position 2 still finds it. A loop bounded by the
    // count therefore never reaches the mask.
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
    EXPECT_EQ(ZPD_GetSelectionMaskID(handle), SELECTION_LAYER_FIRST_ID);
    const std::vector<int> classes = Classes();
    EXPECT_EQ(classes, (std::vector<int>{EVENT_LAYER_ADD, EVENT_LAYER_CREATE_SELECTION_MASK, EVENT_LAYER_ADD}));
    // Switching the mask operation on makes strokes go into the mask; off again logs again.
    EXPECT_EQ(ZPD_EnableSeletionLayerOperation(handle, true), 0);
    // Two notions of active layer exist while the mask operation is on: GetRealActiveLayer gives
    // the mask, while the export keeps reporting layer 2.
    EXPECT_EQ(canvas()->GetRealActiveLayer()->GetLayerID(), SELECTION_LAYER_FIRST_ID);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
    EXPECT_EQ(ZPD_EnableSeletionLayerOperation(handle, true), 0);
    EXPECT_EQ(ZPD_EnableSeletionLayerOperation(handle, false), 0);
    int fifteen = 0;
    for (int c : Classes()) fifteen += c == EVENT_ENABLE_SELECTION_OPERATION;
    // Three calls were made, but the repeated switch to true changes nothing and logs nothing,
    // leaving one event for on and one for off.
    EXPECT_EQ(fifteen, 2);
}

TEST_F(CanvasTest, ACopyIsAPaintLayerAndItsRowSaysSo) {
    void* b = Brush();
    // A never painted layer has nothing to copy.
    EXPECT_EQ(ZPD_Layer_Copy(handle, 1), -1);
    const int image = ZPD_Layer_Add2(handle, 1, IMAGE_LAYER);
    ASSERT_EQ(image, 2);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 30, 30, 90, 90);
    // A copy takes one stroke id of its own, as painting would, which is checked right after it.
    const int strokeBefore = canvas()->GetStrokeID();
    ASSERT_EQ(ZPD_Layer_Copy(handle, image), 0);
    EXPECT_EQ(canvas()->GetStrokeID(), strokeBefore + 1);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 3);
    EXPECT_EQ(ZPD_Layer_GetType(handle, 3), PAINT_LAYER);
    // The copy goes directly above its source: the image layer is at position 1, the copy at 2.
    EXPECT_EQ(ZPD_Layer_GetOrder(handle, 3), 2);
    int rows = 0;
    for (const qv_layer_info& r : Rows()) {
        if (r.layerID != 3) continue;
        ++rows;
        EXPECT_EQ(r.layerType, PAINT_LAYER);
    }
    EXPECT_EQ(rows, 1);
    const myeventinfo ev = Events().back();
    EXPECT_EQ(ev.EventClass, EVENT_LAYER_COPY);
    EXPECT_EQ(ev.Para1, float(image));
    EXPECT_EQ(ev.Para2, 3.0f);
    // The copy shows the source's pixels.
    ASSERT_TRUE(PumpUntilIdle());
    // The source is hidden so that it cannot supply the pixel read below. The point (60, 60) is
    // halfway along the stroke from (30, 30) to (90, 90).
    ZPD_Layer_SetVisible(handle, image, false);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_NE(PixelAt(canvas()->GetActiveTexture(), 60, 60) & 0xFF, 0u);
}

TEST_F(CanvasTest, ConvertingATextLayerPaintsItsTextIntoANewLayerAbove) {
    const int text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
    ASSERT_EQ(text, 2);
    // A paint layer cannot be converted.
    EXPECT_EQ(ZPD_Layer_Convert(handle, 1, TEXT_LAYER), ZPD_ERR_WRONG_LAYER_TYPE);
    ASSERT_EQ(ZPD_LayerText_SetFont(handle, text, "", 48, 0), 0);
    ASSERT_EQ(ZPD_LayerText_SetText(handle, text, "Pelorin"), 0);
    ASSERT_TRUE(PumpUntilIdle());
    const ZP_RECT bound = canvas()->GetLayerFromLayerID(text)->GetBoundRect();
    ASSERT_GT(bound.width, 0);
    const int stroke = canvas()->GetStrokeID();

    ASSERT_EQ(ZPD_Layer_Convert(handle, text, PAINT_LAYER), 0);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke + 1);
    EXPECT_EQ(ZPD_Layer_GetType(handle, 3), PAINT_LAYER);
    EXPECT_EQ(ZPD_Layer_GetOrder(handle, 3), 2);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 3);
    EXPECT_EQ(ZPD_Layer_GetType(handle, text), TEXT_LAYER);  // the text layer stays
    const myeventinfo ev = Events().back();
    EXPECT_EQ(ev.EventClass, EVENT_LAYER_CONVERT);
    EXPECT_EQ(ev.Para2, 3.0f);

    // Shown alone, the new layer has the text's pixels where the text layer had them.
    ASSERT_TRUE(PumpUntilIdle());
    // The new layer is active now, so the text layer beneath it is drawn into the below texture.
    // This has to be read before the text layer is hidden.
    const std::vector<unsigned char> asText = Pixels(canvas()->GetBelowTexture());
    ZPD_Layer_SetVisible(handle, text, false);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> painted = Pixels(canvas()->GetActiveTexture());
    int differing = 0, inked = 0;
    // Starting at 3 and stepping by 4 compares only the fourth byte of each pixel, its alpha. A
    // difference of up to 8 is tolerated per pixel, and the pixels beyond that must number less
    // than a twentieth of the inked ones: with 1000 inked, at most 49.
    for (size_t i = 3; i < painted.size(); i += 4) {
        inked += painted[i] > 128;
        differing += std::abs(int(painted[i]) - int(asText[i])) > 8;
    }
    EXPECT_GT(inked, 100);
    EXPECT_LT(differing, inked / 20);

    // Undo removes the new layer; redo converts again from the stored cells.
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);  // the visibility change
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetType(handle, 3), -1);
    // One redo step brings back the conversion alone; the visibility change stays undone.
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(ZPD_Layer_GetType(handle, 3), PAINT_LAYER);
}
