// The layer panel: layer table, background row and layer buttons.
#include "LayerPanel.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "BarControls.h"
#include "DrawView.h"
#include "NameList.h"
#include "ShellBridge.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "kestrum/kestrum.h"
#include "media/ImageDecoder.h"
#include "support/CCNotificationCenter.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// Builds the floating layer panel and keeps its scroll position and background row up to date. The
// constructor stacks the button strip, the background row and the layer table from the bottom up;
// the canvas view supplies the table's rows, and the add and delete buttons forward to it. Adding
// a layer sets m_bAdded, which the next tableViewReload uses up to move the scroll offset by one
// row. Background names come in through setBackgroundCell, which has showBackgroundImage put up a
// thumbnail or falls back to the bare frame.
const char* const kCellImage = "layer_cell_normal.png";
const char* const kLayerBackgroundImage = "layer_cell_layerbg.png";
const char* const kStripImage = "colorpanel_bottom.png";
const char* const kAddImage = "layer_btn_add.png";
const char* const kDeleteImage = "layer_btn_del.png";
const char* const kClearImage = "Layer_btn_clear.png";
const CCSize kButtonSize(30, 20);
// The background row's touch rectangle in the panel (it does not follow the cell size).
const CCRect kBackgroundRowRect(0, 25, 200, 50);
// The background thumbnail and its label stand left and right of the row's middle.
constexpr float kThumbnailOffset = -40;
constexpr float kLabelOffset = 30;
constexpr float kWheelStep = 3;
// The name of a plain background.
const char* const kPlainBackground = "null";

}  // namespace

