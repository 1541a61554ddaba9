// The canvas view's remaining commands: undo and redo, copying the active layer and pasting an
// image as a new layer, importing an image file as an image layer, exporting the whole picture,
// the background, the brush choice (the brush delegate), the plug-ins on the canvas and
// continuing to paint from a replay.
#include "DrawView.h"

#include <cstdio>
#include <memory>
#include <new>

#include "BackgroundPanel.h"
#include "BrushConfig.h"
#include "MainView.h"
#include "NameList.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// Seconds between Edit in a replay and the reopening of its document.
constexpr float kPlayEditDelay = 1.0f;
// Brush settings 0-4 (opacity to hardness), which a brush made again takes back.
constexpr int kBrushSettingCount = 5;

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// The pixels of an image file, rows as the layer imports take them; null, with the reason in
// why, when it cannot be read or is larger than the library imports.
std::unique_ptr<unsigned char[]> readImage(const char* path, bool fromBundle, int* w, int* h, std::string* why) {
    if (!DrawView::readImageSize(path, fromBundle, w, h, why)) {
        return nullptr;
    }
    if (*w > ZPD_IMPORT_MAX_SIDE || *h > ZPD_IMPORT_MAX_SIDE) {
        *why = "it is " + std::to_string(*w) + " x " + std::to_string(*h) + " pixels; images up to " +
               std::to_string(static_cast<int>(ZPD_IMPORT_MAX_SIDE)) + " pixels a side are imported";
        said_line::sayLine("Pelorin: %s: %s\n", path, why->c_str());
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (pixels == nullptr) {
        *why = "there is not enough memory for its pixels";
        return nullptr;
    }
    if (ZPD_GetImageInfo(path, fromBundle, w, h, pixels.get(), 1) != 0) {
        *why = "it could not be read whole";
        return nullptr;
    }
    return pixels;
}

}  // namespace

// ---- undo and redo ----------------------------------------------------------------------------------

void DrawView::onUndo() {
    if (m_hCanvas == nullptr || m_bStrokeOpen) {
        return;
    }
    ZPD_UndoStroke(m_hCanvas);
    afterHistoryStep();
}

void DrawView::onRedo() {
    if (m_hCanvas == nullptr || m_bStrokeOpen) {
        return;
    }
    ZPD_RedoStroke(m_hCanvas);
    afterHistoryStep();
}

void DrawView::afterHistoryStep() {
    if (m_bShowTransformController) {
        Transform_EnableShowController(false);
        Transform_EnableShowController(true);
    }
    refreshLayerCache();
    syncBackgroundName(false);
    refreshTextControls();
    // the bars and panels that show a recorded value show the one the step gave back
    if (m_eState == kPelorStateLayerPos) {
        LayerPos_refreshBarInfo(ZPD_Layer_GetActive(m_hCanvas));
    } else if (m_eState == kPelorStateImage) {
        refreshImageFiltersBar();
    }
    if (MainView* main = mainView(); main != nullptr && main->getBackgroundPanel() != nullptr) {
        main->getBackgroundPanel()->setZoomRatio(-1);
    }
}

// ---- copy, paste, import, export ------------------------------------------------------------------------

int DrawView::onCopy(unsigned char* buffer, int* w, int* h) {
    if (m_hCanvas == nullptr) {
        return -1;
    }
    return ZPD_Layer_CopyToImageBuf(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas), buffer, w, h);
}

bool DrawView::readImageSize(const char* path, bool fromBundle, int* w, int* h, std::string* why) {
    // the size comes from decoding the whole image: a file that is cut short or damaged fails here
    if (path == nullptr || ZPD_GetImageInfo(path, fromBundle, w, h, nullptr, 1) != 0 || *w <= 0 || *h <= 0) {
        *why = "it is not an image Pelorin can read (it may be damaged, or of a kind Pelorin does not know)";
        return false;
    }
    return true;
}

int DrawView::onPaste(const char* imagePath) {
    if (m_hCanvas == nullptr) {
        return -1;
    }
    int w = 0;
    int h = 0;
    std::string why;
    std::unique_ptr<unsigned char[]> pixels = readImage(imagePath, false, &w, &h, &why);
    if (pixels == nullptr) {
        return -1;
    }
    int x = 0;
    int y = 0;
    int vw = 0;
    int vh = 0;
    ZPD_GetPos(m_hCanvas, &x, &y, &vw, &vh);
    const int active = ZPD_Layer_GetActive(m_hCanvas);
    const int layer = ZPD_Layer_Add2(m_hCanvas, ZPD_Layer_GetOrder(m_hCanvas, active) + 1, 0);
    if (layer < 0) {
        return -1;
    }
    if (ZPD_LayerPaint_ImportImageData(m_hCanvas, layer, pixels.get(), w, h, vw / 2 + x - w / 2, vh / 2 + y - h / 2) !=
        0) {
        // no empty layer stays behind a paste that did not go in
        ZPD_Layer_Delete(m_hCanvas, layer, false);
        refreshLayerCache();
        return -1;
    }
    refreshLayerCache();
    post("notificationTableViewAddLayer");
    return 0;
}

