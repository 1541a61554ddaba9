// The platform helpers on Linux: the user's folders (XDG through Qt), the application's
// resources and plug-ins folders, the time, the GL view's context and the favourite-brush list.
// The colour and font dialogs are in ColorFontPanels.cpp.
#include "PlatformHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QStandardPaths>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "ApplicationFolders.h"
#include "EAGLView.h"
#include "SaidLine.h"
#include "kestrum/kestrum.h"

namespace {

// Answers what the program asks of the platform: folders, resource paths, the clock and the view's
// context. Document and cache folders are made on demand by ensureFolder, which says a failure and
// still returns the path, so callers must expect later file access to fail. Resource and plug-in
// folders come from two static strings filled by setApplicationFolders; while one is empty, a
// folder beside the executable serves instead. The resource look-up and the favourite-brush copy
// build on these.
std::string ensureFolder(const QString& path, bool privateFolder) {
    if (!QDir().mkpath(path)) {
        said_line::sayLine("Pelorin: the folder %s cannot be made\n", QFile::encodeName(path).constData());
    } else if (privateFolder) {
        // Set at every call, so a folder that already existed with wider permissions is narrowed
        // too; parents made by mkpath are left as they are.
        chmod(QFile::encodeName(path).constData(), 0700);
    }
    return path.toStdString();
}

std::string& namedResourceFolder() {
    static std::string folder;
    return folder;
}

std::string& namedPluginFolder() {
    static std::string folder;
    return folder;
}

std::string besideExecutable(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(name)).toStdString();
}

std::string withoutTrailingSlash(std::string path) {
    // A lone "/" is kept, because an empty string would count as not set: "/opt/res//" becomes
    // "/opt/res".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

void setApplicationFolders(const std::string& resources, const std::string& plugins) {
    namedResourceFolder() = withoutTrailingSlash(resources);
    namedPluginFolder() = withoutTrailingSlash(plugins);
}

std::string applicationResourceFolder() {
    return namedResourceFolder().empty() ? besideExecutable("Resources") : namedResourceFolder();
}

std::string applicationPluginFolder() {
    return namedPluginFolder().empty() ? besideExecutable("PlugIns") : namedPluginFolder();
}

std::string getDocumentPath() {
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), false);
}

std::string getCachesPath() {
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/pelorin", true);
}

std::string getTempPath() {
    // the library's folder of this user, the same at every call
    char path[4096] = {0};
    if (KSPrivateTempDirectory(path, sizeof(path)) != 0) {
        said_line::sayLine("Pelorin: no private temporary folder can be had\n");
        // Unlike the other folder functions this one returns nothing usable on failure, so test
        // for "" before appending a file name.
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
    // "brush" with "txt" gives "brush.txt"; with a null or empty type the name is used as it
    // stands.
    if (type != nullptr && *type != '\0') {
        file += '.' + QString::fromUtf8(type);
    }
    const QString path = QDir(QString::fromStdString(applicationResourceFolder())).filePath(file);
    // A folder of that name counts as not found.
    return QFileInfo(path).isFile() ? path.toStdString() : "";
}

std::string configFavouriteBrushFile(bool* ok) {
    const std::string path = getDocumentPath() + "/favouritebrushconfig.txt";
    bool copied = true;
    // An existing list is never overwritten, so the user's changes survive; ok is then true
    // without a copy.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        const std::string shipped = getPathForResource("favouritebrushconfig", "txt");
        copied = !shipped.empty() && CopyFile(shipped.c_str(), path.c_str());
        if (!copied) {
            said_line::sayLine("Pelorin: the favourite brushes could not be copied to %s\n", path.c_str());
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
    // This handle is the view itself, null when there is none.
    if (pixelFormat != nullptr) {
        *pixelFormat = view;
    }
    return context;
}
