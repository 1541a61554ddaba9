// The platform helpers of the engine side, answered from folders the tests choose: the documents,
// caches and temporary folders of a test, and resources from a test folder first, then from the
// application's built resources. No window, no dialogs. (File copies and removal are the
// engine side's own, Classes/DocumentFiles.cpp.)
#include "TestPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "PlatformHelpers.h"

namespace {

struct Folders {
    std::string documents = "/tmp";
    std::string caches = "/tmp";
    std::string temp = "/tmp";
    std::string extraResources;
};

Folders& folders() {
    static Folders f;
    return f;
}

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

namespace workspace_test {

void setDocumentsFolder(const std::string& path) { folders().documents = path; }
void setCachesFolder(const std::string& path) { folders().caches = path; }
void setTempFolder(const std::string& path) { folders().temp = path; }
void setExtraResourceFolder(const std::string& path) { folders().extraResources = path; }

}  // namespace workspace_test

std::string getDocumentPath() { return folders().documents; }
std::string getCachesPath() { return folders().caches; }
std::string getTempPath() { return folders().temp; }

double getTimeSince1970() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::string getPathForResource(const char* name, const char* type) {
    if (name == nullptr || *name == '\0') {
        return "";
    }
    std::string file = name;
    if (type != nullptr && *type != '\0') {
        file += std::string(".") + type;
    }
    for (const std::string& folder : {folders().extraResources, std::string(PELORIN_RESOURCE_DIR)}) {
        if (!folder.empty() && isFile(folder + "/" + file)) {
            return folder + "/" + file;
        }
    }
    return "";
}

std::string configFavouriteBrushFile(bool* ok) {
    const std::string path = getDocumentPath() + "/favouritebrushconfig.txt";
    bool copied = true;
    if (!isFile(path)) {
        const std::string shipped = getPathForResource("favouritebrushconfig", "txt");
        copied = !shipped.empty() && CopyFile(shipped.c_str(), path.c_str());
    }
    if (ok != nullptr) {
        *ok = copied;
    }
    return path;
}

void* GetCGLContextObject(void** pixelFormat) {
    if (pixelFormat != nullptr) {
        *pixelFormat = nullptr;
    }
    return nullptr;
}

struct MyColorPanelMac::Request {};
MyColorPanelMac::MyColorPanelMac(int senderTag) : m_nSenderTag(senderTag) {}
MyColorPanelMac::~MyColorPanelMac() = default;
void MyColorPanelMac::closeColorPanelMac() {}

struct MyFontPanelMac::Request {};
MyFontPanelMac::MyFontPanelMac() = default;
MyFontPanelMac::~MyFontPanelMac() = default;
void MyFontPanelMac::closeFontPanelMac() {}