bool DrawView::importImage(const char* path, bool fromBundle, bool atDropPoint, std::string* why) {
    std::string reason;
    if (why == nullptr) {
        why = &reason;
    }
    if (m_hCanvas == nullptr) {
        *why = "no drawing is open";
        return false;
    }
    int w = 0;
    int h = 0;
    std::unique_ptr<unsigned char[]> pixels = readImage(path, fromBundle, &w, &h, why);
    if (pixels == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    int vw = 0;
    int vh = 0;
    ZPD_GetPos(m_hCanvas, &x, &y, &vw, &vh);
    int left = vw / 2 + x - w / 2;
    int top = vh / 2 + y - h / 2;
    if (atDropPoint) {
        const CCPoint c = ConvertPel2dToCanvas(m_pointCurrent);
        left = static_cast<int>(c.x) - w / 2;
        top = static_cast<int>(c.y) - h / 2;
    }
    // directly above the active layer, as a paste goes
    const int order = ZPD_Layer_GetOrder(m_hCanvas, ZPD_Layer_GetActive(m_hCanvas)) + 1;
    if (ZPD_Layer_Add_ImageData(m_hCanvas, order, pixels.get(), w, h, left, top) < 0) {
        *why = "it could not be added as a layer";
        said_line::sayLine("Pelorin: %s could not be added as a layer\n", path);
        return false;
    }
    refreshLayerCache();
    post("notificationTableViewAddLayer");
    return true;
}

int DrawView::saveImage(unsigned char* buffer, int* w, int* h, const char** path) {
    if (path != nullptr) {
        *path = m_strTempFilePath.c_str();
    }
    if (m_hCanvas == nullptr || buffer == nullptr) {
        return -1;
    }
    return ZPD_ExportAllToImageBuf(m_hCanvas, buffer, w, h);
}

// ---- background -------------------------------------------------------------------------------------------

void DrawView::setBackgroundImage(const char* name, bool fromBundle, bool tile) {
    if (m_hCanvas == nullptr || name == nullptr) {
        return;
    }
    ZPD_SetBackground(m_hCanvas, name, fromBundle, tile);
    m_strBackground = name;
    post("notificationSetBackgroundCell", CCString::create(m_strBackground));
}

void DrawView::setBackgroundRatio(float ratio, bool commit) {
    if (m_hCanvas != nullptr) {
        ZPD_SetBackgroundRatio(m_hCanvas, ratio, commit);
    }
}

float DrawView::getBackgroundRatio() { return m_hCanvas != nullptr ? ZPD_GetBackgroundRatio(m_hCanvas) : 1.0f; }

// ---- brushes ---------------------------------------------------------------------------------------------

void DrawView::setBrush(const char* name) {
    if (m_hCanvas == nullptr || name == nullptr) {
        return;
    }
    const std::string brushName(name);
    if (brushName.empty() || brushName.size() > NameList::kMaxBrushNameBytes) {
        said_line::sayLine("Pelorin: no brush is named \"%s\"\n", name);
        return;
    }
    const std::string entry = brushName + ".bru";
    if (m_bStrokeOpen) {
        // The brush of a stroke under way stays until the stroke ends: the brush in use is
        // remembered at once, so that the bar that chose it shows its values; another one is
        // made when the stroke ends (applyPendingBrush).
        if (entry == m_strBrushEntry) {
            m_strPendingBrush.clear();
            rememberBrush(name);
        } else {
            m_strPendingBrush = brushName;
        }
        return;
    }
    m_strPendingBrush.clear();
    // The current brush goes before the new one is made: the document's replay keeps one brush,
    // the one made last, and drops it at the next destruction it replays.
    const std::string previous = m_strBrushEntry;
    float settings[kBrushSettingCount] = {};
    if (m_pBrush != nullptr) {
        for (int i = 0; i < kBrushSettingCount; ++i) settings[i] = ZPD_GetBrushParam(m_hCanvas, m_pBrush, i);
        ZPD_DestroyBursh(m_hCanvas, m_pBrush);
        m_pBrush = nullptr;
    }
    m_pBrush = ZPD_CreateBrushFromPackage(m_hCanvas, entry.c_str());
    if (m_pBrush == nullptr) {
        said_line::sayLine("Pelorin: the brush package has no brush \"%s\"; the brush stays\n", name);
        m_pBrush = ZPD_CreateBrushFromPackage(m_hCanvas, previous.c_str());
        if (m_pBrush != nullptr) {
            for (int i = 0; i < kBrushSettingCount; ++i) ZPD_SetBrushParam(m_hCanvas, m_pBrush, i, settings[i]);
        }
        return;
    }
    m_strBrushEntry = entry;
    rememberBrush(name);
}

void DrawView::rememberBrush(const char* name) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    if (m_pBrush != nullptr && !config->doesHaveRecord(name)) {
        config->recordBrushParam(name, ZPD_GetBrushParam(m_hCanvas, m_pBrush, kBrushSettingRadius),
                                 ZPD_GetBrushParam(m_hCanvas, m_pBrush, kBrushSettingOpacity), m_fPressure,
                                 ZPD_GetBrushParam(m_hCanvas, m_pBrush, kBrushSettingHardness));
    }
}

