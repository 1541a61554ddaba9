// The canvas view's layer table and layer commands: the canvas view is the data source and
// delegate of the layer panel's table. Rows run from the top layer down: row r shows the layer
// at order position count - 1 - r, and a row's tag is that order position.
#include "DrawView.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "BarControls.h"
#include "CCControlButton.h"
#include "CITableViewCell.h"
#include "CCDirector.h"
#include "MainView.h"
#include "ShellBridge.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "support/CCNotificationCenter.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// The children of a row, by tag.
constexpr int kTagEyeButton = 456;
constexpr int kTagTextBadge = 12345;
constexpr int kTagThumbnail = 123456;
const CCSize kEyeButtonSize(18, 12);
constexpr float kEyeButtonX = 28;
// In this engine lower priority numbers are offered a touch first, so the negative value puts the
// eye ahead of handlers at the default of 0.
constexpr int kEyeButtonTouchPriority = -10;
const char* const kFrameImage = "Layer_cell_thumbNail.png";
const char* const kTextBadgeImage = "layer_cell_thumbNali_text.png";
const char* const kVisibleImage = "layer_cell_visible.png";
const char* const kInvisibleImage = "layer_cell_invisible.png";
const char* const kVisibleSelectedImage = "layer_cell_visible_selected.png";
const char* const kInvisibleSelectedImage = "layer_cell_invisible_selected.png";
// The thumbnails stand 10 points shorter than the row; the picture 4 points inside its frame.
constexpr float kThumbnailInset = 10;
constexpr float kPictureInset = 4;

// The size the picture of a row fills: the frame scaled to the thumbnail height, less the inset.
CCSize pictureBox(const CCSize& frameImage, float thumbHeight) {
    // Example: a 60 by 50 frame image at thumbnail height 40 becomes 48 wide, which leaves a 44 by
    // 36 box after the inset. A frame image without height counts as square, which also avoids
    // dividing by zero.
    const float width = frameImage.height > 0 ? frameImage.width * thumbHeight / frameImage.height : thumbHeight;
    return CCSize(width - kPictureInset, thumbHeight - kPictureInset);
}

// Scales a sprite so that its content fills the box, flipped vertically (the library's rows run
// bottom to top).
void fitSprite(CCSprite* sprite, const CCSize& box) {
    // The content size is the unscaled one, so the factors replace the old scale instead of piling
    // up on it. Width and height are scaled separately: content of 100 by 50 in a box of 44 by 36
    // gets 0.44 and 0.72. An empty sprite keeps its scale.
    const CCSize size = sprite->getContentSize();
    if (size.width > 0 && size.height > 0) {
        sprite->setScaleX(box.width / size.width);
        sprite->setScaleY(box.height / size.height);
    }
    sprite->setFlipY(true);
}

// The button's two control states stand for the layer's visibility: normal carries the visible
// image, highlighted the invisible one. The active flag only chooses between the plain and the
// selected pair, so callers set visibility separately through setHighlighted().
void setEyeImages(CCControlButton* eye, bool active) {
    eye->setBackgroundSpriteForState(BarControls::nineSlice(active ? kVisibleSelectedImage : kVisibleImage),
                                     extension::CCControlStateNormal);
    eye->setBackgroundSpriteForState(BarControls::nineSlice(active ? kInvisibleSelectedImage : kInvisibleImage),
                                     extension::CCControlStateHighlighted);
    eye->setPreferredSize(kEyeButtonSize);
}

}  // namespace

CCSize DrawView::cellSizeForTable(extension::CCTableView*) { return m_sizeTableCell; }

unsigned int DrawView::numberOfCellsInTableView(extension::CCTableView*) {
    m_nLayerCount = getLayerCount();
    // The count is clamped before the cast because a negative value would turn into a huge
    // unsigned row count.
    return static_cast<unsigned int>(std::max(0, m_nLayerCount));
}

