// The platform helpers of the engine side, answered from folders the tests choose: the documents,
// caches and temporary folders of a test, and resources from a test folder first, then from the
// application's built resources. No window; the colour and font dialogs are a record of the
// requests, answered by the tests as the shell's dialogs answer. (File copies and removal are the
// engine side's own, Classes/DocumentFiles.cpp.)
#include "TestPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "PlatformHelpers.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

namespace {

// Keeps the state of the platform double in a few process-wide records and answers each helper
// from them. The path helpers read the folders last set, which start as /tmp until a test chooses
// its own. The dialog classes only count their making, closing and destruction, and live colour
// requests are also listed so that the newest can be answered. chooseColour and chooseFont play
// the user's part: they pack the choice into a dictionary and post it through the notification
// centre, where the workspace receives it. None of these records is reset between tests by the
// code here.
struct Folders {
    std::string documents = "/tmp";
    std::string caches = "/tmp";
    std::string temp = "/tmp";
    std::string extraResources;
};

// The local static is built on first use, so the setters and helpers can be called at any point,
// and a folder stays set until it is set again.
Folders& folders() {
    static Folders f;
    return f;
}

// A missing path or a directory gives false; stat follows links, so a link to a regular file
// counts as one.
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
    // Counting in double seconds keeps the fraction, which a cast to whole seconds would drop.
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::string getPathForResource(const char* name, const char* type) {
    if (name == nullptr || *name == '\0') {
        return "";
    }
    // The type is given without its dot: "favouritebrushconfig" and "txt" make
    // "favouritebrushconfig.txt". A null or empty type leaves the name as it is.
    std::string file = name;
    if (type != nullptr && *type != '\0') {
        file += std::string(".") + type;
    }
    // The test's folder comes first, so a file there hides the built one of the same name. An
    // unset folder is skipped, since "" + "/" + file would look in the root of the disk.
    for (const std::string& folder : {folders().extraResources, std::string(PELORIN_RESOURCE_DIR)}) {
        if (!folder.empty() && isFile(folder + "/" + file)) {
            return folder + "/" + file;
        }
    }
    return "";
}

// The shipped list is copied only when the documents folder has none, so a user's edited list is
// kept. The path is returned even if the copy fails; only ok tells the difference, and it may be
// null.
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

// With no window there is no context to hand out, so both results are null.
void* GetCGLContextObject(void** pixelFormat) {
    if (pixelFormat != nullptr) {
        *pixelFormat = nullptr;
    }
    return nullptr;
}

// ---- the dialogs ----------------------------------------------------------------------------------

namespace {

// The live colour requests; the one made last answers.
std::vector<MyColorPanelMac*>& liveColourRequests() {
    // The pointers are not owned: each request adds itself when made and takes itself out when
    // destroyed.
    static std::vector<MyColorPanelMac*> live;
    return live;
}

void post(const char* name, pel2d::CCObject* object) {
    pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

}  // namespace

namespace workspace_test {

DialogRecord& dialogs() {
    static DialogRecord record;
    return record;
}

bool chooseColour(double red, double green, double blue, double alpha) {
    if (liveColourRequests().empty()) {
        return false;
    }
    const int tag = liveColourRequests().back()->getSenderTag();
    pel2d::CCDictionary* colour = pel2d::CCDictionary::create();
    // Channels from 0 to 1 become whole numbers from 0 to 255 with the fraction dropped, so 0.5
    // gives 127.
    colour->setObject(pel2d::CCInteger::create(static_cast<int>(red * 255)), "red");
    colour->setObject(pel2d::CCInteger::create(static_cast<int>(green * 255)), "green");
    colour->setObject(pel2d::CCInteger::create(static_cast<int>(blue * 255)), "blue");
    colour->setObject(pel2d::CCInteger::create(static_cast<int>(alpha * 255)), "alpha");
    // The sender tag decides the route: 552 is the text edge colour and 551 the font colour. Other
    // tags go to the filter bar, with the parameter index counted from 500, so 503 means index 3.
    if (tag == 552) {
        post("notificationTextEdgeColorChanged", colour);
    } else if (tag == 551) {
        post("notificationTextFontColorChanged", colour);
    } else {
        colour->setObject(pel2d::CCInteger::create(tag - 500), "paramIndex");
        colour->setObject(pel2d::CCInteger::create(4), "type");
        post("notificationSetImageFilterBarColorBtn", colour);
    }
    return true;
}

bool chooseFont(const std::string& fontFile, float size) {
    // Font requests need only a count, because the answer carries no sender and goes out the same
    // way for each.
    if (dialogs().liveFontRequests == 0) {
        return false;
    }
    pel2d::CCDictionary* font = pel2d::CCDictionary::create();
    font->setObject(pel2d::CCString::create(fontFile), "fontName");
    font->setObject(pel2d::CCFloat::create(size), "fontSize");
    post("notificationTextFontChanged", font);
    return true;
}

}  // namespace workspace_test

struct MyColorPanelMac::Request {};

// The tag joins a history that keeps its order and is not shortened later, while the live count
// and list follow the object's lifetime. Being last in the list makes this request the one that
// answers.
MyColorPanelMac::MyColorPanelMac(int senderTag) : m_nSenderTag(senderTag) {
    workspace_test::dialogs().colourRequests.push_back(senderTag);
    ++workspace_test::dialogs().liveColourRequests;
    liveColourRequests().push_back(this);
}

MyColorPanelMac::~MyColorPanelMac() {
    --workspace_test::dialogs().liveColourRequests;
    std::vector<MyColorPanelMac*>& live = liveColourRequests();
    // Requests may be destroyed in any order, so this one is looked up by pointer. If it was the
    // newest, the one made before it answers next.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Closing is only counted; the request stays live and can still be answered until it is destroyed.
void MyColorPanelMac::closeColorPanelMac() { ++workspace_test::dialogs().colourCloses; }

struct MyFontPanelMac::Request {};

MyFontPanelMac::MyFontPanelMac() {
    ++workspace_test::dialogs().fontRequests;
    ++workspace_test::dialogs().liveFontRequests;
}

MyFontPanelMac::~MyFontPanelMac() { --workspace_test::dialogs().liveFontRequests; }

void MyFontPanelMac::closeFontPanelMac() { ++workspace_test::dialogs().fontCloses; }
