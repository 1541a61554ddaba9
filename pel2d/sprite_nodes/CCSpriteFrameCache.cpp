// The sprite-frame cache and the sprite-sheet property-list reader.
#include "CCSpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

NS_CC_BEGIN

namespace {

// Set back to null by purgeSharedSpriteFrameCache, so the next call of sharedSpriteFrameCache
// builds a new, empty cache.
CCSpriteFrameCache* s_pSharedSpriteFrameCache = NULL;

bool isFinite(float value) { return std::isfinite(value); }

// One infinite or NaN component rejects the whole rectangle; the point and size overloads follow
// the same rule.
bool isFinite(const CCRect& r) {
    return isFinite(r.origin.x) && isFinite(r.origin.y) && isFinite(r.size.width) && isFinite(r.size.height);
}

bool isFinite(const CCPoint& p) { return isFinite(p.x) && isFinite(p.y); }

bool isFinite(const CCSize& s) { return isFinite(s.width) && isFinite(s.height); }

// Reads one typed entry of a frame dictionary; false when it is absent or not a string.
class FrameReader {
public:
    // The frame dictionary is borrowed, not retained, so the reader must not outlive it. m_bOk
    // starts true and is only ever set to false: one failed read spoils the frame, however many
    // later reads succeed. The typed readers return a value even then, so a caller can read all
    // its entries in a row and ask ok() once at the end.
    explicit FrameReader(CCDictionary* frame) : m_pFrame(frame), m_bOk(true) {}

    bool ok() const { return m_bOk; }

    float number(const char* key) {
        const CCString* text = string(key);
        // A missing entry gives 0, which passes the finite test below; string() has already noted
        // the failure.
        float value = text != NULL ? text->floatValue() : 0.0f;
        if (!isFinite(value)) {
            m_bOk = false;
        }
        return value;
    }

    // An int has no infinity or NaN, so the failures noted by string() are the only ones to catch
    // here.
    int integer(const char* key) {
        const CCString* text = string(key);
        return text != NULL ? text->intValue() : 0;
    }

    CCRect rect(const char* key) {
        const CCString* text = string(key);
        CCRect value = text != NULL ? CCRectFromString(text->getCString()) : CCRectZero;
        if (!isFinite(value)) {
            m_bOk = false;
        }
        return value;
    }

    CCPoint point(const char* key) {
        const CCString* text = string(key);
        CCPoint value = text != NULL ? CCPointFromString(text->getCString()) : CCPointZero;
        if (!isFinite(value)) {
            m_bOk = false;
        }
        return value;
    }

    CCSize size(const char* key) {
        const CCString* text = string(key);
        CCSize value = text != NULL ? CCSizeFromString(text->getCString()) : CCSizeZero;
        if (!isFinite(value)) {
            m_bOk = false;
        }
        return value;
    }

    /// An absent boolean is false; a present one must be a string.
    bool flag(const char* key) {
        // Looked up directly and not through string(), which would count an absent entry as a
        // failure.
        CCObject* object = m_pFrame->objectForKey(std::string(key));
        if (object == NULL) {
            return false;
        }
        CCString* text = dynamic_cast<CCString*>(object);
        if (text == NULL) {
            m_bOk = false;
            return false;
        }
        return text->boolValue();
    }

private:
    // The lookup of a required entry, shared by the number, integer, rect, point and size readers.
    // A null result marks the frame as bad here, so those methods only have to choose a default.
    const CCString* string(const char* key) {
        CCString* text = ccDictionaryEntry<CCString>(m_pFrame, key);
        if (text == NULL) {
            m_bOk = false;
        }
        return text;
    }

    CCDictionary* m_pFrame;
    bool m_bOk;
};

// The metadata's format version: 0 when there is none; -1 when it is not a number text.
int formatVersion(CCDictionary* root) {
    CCObject* metadataObject = root->objectForKey(std::string("metadata"));
    if (metadataObject == NULL) {
        return 0;
    }
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(metadataObject);
    if (metadata == NULL) {
        // -1 lies outside the 0 to 3 that addSpriteFramesWithDictionary accepts, so metadata of
        // the wrong kind refuses the whole sheet instead of passing for format 0.
        return -1;
    }
    CCObject* formatObject = metadata->objectForKey(std::string("format"));
    if (formatObject == NULL) {
        return 0;
    }
    CCString* format = dynamic_cast<CCString*>(formatObject);
    return format != NULL ? format->intValue() : -1;
}

}  // namespace