// Builds only the parts that rows have in common. tableCellAtIndex() later finds the eye, badge
// and thumbnail by their tags and fills in the layer's state, so a row can be reused for another
// layer. The frame has no tag because it is not touched again.
CITableViewCell* DrawView::makeLayerRow() {
    const float cw = m_sizeTableCell.width;
    const float ch = m_sizeTableCell.height;
    const float t = ch - kThumbnailInset;
    CITableViewCell* cell = CITableViewCell::create();
    cell->setCellDragEnabled(true);
    cell->setContentSize(m_sizeTableCell);

    CCControlButton* eye = BarControls::imageButton(kVisibleImage, kEyeButtonSize);
    setEyeImages(eye, false);
    eye->setTag(kTagEyeButton);
    eye->setPosition(CCPoint(kEyeButtonX, ch / 2));
    eye->setTouchPriority(kEyeButtonTouchPriority);
    eye->addTargetWithActionForControlEvents(this, cccontrol_selector(DrawView::onLayerVisible),
                                             extension::CCControlEventTouchUpInside);
    cell->addChild(eye, 1);

    const CCPoint centre(cw / 2 - 5, ch / 2);
    CCSprite* frame = BarControls::sprite(kFrameImage, CCSize(t, t));
    const CCSize frameImage = frame->getContentSize();
    // One factor serves both axes, so the frame keeps its proportions. pictureBox() derives its
    // width from the same image size, which keeps the picture inside the frame.
    if (frameImage.height > 0) {
        frame->setScale(t / frameImage.height);
    }
    frame->setPosition(centre);
    cell->addChild(frame, 1);

    CCSprite* badge = BarControls::sprite(kTextBadgeImage, CCSize(t, t));
    badge->setTag(kTagTextBadge);
    badge->setPosition(centre);
    cell->addChild(badge, 1);

    // The badge image is only a placeholder that gives the sprite a content size until a layer's
    // picture arrives.
    CCSprite* thumbnail = BarControls::sprite(kTextBadgeImage, CCSize(t, t));
    thumbnail->setTag(kTagThumbnail);
    thumbnail->setPosition(centre);
    // This first fit also stores the box: showLayerThumbnail() reads it back as content size times
    // scale, so the sprite must be fitted before the row is used.
    fitSprite(thumbnail, pictureBox(frameImage, t));
    cell->addChild(thumbnail, 1);
    return cell;
}

// Replaces the sprite's picture with the middle part of the layer's thumbnail. If the size, the
// memory, the pixel data or the texture cannot be had, the sprite keeps the picture it already
// has.
void DrawView::showLayerThumbnail(CCSprite* thumbnail, int layer) {
    int tw = 0;
    int th = 0;
    if (ZPD_Layer_GetThumbSize(m_hCanvas, layer, &tw, &th) != 0 || tw <= 0 || th <= 0) {
        return;
    }
    // The widening to size_t comes first so that the product is not computed in int. The nothrow
    // form returns null on failure, which the next check relies on. Each pixel takes 4 bytes.
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[static_cast<size_t>(tw) * th * 4]);
    if (rgba == nullptr || ZPD_Layer_GetThumbData(m_hCanvas, layer, rgba.get()) != 0) {
        return;
    }
    // The part of the layer the window shows at 100 %: the thumbnail's centre, scaled by the
    // window's share of the display. A window wider or taller than the display shows all of it.
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float sx = visible.width / kDisplaySize;
    const float sy = visible.height / kDisplaySize;
    // With a thumbnail 100 wide and a window half as wide as the display, the crop is 50 wide and
    // starts at column 25. The limits keep it between one pixel and the full thumbnail, so the
    // copy below stays inside the source.
    const int cw = std::min(tw, std::max(1, static_cast<int>(tw * sx)));
    const int ch = std::min(th, std::max(1, static_cast<int>(th * sy)));
    const int left = (tw - cw) / 2;
    const int top = (th - ch) / 2;
    std::unique_ptr<unsigned char[]> crop(new (std::nothrow) unsigned char[static_cast<size_t>(cw) * ch * 4]);
    if (crop == nullptr) {
        return;
    }
    // Rows are copied one at a time because a source row is tw pixels long and a cropped row only
    // cw. With tw 100, left 25 and top 10, the first copy starts at pixel 1025, byte 4100.
    for (int row = 0; row < ch; ++row) {
        std::copy_n(rgba.get() + (static_cast<size_t>(top + row) * tw + left) * 4, static_cast<size_t>(cw) * 4,
                    crop.get() + static_cast<size_t>(row) * cw * 4);
    }
    CCTexture2D* texture = new CCTexture2D();
    if (texture->initWithData(crop.get(), kCCTexture2DPixelFormat_RGBA8888, cw, ch, CCSize(cw, ch))) {
        // The box must be taken before the texture changes, since setTextureRect() replaces the
        // content size. A sprite 100 wide at scale 0.44 has a box of 44; a new picture 50 wide
        // then gets scale 0.88, and the size on screen stays the same.
        const CCSize box(thumbnail->getContentSize().width * thumbnail->getScaleX(),
                         thumbnail->getContentSize().height * thumbnail->getScaleY());
        thumbnail->setTexture(texture);
        thumbnail->setTextureRect(CCRect(0, 0, cw, ch));
        thumbnail->setOpacity(255);
        fitSprite(thumbnail, box);
    }
    // Gives up the reference from new on both paths; after a successful load the sprite holds its
    // own.
    texture->release();
}

