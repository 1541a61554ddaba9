// The workspace's platform helpers for the headless tests (see WorkspacePlatform.h).
#include "WorkspacePlatform.h"

#include <chrono>
#include <filesystem>

#include "PlatformHelpers.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "kestrum/kestrum.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;

namespace {

// Held in a function so that it is initialised on first use, and returned by reference so that
// setUserFolder can replace it. Until a test does so, the folders lie in the system's temporary
// directory.
std::string& userFolder() {
    static std::string folder = std::filesystem::temp_directory_path().string();
    return folder;
}

// A failure to create the folder is swallowed and the path returned all the same; the caller
// notices when it uses a file there.
std::string ensure(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

// The live requests, the last made first answered.
std::vector<MyColorPanelMac*>& colourRequests() {
    // The pointers are not owned: the constructor of MyColorPanelMac adds itself and its
    // destructor takes itself out, so an entry is valid as long as it is listed.
    static std::vector<MyColorPanelMac*> live;
    return live;
}

}  // namespace

namespace workspace_test {

void setUserFolder(const std::string& folder) { userFolder() = folder; }

// One record for the whole process. Nothing here resets it, so counts carry over from one test to
// the next unless the test assigns a fresh record.
DialogRecord& dialogs() {
    static DialogRecord record;
    return record;
}

// The sender tag of the newest request decides which notification is posted. The request stays
// live afterwards, so a second choice answers the same one, as when a user keeps trying colours in
// an open dialog.
bool chooseColour(double red, double green, double blue, double alpha) {
    if (colourRequests().empty()) {
        return false;
    }
    const int tag = colourRequests().back()->getSenderTag();
    CCDictionary* colour = CCDictionary::create();
    // Channels are cut down, not rounded: 0.5 * 255 = 127.5 becomes 127, and only a full 1.0 gives
    // 255.
    colour->setObject(CCInteger::create(static_cast<int>(red * 255)), "red");
    colour->setObject(CCInteger::create(static_cast<int>(green * 255)), "green");
    colour->setObject(CCInteger::create(static_cast<int>(blue * 255)), "blue");
    colour->setObject(CCInteger::create(static_cast<int>(alpha * 255)), "alpha");
    const char* name = "notificationSetImageFilterBarColorBtn";
    if (tag == 552) {
        name = "notificationTextEdgeColorChanged";
    } else if (tag == 551) {
        name = "notificationTextFontColorChanged";
    } else {
        // For the other tags the index is the distance from 500, so a request with tag 503 arrives
        // as paramIndex 3.
        colour->setObject(CCInteger::create(tag - 500), "paramIndex");
        colour->setObject(CCInteger::create(4), "type");
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, colour);
    return true;
}

bool chooseFont(const std::string& fontFile, float size) {
    if (dialogs().liveFontRequests == 0) {
        return false;
    }
    CCDictionary* font = CCDictionary::create();
    font->setObject(CCString::create(fontFile), "fontName");
    font->setObject(CCFloat::create(size), "fontSize");
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTextFontChanged", font);
    return true;
}

}  // namespace workspace_test

std::string getDocumentPath() { return ensure(userFolder() + "/Documents"); }

std::string getCachesPath() { return ensure(userFolder() + "/caches/pelorin"); }

// A result other than 0 means there is no usable directory, and the caller gets an empty path.
std::string getTempPath() {
    char path[4096] = {0};
    return KSPrivateTempDirectory(path, sizeof(path)) == 0 ? path : "";
}

double getTimeSince1970() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// Joins folder, name and optional type, so "favouritebrushconfig" with "txt" becomes
// favouritebrushconfig.txt in the resource folder. Anything that is not an existing regular file,
// a directory included, gives an empty string.
std::string getPathForResource(const char* name, const char* type) {
    if (name == nullptr || *name == '\0') {
        return "";
    }
    std::string file = std::string(PELORIN_RESOURCE_DIR) + "/" + name;
    if (type != nullptr && *type != '\0') {
        file += std::string(".") + type;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : "";
}

// Copies the shipped list only when the user has none, so an existing file is never overwritten.
// The path is returned even if the copy failed; only ok tells the difference, and it may be null.
std::string configFavouriteBrushFile(bool* ok) {
    const std::string path = getDocumentPath() + "/favouritebrushconfig.txt";
    bool copied = true;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const std::string shipped = getPathForResource("favouritebrushconfig", "txt");
        copied = !shipped.empty() && CopyFile(shipped.c_str(), path.c_str());
    }
    if (ok != nullptr) {
        *ok = copied;
    }
    return path;
}

void* GetCGLContextObject(void** pixelFormat) {
    // Clears the caller's variable as well, so it does not keep an uninitialised pointer beside
    // the null context.
    if (pixelFormat != nullptr) {
        *pixelFormat = nullptr;
    }
    return nullptr;
}

struct MyColorPanelMac::Request {};

MyColorPanelMac::MyColorPanelMac(int senderTag) : m_nSenderTag(senderTag) {
    workspace_test::dialogs().colourRequests.push_back(senderTag);
    ++workspace_test::dialogs().liveColourRequests;
    colourRequests().push_back(this);
}

// Requests may be destroyed in any order, so the entry is searched for by address instead of being
// popped from the end.
MyColorPanelMac::~MyColorPanelMac() {
    --workspace_test::dialogs().liveColourRequests;
    auto& live = colourRequests();
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (*it == this) {
            live.erase(it);
            break;
        }
    }
}

// Closing is only counted. The request remains live, and can still be answered by chooseColour,
// until it is destroyed.
void MyColorPanelMac::closeColorPanelMac() { ++workspace_test::dialogs().colourCloses; }

struct MyFontPanelMac::Request {};

// Font requests need no list: the answer carries no sender tag, so the live count is enough for
// chooseFont.
MyFontPanelMac::MyFontPanelMac() {
    ++workspace_test::dialogs().fontRequests;
    ++workspace_test::dialogs().liveFontRequests;
}

MyFontPanelMac::~MyFontPanelMac() { --workspace_test::dialogs().liveFontRequests; }

void MyFontPanelMac::closeFontPanelMac() { ++workspace_test::dialogs().fontCloses; }
