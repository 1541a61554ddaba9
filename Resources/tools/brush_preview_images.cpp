// Build-time generator of the brush preview images "<name>_prev.png". Each named brush of the
// built brush package paints one stroke through libkestrum on a scratch document (headless GL
// on Mesa's llvmpipe): a wave across a square of the canvas, its pressure swelling and fading
// as a hand's would. The square is taken from the library's export (background included),
// reduced to the preview size and written as PNG. Blur brushes paint over two coloured blocks,
// so that they have colour to smear, and erasers over a grey band, so that they have paint to
// take away.
//
// Usage: brush_preview_images <resource folder> <scratch folder> <output folder> <name>...
// The resource folder holds the built shaders and brush.dat; the scratch folder is the build's
// own, for the scratch documents. Any brush that cannot be made or painted fails the run. The
// library's trace lines on standard output are dropped; errors go to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "HeadlessContext.h"
#include "kestrum/kestrum.h"
#include "media/ImageEncoder.h"

namespace {

namespace fs = std::filesystem;

// The preview's side in pixels and how many canvas pixels each of its pixels averages.
const int kPreviewSide = 64;
const int kReduction = 2;
const int kSquare = kPreviewSide * kReduction;
// Where the square lies on the canvas: away from the origin, so the export's cell margin never
// reaches negative cells.
const int kSquareLeft = 128;
const int kSquareTop = 128;
// The scratch canvas and its display.
const int kDisplay = 256;
const int kCellSize = 64;
// The export's largest tile: the painted bound with its margin always fits.
const int kExportTile = 1024;

// The stroke: points along one period of a sine wave across the square.
const int kStrokePoints = 48;
const double kStrokeMargin = 14;
const double kStrokeAmplitude = 0.24 * kSquare;
const float kFirstInterval = 5.1f;  // a pause before the stroke: the brush starts afresh
const float kInterval = 0.016f;     // seconds between points: a brisk hand
const float kEndOfStroke = -1.0f;   // the brush flushes its held points
const unsigned kBlack = 0x000000;   // 0x00BBGGRR
// The brushes' randomness comes from the C library's generator, reseeded when a brush is made;
// a fixed seed afterwards makes every build paint the same pictures.
const unsigned kSeed = 20240917;

const int kEraserSetting = 29;
const char kBlurMark[] = "Blur_";

// Backdrops, straight RGBA: blur brushes get stripes of two colours across the square.
const unsigned char kBlurFirst[4] = {47, 111, 208, 255};
const unsigned char kBlurSecond[4] = {232, 166, 54, 255};
const int kBlurStripes = 4;
const unsigned char kEraserBand[4] = {120, 120, 120, 255};
const int kEraserBandHeight = 72;

std::vector<unsigned char> Solid(int width, int height, const unsigned char rgba[4]) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c) pixels[i + c] = rgba[c];
    return pixels;
}

// The host's per-frame values: an orthographic view of the display.
void HandInFrame(CanvasHandle canvas) {
    float ortho[16] = {2.0f / kDisplay, 0, 0, 0, 0, 2.0f / kDisplay, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(canvas, kind, ortho);
    ZPD_Set_ViewWindowSize(canvas, kDisplay, kDisplay);
}

// A scratch document that is closed and removed with the object.
class ScratchCanvas {
public:
    static std::unique_ptr<ScratchCanvas> Open(const fs::path& folder, std::string* error) {
        std::unique_ptr<ScratchCanvas> made(new ScratchCanvas(folder / "preview.qvdb"));
        made->Remove();
        made->handle_ =
            ZPD_OpenDatabaseAndTable2(made->path_.c_str(), nullptr, 0, 0, kDisplay, kDisplay, kDisplay, kDisplay);
        if (made->handle_ == nullptr) {
            *error = "cannot open a scratch document in " + folder.string();
            return nullptr;
        }
        HandInFrame(made->handle_);
        return made;
    }
    ~ScratchCanvas() {
        if (brush_ != nullptr) ZPD_DestroyBursh(handle_, brush_);
        if (handle_ != nullptr) ZPD_CloseDatabase(handle_);
        Remove();
    }
    ScratchCanvas(const ScratchCanvas&) = delete;
    ScratchCanvas& operator=(const ScratchCanvas&) = delete;

    CanvasHandle handle() const { return handle_; }
    // The package entry "<name>.bru" as this canvas's brush; false when the package has none.
    bool UseBrush(const std::string& name) {
        brush_ = ZPD_CreateBrushFromPackage(handle_, (name + ".bru").c_str());
        std::srand(kSeed);
        return brush_ != nullptr;
    }
    void* brush() const { return brush_; }

private:
    explicit ScratchCanvas(fs::path path) : path_(std::move(path)) {}
    void Remove() {
        std::error_code ignored;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path_.string() + suffix, ignored);
    }
    fs::path path_;
    CanvasHandle handle_ = nullptr;
    void* brush_ = nullptr;
};