void DrawView::applyPendingBrush() {
    if (m_bStrokeOpen || m_strPendingBrush.empty()) {
        return;
    }
    const std::string name = m_strPendingBrush;
    setBrush(name.c_str());
    if (MainView* main = mainView()) {
        main->brushApplied(name);
    }
}

void DrawView::setBrushProperty(int index, float value) {
    if (index == kBrushSettingPressure) {
        m_fPressure = value;
        return;
    }
    if (m_hCanvas != nullptr && m_pBrush != nullptr) {
        ZPD_SetBrushParam(m_hCanvas, m_pBrush, index, value);
    }
}

// ---- plug-ins --------------------------------------------------------------------------------------------

void DrawView::registPlugin() {
    MainView* main = mainView();
    if (main == nullptr || m_hCanvas == nullptr) {
        return;
    }
    for (int i = 0; i < main->getPluginCount(); ++i) {
        ZPD_RegisterPlugin(m_hCanvas, main->getPluginAtIndex(i), main->getPluginMainWindow());
    }
}

void DrawView::unRegistPlugin() {
    if (m_hCanvas == nullptr) {
        return;
    }
    if (m_eState == kPelorStatePlugin) {
        ZPD_StopPlugin(m_hCanvas, m_strRunningPluginName.c_str());
        m_eState = kPelorStateDraw;
    }
    MainView* main = mainView();
    if (main == nullptr) {
        return;
    }
    for (int i = 0; i < main->getPluginCount(); ++i) {
        QV_PLUGIN_MODULE* module = main->getPluginAtIndex(i);
        if (module != nullptr && module->getName != nullptr) {
            ZPD_UnregisterPlugin(m_hCanvas, module->getName());
        }
    }
}

// ---- continuing from a replay -------------------------------------------------------------------------------

void DrawView::playEdit(const char* path, ZP_RECT* rect) {
    if (path == nullptr || rect == nullptr) {
        return;
    }
    if (!m_bPlayEditPending) {
        m_strSourceBeforeEdit = m_strSourceFilePath;
    }
    m_strSourceFilePath = path;
    m_rectView = CCRect(rect->x, rect->y, rect->width, rect->height);
    unschedule(schedule_selector(DrawView::dealPlayEdit));
    scheduleOnce(schedule_selector(DrawView::dealPlayEdit), kPlayEditDelay);
    m_bPlayEditPending = true;
}

void DrawView::dealPlayEdit(float) {
    m_bPlayEditPending = false;
    const std::string scratch = m_strSourceFilePath;
    const CCRect view = m_rectView;
    // opening copies the scratch document in and deletes it, since it is the source file now
    const bool opened = reopen(scratch.c_str());
    m_strSourceFilePath = m_strSourceBeforeEdit;
    if (!opened) {
        said_line::sayLine("Pelorin: the replay's document cannot be opened: %s\n", m_strLastError.c_str());
        RemoveFile(scratch.c_str());
        afterReopen();
        return;
    }
    const ZP_RECT rect = {static_cast<int>(view.origin.x), static_cast<int>(view.origin.y),
                          static_cast<int>(view.size.width), static_cast<int>(view.size.height)};
    ZPD_MoivingToPos(m_hCanvas, rect);
    m_rectView = view;
    m_nViewWidth100 = rect.width;
    m_nViewHeight100 = rect.height;
    // the drawing goes on from the replay's state, which no saved file holds as it stands: the
    // drawing it replaced may have been unsaved, and a New now would lose it without asking
    setNeedSave(true);
    afterReopen();
}
