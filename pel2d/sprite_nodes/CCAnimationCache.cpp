// The animation cache and its two property-list formats.
//
// Every value of a list is checked for its kind before it is used: a top-level value of the
// wrong kind makes the list add nothing; within one animation, a value of the wrong kind, a
// negative or non-finite delay or a negative loop count makes that animation add nothing. Each
// refusal is told on the log with the animation's name.
#include "sprite_nodes/CCAnimationCache.h"

#include <cmath>
#include <string>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

// Keeps animations by name in one shared dictionary and fills it from property lists. A file is
// read into a dictionary, its top level is checked, its sprite sheets are loaded, and then the
// parser for its format turns each entry into an animation. ListEntry does the checked reading: it
// remembers any bad value, so callers read everything they need and ask ok() once before using the
// results. Problems inside one entry affect that animation alone, and the parser moves on to the
// next.
NS_CC_BEGIN

namespace {

// Created on first request and set back to null by the purge, so a later request builds a new,
// empty cache.
CCAnimationCache* s_pSharedAnimationCache = NULL;

/// Reads the optional text values of one dictionary of a list, noting any of the wrong kind.
class ListEntry {
public:
    // The dictionary is borrowed, not retained, and must outlive this object. Entries on the stack
    // within one parsing step meet that.
    explicit ListEntry(CCDictionary* dictionary) : m_pDict(dictionary), m_bOk(true) {}

    bool ok() const { return m_bOk; }

    /// The text under the key, or null when absent (a value of another kind is an error).
    CCString* text(const char* key) {
        CCObject* object = m_pDict->objectForKey(std::string(key));
        CCString* value = dynamic_cast<CCString*>(object);
        if (object != NULL && value == NULL) {
            // The error is sticky: nothing sets m_bOk back to true, so a later good value cannot
            // hide an earlier bad one.
            m_bOk = false;
        }
        return value;
    }

    /// A duration-like number: 0 when absent; an error when negative or not finite.
    float nonNegative(const char* key) {
        CCString* value = text(key);
        float number = value != NULL ? value->floatValue() : 0.0f;
        // The finite test is needed as well as the sign test, because a comparison with NaN is
        // false and would let it through. The 0 returned on error is only a placeholder, so the
        // caller has to check ok().
        if (!std::isfinite(number) || number < 0.0f) {
            m_bOk = false;
            return 0.0f;
        }
        return number;
    }

    bool flag(const char* key) {
        // An absent key reads as false without being an error.
        CCString* value = text(key);
        return value != NULL && value->boolValue();
    }

    /// The value of the kind under the key, or null when absent (another kind is an error).
    template <typename T>
    T* entry(const char* key) {
        CCObject* object = m_pDict->objectForKey(std::string(key));
        T* value = dynamic_cast<T*>(object);
        if (object != NULL && value == NULL) {
            m_bOk = false;
        }
        return value;
    }

private:
    CCDictionary* m_pDict;
    bool m_bOk;
};

/// Whether every element of the array is of the kind.
template <typename T>
bool allOfKind(CCArray* array) {
    CCObject* object = NULL;
    unsigned int count = 0;
    CCARRAY_FOREACH(array, object) {
        if (dynamic_cast<T*>(object) == NULL) {
            return false;
        }
        ++count;
    }
    // The loop ends at a null element, so the counts are compared to catch one. With three slots
    // and a null in the second, the loop counts 1 against 3 and the array is rejected.
    return count == array->count();
}

void refuse(const char* name, const char* what) {
    CCLog("CCAnimationCache: animation \"%s\" not loaded: %s", name, what);
}

}  // namespace