LayerPanel::LayerPanel(CCSize panelSize, CCSize cellSize, DrawView* view) : m_pView(view) {
    setClassName("LayerPanel");
    CIPanel::setContentSize(panelSize);
    removeButtonDone();
    const float w = panelSize.width;
    const float h = panelSize.height;
    const float cw = cellSize.width;
    const float ch = cellSize.height;
    const float t = getPanelBarHeight();

    // Without a view there is nothing to supply rows, so m_pTable stays null; the methods that use
    // the table test for that.
    if (view != nullptr) {
        // The table takes what the strip, the background row and the title bar leave. For a panel
        // 400 high with a cell of 50 and a bar of 20 that is 400 - 25 - 50 - 20 = 305, from y = 75
        // up to 380.
        m_pTable = CITableView::create(view, CCSize(w, h - kStripHeight - ch - t));
        m_pTable->setDirection(extension::kCCScrollViewDirectionVertical);
        m_pTable->setPosition(CCPoint(0, ch + kStripHeight));
        m_pTable->setDelegate(view);
        m_pTable->setVerticalFillOrder(extension::kCCTableViewFillTopDown);
        addChild(m_pTable, 0);
        m_pTable->reloadData();
    }

    m_pBackgroundCell = CCLayer::create();
    m_pBackgroundCell->setPosition(CCPoint(0, kStripHeight));
    m_pBackgroundCell->setContentSize(cellSize);
    addChild(m_pBackgroundCell, 1);
    CCSprite* cell = BarControls::sprite(kCellImage, cellSize);
    // Width and height are scaled separately, so the image fills the whole cell whatever its own
    // proportions.
    cell->setScaleX(cw / cell->getContentSize().width);
    cell->setScaleY(ch / cell->getContentSize().height);
    cell->setPosition(CCPoint(cw / 2, ch / 2));
    m_pBackgroundCell->addChild(cell, 0);
    CCSprite* layerBackground = BarControls::sprite(kLayerBackgroundImage, CCSize(ch, ch));
    // One scale for both sides keeps the frame's proportions and leaves 5 above and below: a cell
    // of 50 shows a frame 40 high.
    layerBackground->setScale((ch - 10) / layerBackground->getContentSize().height);
    layerBackground->setPosition(CCPoint(cw / 2 + kThumbnailOffset, ch / 2));
    m_pBackgroundCell->addChild(layerBackground, 1);
    CCLabelTTF* label = BarControls::label("Background");
    label->setPosition(CCPoint(cw / 2 + kLabelOffset, ch / 2));
    m_pBackgroundCell->addChild(label, 1);
    // The same height as the frame; showBackgroundImage sizes its thumbnails from it, so the two
    // should change together.
    m_fThumbHeight = ch - 10;

    m_pBottomStrip = CCLayer::create();
    m_pBottomStrip->setPosition(CCPoint(0, 0));
    m_pBottomStrip->setContentSize(CCSize(w, kStripHeight));
    addChild(m_pBottomStrip, 1);
    CCSprite* strip = BarControls::sprite(kStripImage, CCSize(w, kStripHeight));
    strip->setScaleX(w / strip->getContentSize().width);
    strip->setScaleY(kStripHeight / strip->getContentSize().height);
    strip->setPosition(CCPoint(w / 2, 12));
    m_pBottomStrip->addChild(strip, 0);

    struct ButtonSpec {
        const char* image;
        CCPoint centre;
        const char* tooltip;
        extension::SEL_CCControlHandler action;
        CCControlButton** field;
    };
    // Each entry carries the address of the member that is to hold its button, so the loop below
    // can fill in all three fields.
    const ButtonSpec buttons[] = {
        {kAddImage, CCPoint(w - 55, 12), "Add layer", cccontrol_selector(LayerPanel::onAddLayer), &m_pAddButton},
        {kDeleteImage, CCPoint(w - 25, 12), "Delete layer", cccontrol_selector(LayerPanel::onDeleteLayer),
         &m_pDeleteButton},
        {kClearImage, CCPoint(25, 12), "Clear layer", cccontrol_selector(LayerPanel::onClearLayer), &m_pClearButton},
    };
    for (const ButtonSpec& spec : buttons) {
        CCControlButton* button = BarControls::imageButton(spec.image, kButtonSize);
        // With adjusting on, the button would fit its background to its title instead of taking
        // the preferred size set next.
        button->setAdjustBackgroundImage(false);
        button->setPreferredSize(kButtonSize);
        button->setTouchPriority(kButtonTouchPriority);
        button->setPosition(spec.centre);
        button->addTargetWithActionForControlEvents(this, spec.action, extension::CCControlEventTouchUpInside);
        m_pBottomStrip->addChild(button, 1);
        addToolTip(button, spec.tooltip);
        *spec.field = button;
    }

    // The destructor removes these two observers by the same names, so a name added here has to be
    // removed there too.
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(this, notificationSelector(LayerPanel::tableViewReload), "notificationTableViewReload",
                        nullptr);
    centre->addObserver(this, notificationSelector(LayerPanel::setTableViewAddLayer), "notificationTableViewAddLayer",
                        nullptr);
}

LayerPanel::~LayerPanel() {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->removeObserver(this, "notificationTableViewReload");
    centre->removeObserver(this, "notificationTableViewAddLayer");
    removeAllChildren();
    // Removing the children drops the parent's hold on the table; this release gives up the
    // panel's own reference, so it comes after the last use of m_pTable.
    if (m_pTable != nullptr) {
        m_pTable->release();
    }
}

bool LayerPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // The base class decides first: a touch it declines never opens the background panel.
    if (!CIPanel::ccTouchBegan(touch, event)) {
        return false;
    }
    // The touch is converted to the panel's own coordinates, so the test holds wherever the panel
    // has been moved. The row opens on touch down, not on release.
    if (kBackgroundRowRect.containsPoint(convertTouchToNodeSpace(touch))) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationBackgroundPanelOpen");
    }
    return true;
}

