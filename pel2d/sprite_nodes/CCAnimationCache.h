#ifndef PEL2D_CCANIMATIONCACHE_H
#define PEL2D_CCANIMATIONCACHE_H

// The process-wide registry of animations by name, filled by hand or from animation property
// lists in two formats. An animation property list is outside input: values of the wrong kind
// or out of range make the animation they belong to (or, at the top level, the whole list) load
// nothing. Main thread only.

#include <string>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCAnimation;

class CC_DLL CCAnimationCache : public CCObject {
public:
    CCAnimationCache();
    /// Releases every animation.
    ~CCAnimationCache();

    /// The instance, made on first use.
    static CCAnimationCache* sharedAnimationCache(void);
    /// Releases the instance; the next sharedAnimationCache makes an empty one.
    static void purgeSharedAnimationCache(void);

    /// Stores the animation (retained) under the name, replacing an earlier one.
    void addAnimation(CCAnimation* animation, const char* name);
    /// Nothing for a null name or a name without an animation.
    void removeAnimationByName(const char* name);
    /// The animation of the name, or null.
    CCAnimation* animationByName(const char* name);

    /// Adds the animations of a property list ("animations", optional "properties" with the
    /// format version and the sprite sheets to load first).
    void addAnimationsWithDictionary(CCDictionary* dictionary);
    /// The same for a property-list file, found through the file utilities; a missing file adds
    /// nothing.
    void addAnimationsWithFile(const char* plist);

    bool init(void);

    /// The two formats of the animations dictionary.
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

private:
    CCDictionary* m_pAnimations;
};

NS_CC_END

#endif  // PEL2D_CCANIMATIONCACHE_H