// The containers stay null until init() makes them; the destructor's macros accept null, so an
// object that was never initialised can still be destroyed.
CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(NULL), m_pSpriteFramesAliases(NULL), m_pLoadedFileNames(NULL) {}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    CC_SAFE_DELETE(m_pLoadedFileNames);
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache(void) {
    if (s_pSharedSpriteFrameCache == NULL) {
        s_pSharedSpriteFrameCache = new CCSpriteFrameCache();
        s_pSharedSpriteFrameCache->init();
    }
    return s_pSharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache(void) { CC_SAFE_RELEASE_NULL(s_pSharedSpriteFrameCache); }

// Must run once, before any add, lookup or remove, since those use the three containers without a
// null check. sharedSpriteFrameCache calls it straight after construction. A second call would
// overwrite the pointers without releasing what they hold.
bool CCSpriteFrameCache::init(void) {
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    m_pLoadedFileNames = new std::set<std::string>();
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* pobTexture) {
    // Callers pass the result of a file read unchecked, so a null dictionary has to stop here,
    // before formatVersion uses it.
    if (dictionary == NULL) {
        return;
    }
    CCDictionary* framesDict = ccDictionaryEntry<CCDictionary>(dictionary, "frames");
    int format = formatVersion(dictionary);
    if (framesDict == NULL || format < 0 || format > 3) {
        return;  // no frames, or a format this reader does not know
    }

    CCDictElement* element = NULL;
    CCDICT_FOREACH(framesDict, element) {
        CCDictionary* frameDict = dynamic_cast<CCDictionary*>(element->getObject());
        std::string frameName = element->getStrKey();
        // Skipping a known name also skips its aliases, so reading the same sheet twice changes
        // nothing for the frames still cached.
        if (frameDict == NULL || m_pSpriteFrames->objectForKey(frameName) != NULL) {
            continue;  // not a frame, or the first frame of the name stays
        }

        // A new reader for each frame keeps a failure in one frame from rejecting the next.
        FrameReader reader(frameDict);
        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize originalSize;
        CCArray* aliases = NULL;

        // Format 0 spreads the frame over eight separate numbers and has no rotation, so rotated
        // stays false. The original size loses its sign: an originalWidth of -64 is taken as 64.
        if (format == 0) {
            float x = reader.number("x");
            float y = reader.number("y");
            float w = reader.number("width");
            float h = reader.number("height");
            float ox = reader.number("offsetX");
            float oy = reader.number("offsetY");
            int ow = std::abs(reader.integer("originalWidth"));
            int oh = std::abs(reader.integer("originalHeight"));
            rect = CCRect(x, y, w, h);
            offset = CCPoint(ox, oy);
            originalSize = CCSize(static_cast<float>(ow), static_cast<float>(oh));
        } else if (format == 1 || format == 2) {
            rect = reader.rect("frame");
            // Format 1 differs from 2 only in that its rotated entry is not looked at.
            if (format == 2) {
                rotated = reader.flag("rotated");
            }
            offset = reader.point("offset");
            originalSize = reader.size("sourceSize");
        } else {
            CCSize spriteSize = reader.size("spriteSize");
            offset = reader.point("spriteOffset");
            originalSize = reader.size("spriteSourceSize");
            CCRect textureRect = reader.rect("textureRect");
            rotated = reader.flag("textureRotated");
            // Only the origin comes from textureRect; the size is spriteSize. With textureRect
            // {{2,4},{20,30}} and spriteSize {30,20} the frame's rectangle is 2, 4, 30, 20, and
            // the rotated flag is handed on separately.
            rect = CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            CCObject* aliasesObject = frameDict->objectForKey(std::string("aliases"));
            if (aliasesObject != NULL) {
                aliases = dynamic_cast<CCArray*>(aliasesObject);
                if (aliases == NULL) {
                    continue;  // aliases of the wrong kind: the frame is skipped
                }
            }
        }
        // Checked before anything is stored, so a rejected frame leaves neither a frame nor
        // aliases behind.
        if (!reader.ok()) {
            continue;
        }

        // An alias maps to the frame's name, not to the frame itself, so spriteFrameByName needs a
        // second lookup to follow it. All aliases of one frame share the one name string; entries
        // that are not strings are passed over.
        if (aliases != NULL) {
            CCString* name = CCString::create(frameName);
            CCObject* alias = NULL;
            CCARRAY_FOREACH(aliases, alias) {
                CCString* aliasName = dynamic_cast<CCString*>(alias);
                if (aliasName != NULL) {
                    m_pSpriteFramesAliases->setObject(name, aliasName->getCString());
                }
            }
        }

        CCSpriteFrame* frame = new CCSpriteFrame();
        frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
        m_pSpriteFrames->setObject(frame, frameName);
        // Gives up the reference from new, leaving the dictionary's as the only one.
        // removeUnusedSpriteFrames depends on this: it takes a retain count of 1 to mean that only
        // the cache holds the frame.
        frame->release();
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture) {
    if (pszPlist == NULL) {
        return;
    }
    // This overload does not record the file in m_pLoadedFileNames, so each call reads it again;
    // frames already cached are still kept as they are.
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    addSpriteFramesWithDictionary(dict, pobTexture);
    // The dictionary comes back owned by the caller, hence the release here; the macro covers a
    // file that gave none.
    CC_SAFE_RELEASE(dict);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    if (textureFileName == NULL) {
        return;
    }
    // The texture is loaded first, so the property list is not even read when the image fails.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture != NULL) {
        addSpriteFramesWithFile(plist, texture);
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist) {
    // Files are remembered by the text passed in, not by the full path, so two spellings of one
    // path count as two files.
    if (pszPlist == NULL || m_pLoadedFileNames->count(pszPlist) > 0) {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == NULL) {
        return;
    }

    std::string texturePath;
    CCDictionary* metadata = ccDictionaryEntry<CCDictionary>(dict, "metadata");
    CCString* textureName = ccDictionaryEntry<CCString>(metadata, "textureFileName");
    if (textureName != NULL && textureName->length() > 0) {
        // The sheet's texture name is resolved against the property list's own location.
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(textureName->getCString(), pszPlist);
    } else {
        // the property list's name with ".png" for its extension; a name without one gets ".png"
        texturePath = pszPlist;
        size_t dot = texturePath.find_last_of('.');
        size_t slash = texturePath.find_last_of('/');
        // The dot must come after the last slash to belong to the file name. "sheets/hero.plist"
        // becomes "sheets/hero.png", while in "v1.2/hero" the dot is part of the folder and stays,
        // giving "v1.2/hero.png".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
    }

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    // The file counts as loaded only once its texture is there, so a call that failed for want of
    // the image can be repeated later.
    if (texture != NULL) {
        addSpriteFramesWithDictionary(dict, texture);
        m_pLoadedFileNames->insert(pszPlist);
    }
    dict->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName) {
    if (pobFrame == NULL || pszFrameName == NULL) {
        return;
    }
    // Unlike the sheet reader, which keeps the first frame of a name, this lets a caller override
    // a cached frame on purpose.
    m_pSpriteFrames->setObject(pobFrame, pszFrameName);
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName) {
    if (pszName == NULL) {
        return NULL;
    }
    // The cast is unchecked: it holds because addSpriteFrame and addSpriteFramesWithDictionary put
    // nothing but CCSpriteFrame objects into this dictionary. Keep that true for any new way of
    // filling it.
    CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(std::string(pszName)));
    if (frame == NULL) {
        // Aliases are tried only when no frame has the name, so a real frame wins over an alias.
        // The alias is followed one step, and the result is null when the frame it names is no
        // longer cached.
        CCString* key = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(std::string(pszName)));
        if (key != NULL) {
            frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(std::string(key->getCString())));
        }
    }
    return frame;
}