void LayerPanel::tableViewReload(CCObject*) {
    if (m_pTable == nullptr) {
        return;
    }
    // Read before the reload, which may move the content, and put back in corrected form at the
    // end.
    CCPoint offset = m_pTable->getContentOffset();
    // Rows hang from the top of the content, so one more row needs an offset one row lower to keep
    // the same rows in view. In a view 305 high, 9 rows have their top at 305 - 450 = -145 and 10
    // rows at -195, just 50 less.
    if (m_bAdded) {
        offset.y -= kRowHeight;
        m_bAdded = false;
    }
    m_pTable->reloadData();
    const float viewHeight = static_cast<float>(static_cast<int>(m_pTable->getViewSize().height));
    const float rowsHeight = kRowHeight * (m_pView != nullptr ? m_pView->getLayerCount() : 0);
    // An offset of viewHeight - rowsHeight shows the first row at the top, and 0 shows the last
    // row at the bottom. With a view of 305, 3 rows (150) all fit and get 155. With 10 rows (500)
    // the range is -195 to 0: an offset of 20 becomes 0, -300 becomes -195, and -100 stays.
    if (viewHeight - rowsHeight >= 0) {
        offset.y = viewHeight - rowsHeight;
    } else if (offset.y > 0) {
        offset.y = 0;
    } else if (offset.y < 0 && viewHeight - offset.y > rowsHeight) {
        offset.y = viewHeight - rowsHeight;
    }
    m_pTable->setContentOffset(offset, false);
}

// A flag, not a count: several additions before one reload still move the offset by a single row.
void LayerPanel::setTableViewAddLayer(CCObject*) { m_bAdded = true; }

void LayerPanel::updateCell(CCObject* object) {
    auto* row = dynamic_cast<CCInteger*>(object);
    if (row == nullptr || m_pTable == nullptr || m_pView == nullptr) {
        return;
    }
    const int index = row->getValue();
    // The check comes before the cast to unsigned, which would turn -1 into a huge index.
    if (index >= 0 && index < m_pView->getLayerCount()) {
        m_pTable->updateCellAtIndex(static_cast<unsigned int>(index));
    }
}

void LayerPanel::scrollWheel(float, float dy) {
    if (m_pTable == nullptr) {
        return;
    }
    // A dy of 2 lowers the offset by 6, towards the first row.
    const float y = m_pTable->getContentOffset().y - kWheelStep * dy;
    // The upper limit is applied first and the lower one last, so the lower limit wins if the two
    // cross, as they do when the rows do not fill the view. The first row then stays at the top,
    // as after a reload.
    const float clamped = std::max(m_pTable->minContainerOffset().y, std::min(m_pTable->maxContainerOffset().y, y));
    m_pTable->setContentOffset(CCPoint(m_pTable->getContentOffset().x, clamped), false);
}

void LayerPanel::onAddLayer(CCObject*, unsigned int) {
    // Set before the call, so that a reload made while the layer is being added already finds the
    // flag.
    m_bAdded = true;
    if (m_pView != nullptr) {
        m_pView->addLayer();
    }
}

void LayerPanel::onDeleteLayer(CCObject*, unsigned int) {
    if (m_pView != nullptr) {
        m_pView->deleteLayer();
    }
}

void LayerPanel::onClearLayer(CCObject*, unsigned int) { clearLayer(); }

// ---- the background row ----------------------------------------------------------------------------

void LayerPanel::thumbnailSize(float thumbHeight, int* w, int* h) {
    // The box is worked out in fractions and the sides are cut to whole pixels. A thumbHeight of
    // 40 gives a box of 59.33 x 38: a 400 x 200 image becomes 59 x 29, while a 200 x 400 one
    // becomes 59 x 118 and then 19 x 38. An image smaller than the box is not enlarged.
    const float boxWidth = 69 * thumbHeight / 45 - 2;
    const float boxHeight = thumbHeight - 2;
    // Taken before either side changes, since both steps below rely on the original ratio. The
    // height must not be 0.
    const double aspect = static_cast<double>(*w) / *h;
    if (*w > boxWidth) {
        *w = static_cast<int>(boxWidth);
        *h = static_cast<int>(*w / aspect);
    }
    if (*h > boxHeight) {
        *h = static_cast<int>(boxHeight);
        *w = static_cast<int>(aspect * *h);
    }
    // an extreme aspect ratio keeps one pixel on its short side
    *w = std::max(1, *w);
    *h = std::max(1, *h);
}