CCAnimationCache* CCAnimationCache::sharedAnimationCache(void) {
    if (s_pSharedAnimationCache == NULL) {
        s_pSharedAnimationCache = new CCAnimationCache();
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

// Clears the pointer along with the release, so sharedAnimationCache() never returns the released
// object.
void CCAnimationCache::purgeSharedAnimationCache(void) { CC_SAFE_RELEASE_NULL(s_pSharedAnimationCache); }

CCAnimationCache::CCAnimationCache() : m_pAnimations(NULL) {}

CCAnimationCache::~CCAnimationCache() { CC_SAFE_RELEASE(m_pAnimations); }

bool CCAnimationCache::init() {
    // The other methods use this dictionary without a null check, so init must run before them;
    // sharedAnimationCache() sees to that.
    m_pAnimations = new CCDictionary();
    return true;
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    if (animation == NULL || name == NULL) {
        return;
    }
    m_pAnimations->setObject(animation, std::string(name));
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (name == NULL) {
        return;
    }
    m_pAnimations->removeObjectForKey(std::string(name));
}

CCAnimation* CCAnimationCache::animationByName(const char* name) {
    if (name == NULL) {
        return NULL;
    }
    // The result is not retained for the caller, who must retain it to keep it beyond its removal
    // from the cache.
    return dynamic_cast<CCAnimation*>(m_pAnimations->objectForKey(std::string(name)));
}

// Format 1: each animation is an array of sprite frame names with one delay. Every frame lasts 1
// unit, the delay becomes the length of a unit, and the animation plays once. Three names with a
// delay of 0.1 make 0.3 seconds.
void CCAnimationCache::parseVersion1(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        CCDictionary* animationDict = dynamic_cast<CCDictionary*>(element->getObject());
        if (animationDict == NULL) {
            refuse(name, "its entry is not a dictionary");
            continue;
        }
        ListEntry entry(animationDict);
        CCArray* frameNames = entry.entry<CCArray>("frames");
        float delay = entry.nonNegative("delay");
        // This check also makes the static_cast to CCString in the loop below valid.
        if (!entry.ok() || (frameNames != NULL && !allOfKind<CCString>(frameNames))) {
            refuse(name, "a value of the wrong kind or out of range");
            continue;
        }
        // A missing frame list is not an error: the entry is passed over without a log message.
        if (frameNames == NULL) {
            continue;
        }

        CCArray* frames = CCArray::createWithCapacity(frameNames->count());
        CCObject* object = NULL;
        CCARRAY_FOREACH(frameNames, object) {
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(static_cast<CCString*>(object)->getCString());
            // A name the sprite frame cache does not know drops that frame only; the others keep
            // their order and close the gap.
            if (spriteFrame == NULL) {
                continue;
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1.0f, NULL);
            frames->addObject(frame);
            frame->release();
        }
        // If no name was found, nothing is stored, so an animation already held under this name is
        // left as it is.
        if (frames->count() == 0) {
            continue;
        }
        addAnimation(CCAnimation::create(frames, delay, 1), name);
    }
}

// Format 2: each frame is a dictionary with its own delay units and optional user info, and the
// animation carries a loop count and the restore flag. Unlike format 1, an animation is stored
// even when none of its sprite frames were found, with an empty frame list.
void CCAnimationCache::parseVersion2(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        CCDictionary* animationDict = dynamic_cast<CCDictionary*>(element->getObject());
        if (animationDict == NULL) {
            refuse(name, "its entry is not a dictionary");
            continue;
        }
        ListEntry entry(animationDict);
        CCString* loopsText = entry.text("loops");
        bool restoreOriginalFrame = entry.flag("restoreOriginalFrame");
        CCArray* frameDicts = entry.entry<CCArray>("frames");
        float delayPerUnit = entry.nonNegative("delayPerUnit");
        // Absent or empty text means one loop, while an explicit "0" stays 0.
        int loops = loopsText != NULL && loopsText->length() > 0 ? loopsText->intValue() : 1;
        // Negative counts must be refused before the cast to unsigned further down, where -1 would
        // turn into 4294967295 with a 32-bit int.
        if (!entry.ok() || loops < 0 || (frameDicts != NULL && !allOfKind<CCDictionary>(frameDicts))) {
            refuse(name, "a value of the wrong kind or out of range");
            continue;
        }
        if (frameDicts == NULL) {
            continue;
        }

        // Check every frame before any is made.
        bool framesOk = true;
        // Frames gather in this temporary array and the cache is not touched until the loop has
        // ended, so one bad frame leaves no partial animation behind.
        CCArray* frames = CCArray::createWithCapacity(frameDicts->count());
        CCObject* object = NULL;
        CCARRAY_FOREACH(frameDicts, object) {
            ListEntry frameEntry(static_cast<CCDictionary*>(object));
            CCString* frameName = frameEntry.text("spriteframe");
            float delayUnits = frameEntry.nonNegative("delayUnits");
            CCDictionary* userInfo = frameEntry.entry<CCDictionary>("notification");
            // A value of the wrong kind condemns the whole animation, whereas an unknown or
            // missing sprite frame name below merely skips the frame.
            if (!frameEntry.ok()) {
                framesOk = false;
                break;
            }
            CCSpriteFrame* spriteFrame =
                frameName != NULL ? frameCache->spriteFrameByName(frameName->getCString()) : NULL;
            if (spriteFrame == NULL) {
                continue;
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
            frames->addObject(frame);
            frame->release();
        }
        // The break above leaves only the inner loop, so the flag carries the refusal out to here.
        if (!framesOk) {
            refuse(name, "a frame with a value of the wrong kind or out of range");
            continue;
        }

        CCAnimation* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, delayPerUnit, static_cast<unsigned int>(loops));
        // Set before the animation is stored, so the cache receives it complete.
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
        // The cache's dictionary keeps its own reference; this gives up the one from new.
        animation->release();
    }
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary) {
    if (dictionary == NULL) {
        return;
    }
    CCObject* animationsObject = dictionary->objectForKey(std::string("animations"));
    // A list without animations is ignored silently, and its sprite sheets are not loaded either.
    if (animationsObject == NULL) {
        return;
    }
    CCDictionary* animations = dynamic_cast<CCDictionary*>(animationsObject);
    // Reading properties through a ListEntry tells an absent value from one of the wrong kind:
    // both come back null, but only the latter clears ok().
    ListEntry top(dictionary);
    CCDictionary* properties = top.entry<CCDictionary>("properties");
    int version = 1;
    CCArray* spritesheets = NULL;
    if (properties != NULL) {
        ListEntry props(properties);
        CCString* format = props.text("format");
        // Without a properties dictionary the version stays 1. With one that lacks a format it
        // becomes 0, which ends in the default case below.
        version = format != NULL ? format->intValue() : 0;
        spritesheets = props.entry<CCArray>("spritesheets");
        if (!props.ok() || (spritesheets != NULL && !allOfKind<CCString>(spritesheets))) {
            // Clearing animations sends this failure to the shared refusal below. It is done
            // before any sprite sheet is loaded, so a list refused there leaves the sprite frame
            // cache alone.
            animations = NULL;
        }
    }
    if (animations == NULL || !top.ok()) {
        CCLog("CCAnimationCache: animation list not loaded: a value of the wrong kind");
        return;
    }

    CCObject* object = NULL;
    // The sheets must be loaded before parsing, because the parsers look up their frames by name
    // in the sprite frame cache.
    CCARRAY_FOREACH(spritesheets, object) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
            static_cast<CCString*>(object)->getCString());
    }

    switch (version) {
    case 1:
        parseVersion1(animations);
        break;
    case 2:
        parseVersion2(animations);
        break;
    default:
        CCLog("CCAnimationCache: animation list of unknown format %d not loaded", version);
        break;
    }
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    if (plist == NULL) {
        return;
    }
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    // If reading yields null, addAnimationsWithDictionary returns at once and the cache stays as
    // it was.
    addAnimationsWithDictionary(CCDictionary::createWithContentsOfFile(path.c_str()));
}

NS_CC_END
