// The platform helpers on Linux: the user's folders (XDG through Qt), the application's
// resources beside the executable, the time, the GL view's context and the favourite-brush list.
#include "PlatformHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QStandardPaths>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "EAGLView.h"
#include "kestrum/kestrum.h"

namespace {

std::string ensureFolder(const QString& path, bool privateFolder) {
    QDir().mkpath(path);
    if (privateFolder) {
        chmod(QFile::encodeName(path).constData(), 0700);
    }
    return path.toStdString();
}

// The resources folder: "Resources" beside the executable.
QString resourceFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath("Resources"); }

}  // namespace

std::string getDocumentPath() {
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), false);
}

std::string getCachesPath() {
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/pelorin", true);
}

std::string getTempPath() {
    char path[4096] = {0};
    if (KSPrivateTempDirectory(path, sizeof(path)) != 0) {
        std::fprintf(stderr, "Pelorin: no private temporary folder can be made\n");
        return "";
    }
    return path;
}

double getTimeSince1970() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::string getPathForResource(const char* name, const char* type) {
    if (name == nullptr || *name == '\0') {
        return "";
    }
    QString file = QString::fromUtf8(name);
    if (type != nullptr && *type != '\0') {
        file += '.' + QString::fromUtf8(type);
    }
    const QString path = QDir(resourceFolder()).filePath(file);
    return QFileInfo(path).isFile() ? path.toStdString() : "";
}

std::string configFavouriteBrushFile(bool* ok) {
    const std::string path = getDocumentPath() + "/favouritebrushconfig.txt";
    bool copied = true;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        const std::string shipped = getPathForResource("favouritebrushconfig", "txt");
        copied = !shipped.empty() && CopyFile(shipped.c_str(), path.c_str());
        if (!copied) {
            std::fprintf(stderr, "Pelorin: the favourite brushes could not be copied to %s\n", path.c_str());
        }
    }
    if (ok != nullptr) {
        *ok = copied;
    }
    return path;
}

void* GetCGLContextObject(void** pixelFormat) {
    pel2d::EAGLView* view = pel2d::EAGLView::sharedEGLView();
    QOpenGLContext* context = view != nullptr ? view->context() : nullptr;
    if (pixelFormat != nullptr) {
        *pixelFormat = view;
    }
    return context;
}

// ---- the colour and font dialogs (until the shell's dialogs are wired) ---------------------------------

struct MyColorPanelMac::Request {};

MyColorPanelMac::MyColorPanelMac(int senderTag) : m_nSenderTag(senderTag) {}
MyColorPanelMac::~MyColorPanelMac() = default;
void MyColorPanelMac::closeColorPanelMac() {}

struct MyFontPanelMac::Request {};

MyFontPanelMac::MyFontPanelMac() = default;
MyFontPanelMac::~MyFontPanelMac() = default;
void MyFontPanelMac::closeFontPanelMac() {}
