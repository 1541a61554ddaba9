#ifndef PEL2D_CCTEXTURECACHE_H
#define PEL2D_CCTEXTURECACHE_H

// The process-wide store of textures loaded from files, keyed by the file's full path: the first
// request decodes the file and makes the texture, later requests get the same texture. Also an
// asynchronous loader: a worker thread decodes while the main thread goes on, and the textures
// are made and handed to the requesters on the main thread, one per frame.

#include <memory>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTexture2D;
class CCImage;
struct CCTextureAsyncLoader;

class CC_DLL CCTextureCache : public CCObject {
public:
    CCTextureCache();
    /// Stops the loader thread (waiting for the image it is decoding), gives back the references
    /// of requests not yet delivered and releases the textures.
    virtual ~CCTextureCache();

    /// "<CCTextureCache | Number of textures = n>".
    const char* description(void);

    /// A new dictionary (owned by the caller) of every key and texture.
    CCDictionary* snapshotTextures();

    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();

    /// The texture of the image file, made on the first request; not retained for the caller.
    /// Null when the file cannot be read or decoded or no texture can be made of it (nothing is
    /// cached then). Names containing ".pvr" are read as PVR files.
    CCTexture2D* addImage(const char* path);

    /// Decodes the file on the loader thread; at a later frame the texture is cached and the
    /// callback called with it on the target (retained until then). A file already cached calls
    /// back at once. A file that cannot be decoded gets no callback; the target is given back.
    void addImageAsync(const char* path, CCObject* target, CCObjectSelector selector);
    /// The per-frame delivery step (scheduled while requests are pending).
    void addImageAsyncCallBack(float dt);

    /// A texture of the image, cached under the key when one is given (the caller then does not
    /// own it); without a key the caller owns the returned texture. Null when no texture can be
    /// made of the image.
    CCTexture2D* addUIImage(CCImage* image, const char* key);

    /// The texture stored under the key's full path, or null.
    CCTexture2D* textureForKey(const char* key);

    void removeAllTextures();
    /// Drops the textures that only the cache holds.
    void removeUnusedTextures();
    /// Drops every entry of the texture.
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* textureKeyName);

    /// Walks the textures; prints nothing on this platform.
    void dumpCachedTextureInfo();

    /// A PVR file's texture, cached under the path as given; null when the reader refuses it.
    CCTexture2D* addPVRImage(const char* path);

    /// Nothing on this platform.
    static void reloadAllTextures();

    /// Requests queued, being decoded or waiting for delivery.
    int pendingAsyncLoads() const { return m_nAsyncRefCount; }

private:
    void startLoader();

    CCDictionary* m_pTextures;
    std::unique_ptr<CCTextureAsyncLoader> m_pLoader;
    int m_nAsyncRefCount;
};

NS_CC_END

#endif  // PEL2D_CCTEXTURECACHE_H