void CCSpriteFrameCache::removeSpriteFrames(void) {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    // Without this the one-argument addSpriteFramesWithFile would still take its files for loaded
    // and bring no frames back.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames(void) {
    // Names are copied first and removed in a second pass, so the dictionary is not changed while
    // it is being walked.
    std::vector<std::string> unused;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        if (element->getObject()->retainCount() == 1) {
            unused.push_back(element->getStrKey());
        }
    }
    for (const std::string& name : unused) {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    if (!unused.empty()) {
        // Nothing records which file a frame came from, so all files are forgotten. Loading one
        // again only fills the gaps, because names still cached are skipped.
        m_pLoadedFileNames->clear();
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName) {
    if (pszName == NULL) {
        return;
    }
    // For an alias, both the frame it stands for and this alias entry are removed; any other name
    // is removed as a frame.
    CCString* key = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(std::string(pszName)));
    if (key != NULL) {
        std::string frameName = key->getCString();  // the alias entry goes with the frame
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(std::string(pszName));
    } else {
        m_pSpriteFrames->removeObjectForKey(std::string(pszName));
    }
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    if (plist == NULL) {
        return;
    }
    // The property list is read again to learn its frame names, since the cache keeps no list of
    // frames per file.
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    removeSpriteFramesFromDictionary(dict);
    // Erased by the same spelling that the one-argument addSpriteFramesWithFile stored.
    m_pLoadedFileNames->erase(plist);
    CC_SAFE_RELEASE(dict);
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    CCDictionary* framesDict = ccDictionaryEntry<CCDictionary>(dictionary, "frames");
    if (framesDict == NULL) {
        return;
    }
    CCArray* keysToRemove = CCArray::create();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(framesDict, element) {
        // Frames are matched by name alone: one of the same name that came from another sheet or
        // from addSpriteFrame is removed too.
        if (m_pSpriteFrames->objectForKey(std::string(element->getStrKey())) != NULL) {
            keysToRemove->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keysToRemove);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    // The walk is over the cache itself, so the keys are gathered first and removed together after
    // it. Frames are matched by texture pointer, not by the image's name.
    CCArray* keysToRemove = CCArray::create();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(element->getObject());
        if (frame->getTexture() == texture) {
            keysToRemove->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keysToRemove);
}

NS_CC_END
