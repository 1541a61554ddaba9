#ifndef PEL2D_CCSPRITEFRAMECACHE_H
#define PEL2D_CCSPRITEFRAMECACHE_H

// The process-wide registry of named sprite frames: reads sprite-sheet property lists (format
// versions 0-3), keeps aliases, remembers which property lists it loaded, and removes frames by
// name, file, dictionary, texture or when nobody else holds them. Sprite sheets are outside
// input: every value is checked for its kind before use, and a frame whose entries are missing,
// of the wrong kind or not finite numbers is skipped.

#include <set>
#include <string>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCSpriteFrame;
class CCTexture2D;

class CC_DLL CCSpriteFrameCache : public CCObject {
public:
    CCSpriteFrameCache();
    virtual ~CCSpriteFrameCache();

    static CCSpriteFrameCache* sharedSpriteFrameCache(void);
    static void purgeSharedSpriteFrameCache(void);

    bool init(void);

    /// The frames of a property-list file, each made with the texture.
    void addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture);
    /// The same with the texture of an image file; nothing when it cannot be loaded.
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    /// The frames of a property-list file with the texture it names (or the file name with
    /// ".png"); a file already loaded this way is not read again.
    void addSpriteFramesWithFile(const char* pszPlist);
    /// The frames of a property-list dictionary; a name already cached keeps its first frame.
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture);

    /// Stores the frame under the name (replacing one of the same name).
    void addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName);
    /// The frame of the name or alias, or null; not retained for the caller.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

    void removeSpriteFrames(void);
    void removeUnusedSpriteFrames(void);
    void removeSpriteFrameByName(const char* pszName);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    unsigned int frameCount() { return m_pSpriteFrames != NULL ? m_pSpriteFrames->count() : 0; }

private:
    CCDictionary* m_pSpriteFrames;
    CCDictionary* m_pSpriteFramesAliases;
    std::set<std::string>* m_pLoadedFileNames;
};

NS_CC_END

#endif  // PEL2D_CCSPRITEFRAMECACHE_H