// Takes a used row from the table if there is one, otherwise builds one, then sets everything that
// depends on the layer. Nothing a reused row shows may be assumed to fit the new layer.
extension::CCTableViewCell* DrawView::tableCellAtIndex(extension::CCTableView* table, unsigned int idx) {
    const int count = m_hCanvas != nullptr ? ZPD_Layer_GetCount(m_hCanvas) : 0;
    m_nLayerCount = count;
    auto* cell = dynamic_cast<CITableViewCell*>(table != nullptr ? table->dequeueCell() : nullptr);
    if (cell == nullptr) {
        cell = makeLayerRow();
    }
    // With 3 layers, row 0 gets order 2 and row 2 gets order 0. A row past the end gives a
    // negative order and is returned without layer content.
    const int order = count - 1 - static_cast<int>(idx);
    cell->setTag(order);
    if (m_hCanvas == nullptr || order < 0) {
        return cell;
    }
    const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, order);
    const int type = ZPD_Layer_GetType(m_hCanvas, layer);
    CCNode* badge = cell->getChildByTag(kTagTextBadge);
    auto* thumbnail = dynamic_cast<CCSprite*>(cell->getChildByTag(kTagThumbnail));
    // Type 1 is a text layer, which shows the badge instead of a picture. Both branches set both
    // children because a reused row may come from the other kind of layer.
    if (type == 1) {
        if (badge != nullptr) badge->setVisible(true);
        if (thumbnail != nullptr) thumbnail->setVisible(false);
    } else {
        if (badge != nullptr) badge->setVisible(false);
        if (thumbnail != nullptr) {
            thumbnail->setVisible(true);
            showLayerThumbnail(thumbnail, layer);
        }
    }
    auto* eye = dynamic_cast<CCControlButton*>(cell->getChildByTag(kTagEyeButton));
    const bool active = layer == ZPD_Layer_GetActive(m_hCanvas);
    if (eye != nullptr) {
        setEyeImages(eye, active);
        // Highlighted means hidden here, matching the image pairs set by setEyeImages().
        eye->setHighlighted(!ZPD_Layer_IsVisible(m_hCanvas, layer));
    }
    cell->setHighlight(active);
    // Filling the active layer's row also brings the tool into line with the layer: a text layer
    // ends drawing or erasing in favour of the text tool, and a layer of type 0 or 2 ends the text
    // mode in favour of the brush. Reloading that row can therefore change the tool.
    if (active) {
        MainView* main = mainView();
        if (main != nullptr && type == 1 && (m_eState == kPelorStateDraw || m_eState == kPelorStateEraser)) {
            main->toolText();
        } else if (main != nullptr && (type == 0 || type == 2) && m_eState == kPelorStateText) {
            main->toolBrush();
        }
    }
    return cell;
}

void DrawView::tableCellTouched(extension::CCTableView*, extension::CCTableViewCell* cell) {
    if (m_hCanvas == nullptr || cell == nullptr) {
        return;
    }
    // A changed transform has to be dealt with first, so the touch only raises the alert and the
    // active layer stays.
    if (m_bTransformChanged) {
        alertApplyTransform();
        return;
    }
    const int count = ZPD_Layer_GetCount(m_hCanvas);
    // The old row has to be worked out before SetActive, because afterwards the active layer is
    // already the new one.
    const int oldRow = count - 1 - ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas));
    const int order = count - 1 - static_cast<int>(cell->getIdx());
    const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, order);
    if (layer < 0) {
        return;
    }
    ZPD_Layer_SetActive(m_hCanvas, layer);
    refreshLayerCache();
    cbLayerswitched();
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    // Both rows are reloaded so that the old one loses its highlight and the new one gains it. If
    // the active row itself was touched, both messages name the same row.
    centre->postNotification("notificationTableViewReloadCell", CCInteger::create(oldRow));
    centre->postNotification("notificationTableViewReloadCell", CCInteger::create(static_cast<int>(cell->getIdx())));
}

void DrawView::tableCellMoved(int from, int to) {
    std::printf("%d,%d\n", from, to);
    std::fflush(stdout);
    if (m_hCanvas == nullptr) {
        return;
    }
    const int count = ZPD_Layer_GetCount(m_hCanvas);
    const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, count - 1 - from);
    if (layer < 0) {
        return;
    }
    // Rows count from the top and orders from the bottom: with 4 layers, a drop on row 1 gives
    // order 2. A negative target, or one past the last row, ends at order 0, the bottom.
    const int order = to < 0 ? 0 : std::max(0, count - 1 - to);
    ZPD_Layer_ChangeOrder(m_hCanvas, layer, order);
    refreshLayerCache();
    ZPD_StartRefreshing(m_hCanvas);
}

