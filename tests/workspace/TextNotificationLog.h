// A listener of the four notifications through which the canvas view sends a text layer's values
// to the text controls: the payloads in the order they came, each kept alive while recorded.
#pragma once

#include <string>
#include <vector>

#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

namespace workspace_test {

// Registers itself with the shared notification center under four names and appends what arrives
// to one list, which the queries read. A handler gets the payload without the notification's name,
// so there is one handler for each name, and the string it adds must match the one it listens to.
// Payloads are retained on arrival and released by clear(), so pointers from last() and
// lastDictionary() hold until then.
class TextNotificationLog : public pel2d::CCObject {
public:
    struct Entry {
        std::string name;
        pel2d::CCObject* payload;  // retained
    };

    TextNotificationLog() {
        listen(notificationSelector(TextNotificationLog::editBox), "notificationSetTextBarEditbox");
        listen(notificationSelector(TextNotificationLog::general), "notificationSetTextBarGeneralDrawingFormat");
        listen(notificationSelector(TextNotificationLog::advanced), "notificationSetEdgePanelAdvanceDrawingFormat");
        listen(notificationSelector(TextNotificationLog::path), "notificationSetPointBezierPathPanel");
    }
    ~TextNotificationLog() override {
        // Unregistering comes first, so that no notification can reach the log once its entries
        // are gone.
        pel2d::CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(this);
        clear();
    }

    void clear() {
        // Each release matches the retain in add(). The list is emptied afterwards, so a second
        // clear() releases nothing twice.
        for (Entry& e : entries) {
            if (e.payload != nullptr) e.payload->release();
        }
        entries.clear();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Repeated names are kept, so a test can compare the exact sequence sent.
        for (const Entry& e : entries) out.push_back(e.name);
        return out;
    }
    // The payload of the last notification of that name, or null.
    pel2d::CCObject* last(const std::string& name) const {
        // Searched from the end, so the newest of several payloads under one name is found.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->name == name) return it->payload;
        }
        return nullptr;
    }
    pel2d::CCDictionary* lastDictionary(const std::string& name) const {
        return dynamic_cast<pel2d::CCDictionary*>(last(name));
    }
    std::string lastText() const {
        auto* s = dynamic_cast<pel2d::CCString*>(last("notificationSetTextBarEditbox"));
        return s != nullptr ? s->getCString() : "<none>";
    }

    void editBox(pel2d::CCObject* o) { add("notificationSetTextBarEditbox", o); }
    void general(pel2d::CCObject* o) { add("notificationSetTextBarGeneralDrawingFormat", o); }
    void advanced(pel2d::CCObject* o) { add("notificationSetEdgePanelAdvanceDrawingFormat", o); }
    void path(pel2d::CCObject* o) { add("notificationSetPointBezierPathPanel", o); }

    std::vector<Entry> entries;

private:
    void listen(pel2d::CCObjectSelector selector, const char* name) {
        pel2d::CCNotificationCenter::sharedNotificationCenter()->addObserver(this, selector, name, nullptr);
    }
    void add(const char* name, pel2d::CCObject* o) {
        // The poster may give up its reference once the post is done; the log's own keeps the
        // payload readable.
        if (o != nullptr) o->retain();
        entries.push_back({name, o});
    }
};

// Values of a payload dictionary.
inline int intOf(pel2d::CCDictionary* d, const char* key) {
    // A missing dictionary, a missing key and a value of another class all give -12345, so the
    // comparison fails instead of crashing.
    auto* v = d != nullptr ? dynamic_cast<pel2d::CCInteger*>(d->objectForKey(key)) : nullptr;
    return v != nullptr ? v->getValue() : -12345;
}
inline float floatOf(pel2d::CCDictionary* d, const char* key) {
    // A CCInteger under the key is not converted and counts as missing.
    auto* v = d != nullptr ? dynamic_cast<pel2d::CCFloat*>(d->objectForKey(key)) : nullptr;
    return v != nullptr ? v->getValue() : -12345.0f;
}
inline int boolOf(pel2d::CCDictionary* d, const char* key) {
    // -1 keeps a missing value apart from a false one, which is 0.
    auto* v = d != nullptr ? dynamic_cast<pel2d::CCBool*>(d->objectForKey(key)) : nullptr;
    return v != nullptr ? (v->getValue() ? 1 : 0) : -1;
}

}  // namespace workspace_test