bool LayerPanel::showBackgroundImage(const std::string& path, bool fromBundle) {
    // Decoded once, within what a background may be (as the canvas decodes it): the path is the
    // drawing's, read at every open.
    media::DecodedImage image;
    // A bundle name is resolved to a resource path, and an empty result counts as unreadable;
    // other paths are used as given.
    const std::string file = fromBundle ? NameList::resourcePath(path) : path;
    if (file.empty() ||
        !media::DecodeImageFile(file, media::kBackgroundLimits, media::AlphaMode::Premultiplied, image)) {
        return false;
    }
    int w = image.width;
    int h = image.height;
    thumbnailSize(m_fThumbHeight, &w, &h);
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 4]);
    if (rgba == nullptr) {
        return false;
    }
    // the nearest pixel of the picture for each of the thumbnail's, rows bottom to top
    for (int y = 0; y < h; ++y) {
        // Adding half the picture's height before dividing samples near the middle of each band.
        // For 400 rows shown in 38, y = 0 reads row 394 and y = 37 reads row 5. The products are
        // 64-bit, so large pictures do not overflow them.
        const int64_t from = (int64_t(h - 1 - y) * image.height + image.height / 2) / h;
        for (int x = 0; x < w; ++x) {
            const int64_t column = (int64_t(x) * image.width + image.width / 2) / w;
            const size_t at = static_cast<size_t>(std::min<int64_t>(from, image.height - 1) * image.width +
                                                  std::min<int64_t>(column, image.width - 1)) *
                              4;
            std::copy_n(image.pixels.data() + at, 4, rgba.get() + (static_cast<size_t>(y) * w + x) * 4);
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    const bool made = texture->initWithData(rgba.get(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(w, h));
    // The old thumbnail goes only once the new texture exists. On failure it is left in place, and
    // setBackgroundCell takes it down.
    if (made) {
        if (m_pBackgroundThumbnail != nullptr) {
            m_pBackgroundThumbnail->removeFromParentAndCleanup(true);
        }
        m_pBackgroundThumbnail = CCSprite::createWithTexture(texture);
        // The pixels were stored bottom row first, so the flip puts the picture upright.
        m_pBackgroundThumbnail->setFlipY(true);
        const CCSize cell = m_pBackgroundCell->getContentSize();
        m_pBackgroundThumbnail->setPosition(CCPoint(cell.width / 2 + kThumbnailOffset, cell.height / 2));
        // Same order as the frame but added later, so it is drawn over it.
        m_pBackgroundCell->addChild(m_pBackgroundThumbnail, 1);
        m_strThumbnailSource = path;
    }
    // Gives up the reference from new: after success the sprite holds its own, after failure the
    // texture ends here.
    texture->release();
    return made;
}

void LayerPanel::setBackgroundCell(CCObject* object) {
    auto* text = dynamic_cast<CCString*>(object);
    if (text == nullptr) {
        return;
    }
    // A plain background shows as the frame alone, and so does an image that cannot be read (an
    // imported copy that was deleted, a damaged file, one larger than a background may be: the
    // library says so as the canvas leaves it out).
    const std::string name = text->getCString();
    if (name != kPlainBackground && !name.empty()) {
        // A name without a slash is taken as a bundled resource, such as "paper.png"; one with a
        // slash is read as a file path.
        const bool fromBundle = name.find('/') == std::string::npos;
        if (showBackgroundImage(name, fromBundle)) {
            return;
        }
    }
    // Reached for a plain background and for an image that failed. The pointer is cleared because
    // showBackgroundImage tests it before removing an old thumbnail.
    if (m_pBackgroundThumbnail != nullptr) {
        m_pBackgroundThumbnail->removeFromParentAndCleanup(true);
        m_pBackgroundThumbnail = nullptr;
    }
    m_strThumbnailSource.clear();
}