void DrawView::onLayerVisible(CCObject* sender, unsigned int) {
    auto* eye = dynamic_cast<CCControlButton*>(sender);
    if (eye == nullptr || eye->getParent() == nullptr || m_hCanvas == nullptr) {
        return;
    }
    // The parent is the row, and its tag is the order position that tableCellAtIndex() stored
    // there.
    const int layer = ZPD_Layer_GetIDWithOrder(m_hCanvas, eye->getParent()->getTag());
    if (layer < 0) {
        return;
    }
    ZPD_Layer_SetVisible(m_hCanvas, layer, !ZPD_Layer_IsVisible(m_hCanvas, layer));
    // The eye shows what the canvas shows: a change the library refused (the drawing's file can
    // no longer be written, and the painter was told) leaves it as it was.
    eye->setHighlighted(!ZPD_Layer_IsVisible(m_hCanvas, layer));
}

void DrawView::addLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (m_bTransformChanged) {
        alertApplyTransform();
        return;
    }
    // One above the active layer's order places the new layer directly over it.
    ZPD_Layer_Add(m_hCanvas, ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) + 1);
    cbLayerswitched();
}

void DrawView::addLayer2() {
    if (m_hCanvas == nullptr) {
        return;
    }
    // Observers are called before the layer exists, so they still find the old layer count.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTableViewAddLayer");
    ZPD_Layer_Add2(m_hCanvas, ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) + 1, 1);
    refreshLayerCache();
}

void DrawView::deleteLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    // The last layer is kept, so a canvas does not lose its only layer here. The switch callback
    // below runs in either case.
    if (ZPD_Layer_GetCount(m_hCanvas) > 1) {
        ZPD_Layer_Delete(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), false);
        refreshLayerCache();
    }
    cbLayerswitched();
}

void DrawView::clearLayer() {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    const int type = ZPD_Layer_GetType(m_hCanvas, active);
    // Types 0 and 2 have their content cleared; a text layer gets an empty text instead and stays
    // in the stack.
    if (type == 0 || type == 2) {
        ZPD_Layer_Clear(m_hCanvas, active);
    } else if (type == 1) {
        ZPD_LayerText_SetText(m_hCanvas, active, "");
    }
    ZPD_StartRefreshingActiveLayer(m_hCanvas);
    cbLayerswitched();
}

void DrawView::cancelSeletion() {
    if (m_hCanvas != nullptr) {
        // The selection mask has a layer id of its own, so dropping the selection is a layer
        // deletion with that id.
        ZPD_Layer_Delete(m_hCanvas, ZPD_GetSelectionMaskID(m_hCanvas), false);
    }
}

int DrawView::getLayerCount() { return m_hCanvas != nullptr ? ZPD_Layer_GetCount(m_hCanvas) : 0; }

// The results are zeroed before the canvas is checked, so without a canvas the caller gets an
// empty rectangle. The four pointers must not be null.
void DrawView::getBoundsRect(int* x, int* y, int* w, int* h) {
    *x = *y = *w = *h = 0;
    if (m_hCanvas != nullptr) {
        ZPD_GetBoundRect(m_hCanvas, -1, x, y, w, h);
    }
}

void DrawView::LayerPos_SetAlpha(int alpha, bool commit) {
    if (m_hCanvas == nullptr) {
        return;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    if (active >= 0 && ZPD_Layer_SetAlpha(m_hCanvas, active, alpha, commit) == ZPD_ERR_STORE_FAILED) {
        // refused (the drawing's file can no longer be written): the slider shows the opacity the
        // canvas shows
        LayerPos_refreshBarInfo(active);
    }
}

// Returns -1 when there is no canvas or no active layer, so callers must tell that apart from an
// opacity.
int DrawView::LayerPos_GetAlpha() {
    if (m_hCanvas == nullptr) {
        return -1;
    }
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    return active >= 0 ? ZPD_Layer_GetAlpha(m_hCanvas, active) : -1;
}

// Reads the opacity back from the canvas rather than taking it from the caller, which is what lets
// LayerPos_SetAlpha() undo a refused slider move.
void DrawView::LayerPos_refreshBarInfo(int layer) {
    if (m_hCanvas == nullptr) {
        return;
    }
    CCDictionary* info = CCDictionary::create();
    info->setObject(CCInteger::create(ZPD_Layer_GetAlpha(m_hCanvas, layer)), "Alpha");
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationLayerPosSetLayerAlpha", info);
}
