#include "CCUserDefault.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include <tinyxml2.h>

#include "media/BoundedFile.h"
#include "CCCLocale.h"
#include "CCCommon.h"
#include "CCFileUtils.h"

using namespace tinyxml2;

NS_CC_BEGIN

namespace fs = std::filesystem;

namespace {

// The most bytes of a settings file read: far more than any holds.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

// ---- writing a file safely --------------------------------------------------------------------

// Writes the bytes to a temporary file beside the target and renames it over the target, so
// the file is either the old one or the whole new one.
bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    std::string tmpl = path + ".tmp-XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) return false;

    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

bool saveDocument(XMLDocument* doc, const std::string& path) {
    XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    return writeFileAtomically(path, std::string(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

// ---- number texts in the C locale -------------------------------------------------------------

template <typename T>
std::string numberText(T value) {
    char buffer[64];
    auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return res.ec == std::errc() ? std::string(buffer, res.ptr) : std::string("0");
}

// The integer at the start of a text (white space and a sign allowed), saturated; 0 when none.
long long leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int saturatedInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int saturatedInt(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// A text read as a yes/no the way the platform's strings answer it: white space, a sign and
// leading zeros skipped, then Y, y, T, t or a digit 1-9 mean true.
bool textBool(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// ---- the user defaults ------------------------------------------------------------------------

enum class Kind {
    Boolean,
    Integer,
    Float,
    Double,
    String,
};

struct Value {
    Kind kind;
    std::string text;  // numbers in the C locale; booleans "1" or "0"
};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Boolean:
        return "boolean";
    case Kind::Integer:
        return "integer";
    case Kind::Float:
        return "float";
    case Kind::Double:
        return "double";
    case Kind::String:
        return "string";
    }
    return "string";
}

bool kindFromName(const char* name, Kind* kind) {
    static const Kind kinds[] = {Kind::Boolean, Kind::Integer, Kind::Float, Kind::Double, Kind::String};
    if (name == nullptr) return false;
    for (Kind k : kinds) {
        if (strcmp(kindName(k), name) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

// The process's user defaults: loaded from their file on first use, written back on every
// change. They outlive any CCUserDefault instance.
class DefaultsStore {
public:
    static DefaultsStore& instance() {
        static DefaultsStore store;
        return store;
    }

    void setPath(const std::string& path) {
        m_path = path;
        m_values.clear();
        m_loaded = false;
        m_dirty = false;
    }

    // The file in use: the one chosen by setPath, else the platform's place, fixed when the
    // values are first loaded so that they are written back where they came from.
    std::string path() const {
        if (!m_path.empty()) return m_path;
        if (m_loaded) return m_activePath;
        return platformPath();
    }

    static std::string platformPath() {
        std::string base;
        const char* configHome = getenv("XDG_CONFIG_HOME");
        if (configHome != nullptr && configHome[0] == '/') {
            base = configHome;
        } else {
            const char* home = getenv("HOME");
            base = std::string(home != nullptr ? home : "") + "/.config";
        }
        return base + "/pelorin/pel2d-defaults.conf";
    }

    const Value* find(const std::string& key) {
        load();
        auto it = m_values.find(key);
        return it != m_values.end() ? &it->second : nullptr;
    }

    void set(const std::string& key, Kind kind, const std::string& text) {
        load();
        Value& value = m_values[key];
        value.kind = kind;
        value.text = text;
        m_dirty = true;
        save();
    }

    void save() {
        if (!m_dirty) return;
        std::string text = std::string(kHeader) + "\n";
        for (const auto& entry : m_values) {
            text += kindName(entry.second.kind);
            text += ' ';
            text += escape(entry.first);
            text += ' ';
            text += escape(entry.second.text);
            text += '\n';
        }
        if (writeFileAtomically(path(), text)) {
            m_dirty = false;
        } else {
            CCLog("can not write the user defaults to %s", path().c_str());
        }
    }

private:
    // The file holds a header line, then one line per key: its kind, the key and the value,
    // separated by single spaces, with white space, control bytes and '%' written as %XX.
    static constexpr const char* kHeader = "# pel2d user defaults 1";

    static std::string escape(const std::string& text) {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (c <= 0x20 || c == 0x7F || c == '%') {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    static bool unescape(const std::string& text, std::string* out) {
        out->clear();
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c <= 0x20 || c == 0x7F) return false;
            if (c != '%') {
                *out += static_cast<char>(c);
                continue;
            }
            if (i + 2 >= text.size()) return false;
            int value = 0;
            for (size_t k = i + 1; k <= i + 2; ++k) {
                const char h = text[k];
                int digit;
                if (h >= '0' && h <= '9')
                    digit = h - '0';
                else if (h >= 'A' && h <= 'F')
                    digit = h - 'A' + 10;
                else if (h >= 'a' && h <= 'f')
                    digit = h - 'a' + 10;
                else
                    return false;
                value = value * 16 + digit;
            }
            *out += static_cast<char>(value);
            i += 2;
        }
        return true;
    }

    // One line; false when it is not a well-formed entry.
    static bool parseLine(const std::string& line, std::string* key, Value* value) {
        const size_t first = line.find(' ');
        if (first == std::string::npos) return false;
        const size_t second = line.find(' ', first + 1);
        if (second == std::string::npos) return false;
        const std::string kind = line.substr(0, first);
        if (!kindFromName(kind.c_str(), &value->kind)) return false;
        return unescape(line.substr(first + 1, second - first - 1), key) && !key->empty() &&
               unescape(line.substr(second + 1), &value->text);
    }

    void load() {
        if (m_loaded) return;
        m_activePath = path();
        m_loaded = true;
        m_values.clear();

        const std::string file = m_activePath;
        const media::BoundedFile stored = media::readBoundedFile(file, kMaxSettingsFileBytes);
        if (stored.status == media::BoundedFile::Status::Missing) return;  // nothing stored yet
        if (!stored.ok() || stored.truncated) {
            // Never a FIFO or a device, nor more than any settings file holds: set aside, kept.
            const std::string aside = file + ".unreadable";
            rename(file.c_str(), aside.c_str());
            CCLog("the user defaults in %s are not read (%s); kept as %s", file.c_str(), stored.why.c_str(),
                  aside.c_str());
            return;
        }
        const std::string& content = stored.bytes;

        bool damaged = false;
        size_t pos = 0;
        bool first = true;
        while (pos < content.size()) {
            size_t end = content.find('\n', pos);
            if (end == std::string::npos) end = content.size();
            const std::string line = content.substr(pos, end - pos);
            pos = end + 1;
            if (first) {
                first = false;
                if (line != kHeader) {
                    damaged = true;
                    break;
                }
                continue;
            }
            std::string key;
            Value value;
            if (parseLine(line, &key, &value)) {
                m_values[key] = value;
            } else if (!line.empty()) {
                damaged = true;
            }
        }
        if (first && !content.empty()) damaged = true;

        if (damaged) {
            // Keep the damaged file aside rather than overwrite it with the next change; the
            // entries that could be read stay in use.
            const std::string aside = file + ".unreadable";
            rename(file.c_str(), aside.c_str());
            CCLog("the user defaults in %s were damaged; kept as %s", file.c_str(), aside.c_str());
            m_dirty = !m_values.empty();
            save();
        }
    }

    std::string m_path;
    std::string m_activePath;
    std::map<std::string, Value> m_values;
    bool m_loaded = false;
    bool m_dirty = false;
};

bool storedBool(const Value& v) {
    if (v.kind == Kind::String) return textBool(v.text);
    return cc_atof(v.text.c_str()) != 0.0;
}

int storedInt(const Value& v) {
    if (v.kind == Kind::String || v.kind == Kind::Integer || v.kind == Kind::Boolean) {
        return saturatedInt(leadingInteger(v.text));
    }
    return saturatedInt(cc_atof(v.text.c_str()));
}

double storedDouble(const Value& v) { return cc_atof(v.text.c_str()); }

// ---- the older XML settings file --------------------------------------------------------------

std::string s_legacyPathOverride;

// Finds the element of a key in the older file. *doc receives the parsed document (the caller
// deletes it) whenever one was made.
XMLElement* getXMLNodeForKey(const char* pKey, XMLDocument** doc) {
    *doc = nullptr;
    if (pKey == nullptr || !CCUserDefault::isXMLFileExist()) return nullptr;

    XMLDocument* xmlDoc = new XMLDocument(true, PRESERVE_WHITESPACE);
    *doc = xmlDoc;

    const media::BoundedFile file = media::readBoundedFile(CCUserDefault::getXMLFilePath(), kMaxSettingsFileBytes);
    if (!file.ok() || file.truncated) {
        CCLog("can not read xml file");
        return nullptr;
    }
    xmlDoc->Parse(file.bytes.data(), file.bytes.size());

    XMLElement* root = xmlDoc->RootElement();
    if (root == nullptr) {
        CCLog("read root node error");
        return nullptr;
    }
    XMLElement* node = root->FirstChildElement();
    if (node == nullptr) {
        // Every setting has moved: the file has done its job.
        remove(CCUserDefault::getXMLFilePath().c_str());
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement()) {
        if (strcmp(node->Name(), pKey) == 0) return node;
    }
    return nullptr;
}

void deleteNode(XMLDocument* doc, XMLElement* node) {
    if (node != nullptr) {
        doc->DeleteNode(node);
        saveDocument(doc, CCUserDefault::getXMLFilePath());
    }
    delete doc;
}

void deleteNodeByKey(const char* pKey) {
    XMLDocument* doc = nullptr;
    XMLElement* node = getXMLNodeForKey(pKey, &doc);
    if (doc != nullptr) deleteNode(doc, node);
}

// The text of an element's first child, when it has one; otherwise the element is removed from
// the file. Either way the document is released.
bool takeLegacyText(const char* pKey, std::string* text) {
    XMLDocument* doc = nullptr;
    XMLElement* node = getXMLNodeForKey(pKey, &doc);
    if (node == nullptr) {
        delete doc;
        return false;
    }
    const XMLNode* child = node->FirstChild();
    if (child == nullptr || child->Value() == nullptr) {
        deleteNode(doc, node);
        return false;
    }
    *text = child->Value();
    // The caller stores the value, which drops the key from the file; this copy of the document
    // would write the same result, so it is simply released.
    delete doc;
    return true;
}

// A key the store can hold and give back: an empty one would be written as a line that no
// reload reads.
bool isKey(const char* pKey) { return pKey != nullptr && pKey[0] != '\0'; }

// The same for a value to be stored; an empty key is refused with a message.
bool acceptsKey(const char* pKey) {
    if (pKey != nullptr && pKey[0] == '\0') {
        CCLog("CCUserDefault: a value without a key is not stored");
    }
    return isKey(pKey);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

CCUserDefault::CCUserDefault() { m_spUserDefault = nullptr; }

CCUserDefault::~CCUserDefault() {
    DefaultsStore::instance().save();
    m_spUserDefault = nullptr;
}

CCUserDefault* CCUserDefault::sharedUserDefault() {
    initXMLFilePath();
    if (m_spUserDefault == nullptr) m_spUserDefault = new CCUserDefault();
    return m_spUserDefault;
}

void CCUserDefault::purgeSharedUserDefault() {
    // Destroying (not merely forgetting) the instance; the destructor clears the pointer.
    delete m_spUserDefault;
    m_spUserDefault = nullptr;
}

void CCUserDefault::initXMLFilePath() {
    if (m_sbIsFilePathInitialized) return;
    if (!s_legacyPathOverride.empty()) {
        m_sFilePath = s_legacyPathOverride;
    } else {
        m_sFilePath = CCFileUtils::sharedFileUtils()->getWritablePath() + "UserDefault.xml";
    }
    m_sbIsFilePathInitialized = true;
}

bool CCUserDefault::isXMLFileExist() {
    // opened without blocking: a FIFO under the file's name must not stall the caller
    return media::examineBoundedFile(m_sFilePath, kMaxSettingsFileBytes).ok();
}

const std::string& CCUserDefault::getXMLFilePath() { return m_sFilePath; }

bool CCUserDefault::createXMLFile() { return false; }

void CCUserDefault::setStorageLocation(const std::string& defaultsFile, const std::string& legacyXmlFile) {
    DefaultsStore::instance().setPath(defaultsFile);
    s_legacyPathOverride = legacyXmlFile;
    // Worked out again by the next sharedUserDefault (or initXMLFilePath).
    m_sbIsFilePathInitialized = false;
    m_sFilePath.clear();
}

std::string CCUserDefault::getDefaultsFilePath() { return DefaultsStore::instance().path(); }

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
    if (!isKey(pKey)) return defaultValue;
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        const bool value = text == "true";
        setBoolForKey(pKey, value);
        flush();
        return value;
    }
    const Value* v = DefaultsStore::instance().find(pKey);
    return v != nullptr ? storedBool(*v) : defaultValue;
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue) {
    if (!isKey(pKey)) return defaultValue;
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        const int value = saturatedInt(leadingInteger(text));
        setIntegerForKey(pKey, value);
        flush();
        return value;
    }
    const Value* v = DefaultsStore::instance().find(pKey);
    return v != nullptr ? storedInt(*v) : defaultValue;
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue) {
    if (!isKey(pKey)) return defaultValue;
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        const float value = static_cast<float>(cc_atof(text.c_str()));
        setFloatForKey(pKey, value);
        flush();
        return value;
    }
    const Value* v = DefaultsStore::instance().find(pKey);
    return v != nullptr ? static_cast<float>(storedDouble(*v)) : defaultValue;
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue) {
    if (!isKey(pKey)) return defaultValue;
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        const double value = cc_atof(text.c_str());
        setDoubleForKey(pKey, value);
        flush();
        return value;
    }
    const Value* v = DefaultsStore::instance().find(pKey);
    return v != nullptr ? storedDouble(*v) : defaultValue;
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
    if (!isKey(pKey)) return defaultValue;
    std::string text;
    if (takeLegacyText(pKey, &text)) {
        setStringForKey(pKey, text);
        flush();
        return text;
    }
    const Value* v = DefaultsStore::instance().find(pKey);
    return v != nullptr ? v->text : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value) {
    if (!acceptsKey(pKey)) return;
    deleteNodeByKey(pKey);
    DefaultsStore::instance().set(pKey, Kind::Boolean, value ? "1" : "0");
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value) {
    if (!acceptsKey(pKey)) return;
    deleteNodeByKey(pKey);
    DefaultsStore::instance().set(pKey, Kind::Integer, numberText(value));
}

void CCUserDefault::setFloatForKey(const char* pKey, float value) {
    if (!acceptsKey(pKey)) return;
    deleteNodeByKey(pKey);
    DefaultsStore::instance().set(pKey, Kind::Float, numberText(value));
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value) {
    if (!acceptsKey(pKey)) return;
    deleteNodeByKey(pKey);
    DefaultsStore::instance().set(pKey, Kind::Double, numberText(value));
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) {
    if (!acceptsKey(pKey)) return;
    deleteNodeByKey(pKey);
    DefaultsStore::instance().set(pKey, Kind::String, value);
}

void CCUserDefault::flush() { DefaultsStore::instance().save(); }

NS_CC_END