bool PasteBackdrop(ScratchCanvas& canvas, const std::string& name, std::string* error) {
    CanvasHandle h = canvas.handle();
    const int layer = ZPD_Layer_GetActive(h);
    int status = 0;
    if (name.find(kBlurMark) != std::string::npos) {
        const int stripe = kSquare / kBlurStripes;
        const std::vector<unsigned char> first = Solid(stripe, kSquare, kBlurFirst);
        const std::vector<unsigned char> second = Solid(stripe, kSquare, kBlurSecond);
        for (int i = 0; i < kBlurStripes && status == 0; ++i) {
            const std::vector<unsigned char>& pixels = i % 2 == 0 ? first : second;
            status = ZPD_LayerPaint_ImportImageData(h, layer, pixels.data(), stripe, kSquare, kSquareLeft + i * stripe,
                                                    kSquareTop);
        }
    } else if (ZPD_GetBrushParam(h, canvas.brush(), kEraserSetting) > 0.0f) {
        const std::vector<unsigned char> band = Solid(kSquare, kEraserBandHeight, kEraserBand);
        status = ZPD_LayerPaint_ImportImageData(h, layer, band.data(), kSquare, kEraserBandHeight, kSquareLeft,
                                                kSquareTop + (kSquare - kEraserBandHeight) / 2);
    }
    if (status != 0) *error = "the backdrop could not be pasted (" + std::to_string(status) + ")";
    return status == 0;
}

void PaintStroke(ScratchCanvas& canvas) {
    CanvasHandle h = canvas.handle();
    const double pi = std::acos(-1.0);
    ZPD_BeginOneStroke(h);
    for (int i = 0; i < kStrokePoints; ++i) {
        const double u = static_cast<double>(i) / (kStrokePoints - 1);
        const double x = kSquareLeft + kStrokeMargin + u * (kSquare - 2 * kStrokeMargin);
        const double y = kSquareTop + kSquare / 2.0 - kStrokeAmplitude * std::sin(2 * pi * u);
        const float pressure = static_cast<float>(0.25 + 0.6 * std::sin(pi * u));
        ZPD_StrokeTo(h, canvas.brush(), kBlack, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                     pressure, i == 0 ? kFirstInterval : kInterval);
    }
    ZPD_StrokeTo(h, canvas.brush(), kBlack, 0, 0, 0.0f, kEndOfStroke);
    ZPD_EndOneStroke(h);
}

// The square of the canvas from the library's export, reduced to the preview, straight RGBA
// rows top first; empty with *error set when the export fails.
std::vector<unsigned char> ExportSquare(ScratchCanvas& canvas, std::string* error) {
    CanvasHandle h = canvas.handle();
    int bx = 0, by = 0, bw = 0, bh = 0;
    ZPD_GetBoundRect(h, -1, &bx, &by, &bw, &bh);
    // The export starts one cell before the bound's first cell.
    const int originX = (bx / kCellSize - 1) * kCellSize;
    const int originY = (by / kCellSize - 1) * kCellSize;
    std::vector<unsigned char> whole(static_cast<size_t>(kExportTile) * kExportTile * 4);
    int w = 0, hgt = 0;
    if (ZPD_ExportToImageBuf(h, whole.data(), 0, 0, &w, &hgt, kExportTile, kExportTile) != 0) {
        *error = "the export failed";
        return {};
    }
    const int left = kSquareLeft - originX, top = kSquareTop - originY;
    if (left < 0 || top < 0 || left + kSquare > w || top + kSquare > hgt) {
        *error = "the export does not cover the preview's square";
        return {};
    }
    std::vector<unsigned char> preview(static_cast<size_t>(kPreviewSide) * kPreviewSide * 4);
    for (int y = 0; y < kPreviewSide; ++y) {
        for (int x = 0; x < kPreviewSide; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < kReduction; ++dy) {
                for (int dx = 0; dx < kReduction; ++dx) {
                    const size_t at =
                        (static_cast<size_t>(top + y * kReduction + dy) * w + left + x * kReduction + dx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += whole[at + c];
                }
            }
            unsigned char* p = &preview[(static_cast<size_t>(y) * kPreviewSide + x) * 4];
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<unsigned char>((sum[c] + kReduction * kReduction / 2) / (kReduction * kReduction));
        }
    }
    return preview;
}

bool MakePreview(const fs::path& scratch, const fs::path& output, const std::string& name, std::string* error) {
    std::unique_ptr<ScratchCanvas> canvas = ScratchCanvas::Open(scratch, error);
    if (!canvas) return false;
    if (!canvas->UseBrush(name)) {
        *error = "the brush package has no entry " + name + ".bru";
        return false;
    }
    if (!PasteBackdrop(*canvas, name, error)) return false;
    PaintStroke(*canvas);
    const std::vector<unsigned char> preview = ExportSquare(*canvas, error);
    if (preview.empty()) return false;
    media::PixelsToEncode pixels;
    pixels.rgba = preview.data();
    pixels.width = kPreviewSide;
    pixels.height = kPreviewSide;
    const fs::path file = output / (name + "_prev.png");
    if (!media::EncodeImageFile(file.string(), pixels, false)) {
        *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <resource folder> <scratch folder> <output folder> <name>...\n", argv[0]);
        return 2;
    }
    const fs::path resources = argv[1], scratch = argv[2], output = argv[3];
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    std::error_code failed;
    fs::create_directories(scratch, failed);
    fs::create_directories(output, failed);

    std::string error;
    std::unique_ptr<resource_tools::HeadlessContext> gl = resource_tools::HeadlessContext::Create(&error);
    if (!gl) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    KSSetResourceDirectory(resources.c_str());
    if (ZPD_Init((resources / "brush.dat").c_str()) == nullptr) {
        std::fprintf(stderr, "%s: cannot open the brush package in %s\n", argv[0], resources.c_str());
        return 1;
    }
    int status = 0;
    for (int i = 4; i < argc; ++i) {
        if (!MakePreview(scratch, output, argv[i], &error)) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[i], error.c_str());
            status = 1;
            break;
        }
    }
    ZPD_Exit();
    return status;
}
