// The texture cache and its asynchronous loader.
#include "CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "platform/CCThread.h"
#include "textures/CCTexture2D.h"

#include "platform/CCImage.h"

NS_CC_BEGIN

namespace {

CCTextureCache* g_sharedTextureCache = NULL;

// Image kinds as CCImage numbers them.
const int kImageJpeg = 0;
const int kImagePng = 1;
const int kImageTiff = 2;
const int kImageWebp = 3;
const int kImageUnknown = 5;

CCImage::EImageFormat imageKind(int kind) { return static_cast<CCImage::EImageFormat>(kind); }

// A new texture of a decoded image (one reference for the caller), or null: a texture that
// cannot be made (an image larger than the GL allows) is neither cached nor handed out.
CCTexture2D* newTextureOfImage(CCImage* image) {
    CCTexture2D* texture = new CCTexture2D();
    if (texture->initWithImage(image)) {
        return texture;
    }
    texture->release();
    return NULL;
}

std::string lowerCase(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The key a texture named by the caller is cached under: the file the name resolves to, or the
// name itself when it is no resource (an image made in memory and cached under a name of its
// own). Nothing is read under such a key.
std::string cacheKeyForName(const char* name) {
    std::string key = CCFileUtils::sharedFileUtils()->fullPathForFilename(name);
    return key.empty() ? std::string(name) : key;
}

// The kind by file name for the synchronous path (lower-case, anywhere in the path). PVR files
// are told apart before this.
int kindForPath(const std::string& lowerPath) {
    if (contains(lowerPath, ".png")) return kImagePng;
    if (contains(lowerPath, ".jpg") || contains(lowerPath, ".jpeg")) return kImageJpeg;
    if (contains(lowerPath, ".tif")) return kImageTiff;
    if (contains(lowerPath, ".webp")) return kImageWebp;
    return kImageUnknown;
}

// The kind by file name for the loader (case-sensitive, as the names are written).
int kindForAsyncPath(const std::string& path) {
    if (contains(path, ".jpg") || contains(path, ".jpeg")) return kImageJpeg;
    if (contains(path, ".png") || contains(path, ".PNG")) return kImagePng;
    if (contains(path, ".tiff") || contains(path, ".TIFF")) return kImageTiff;
    if (contains(path, ".webp") || contains(path, ".WEBP")) return kImageWebp;
    return kImageUnknown;
}

}  // namespace

/// One asynchronous request, from the main thread to the loader and back. The image is made on
/// the main thread and only filled by the loader.
struct CCTextureAsyncRequest {
    std::string fileName;
    CCObject* target;  // retained while the request lives
    CCObjectSelector selector;
    CCImage* image;  // owned, filled by the loader
    int kind;
    bool decoded;
};

/// The loader thread and its two queues.
struct CCTextureAsyncLoader {
    std::mutex requestMutex;
    std::deque<CCTextureAsyncRequest*> requests;
    std::mutex resultMutex;
    std::deque<CCTextureAsyncRequest*> results;
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
    bool needQuit = false;  // guarded by sleepMutex
    std::thread thread;

    void run() {
        for (;;) {
            CCTextureAsyncRequest* request = NULL;
            {
                std::unique_lock<std::mutex> sleep(sleepMutex);
                bool empty;
                {
                    std::lock_guard<std::mutex> lock(requestMutex);
                    empty = requests.empty();
                    if (!empty) {
                        request = requests.front();
                        requests.pop_front();
                    }
                }
                if (empty) {
                    if (needQuit) {
                        return;
                    }
                    sleepCondition.wait(sleep);
                    continue;
                }
            }
            {
                // whatever decoding autoreleases is released here, on this thread
                CCThread pass;
                pass.createAutoreleasePool();
                decode(request);
            }
            std::lock_guard<std::mutex> lock(resultMutex);
            results.push_back(request);
        }
    }

    static void decode(CCTextureAsyncRequest* request) {
        request->decoded = false;
        if (request->kind == kImageUnknown) {
            return;
        }
        request->decoded =
            request->image->initWithImageFileThreadSafe(request->fileName.c_str(), imageKind(request->kind));
    }
};

namespace {

void disposeRequest(CCTextureAsyncRequest* request) {
    CC_SAFE_RELEASE(request->target);
    CC_SAFE_RELEASE(request->image);
    delete request;
}

}  // namespace

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary()), m_nAsyncRefCount(0) {}

CCTextureCache::~CCTextureCache() {
    if (m_pLoader) {
        {
            std::lock_guard<std::mutex> sleep(m_pLoader->sleepMutex);
            m_pLoader->needQuit = true;
        }
        m_pLoader->sleepCondition.notify_one();
        // The loader only decodes: waiting for the image in hand is short, and afterwards nothing
        // touches the queues but this thread.
        m_pLoader->thread.join();
        for (CCTextureAsyncRequest* request : m_pLoader->requests) {
            disposeRequest(request);
        }
        for (CCTextureAsyncRequest* request : m_pLoader->results) {
            disposeRequest(request);
        }
        if (m_nAsyncRefCount > 0) {
            CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
                schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
        }
    }
    CC_SAFE_RELEASE(m_pTextures);
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (g_sharedTextureCache == NULL) {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() { CC_SAFE_RELEASE_NULL(g_sharedTextureCache); }

const char* CCTextureCache::description() {
    return CCString::createWithFormat("<CCTextureCache | Number of textures = %u>", m_pTextures->count())->getCString();
}

CCDictionary* CCTextureCache::snapshotTextures() {
    CCDictionary* snapshot = new CCDictionary();
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pTextures, element) { snapshot->setObject(element->getObject(), element->getStrKey()); }
    return snapshot;
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (path == NULL) {
        return NULL;
    }
    std::string key = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (key.empty()) {
        return NULL;
    }
    CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key));
    if (texture != NULL) {
        return texture;
    }

    std::string lower = lowerCase(key);
    if (contains(lower, ".pvr")) {
        return addPVRImage(key.c_str());
    }

    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(key.c_str(), "rb", &size);
    if (bytes == NULL) {
        return NULL;
    }
    CCImage* image = new CCImage();
    bool decoded = image->initWithImageData(bytes, static_cast<int>(size), imageKind(kindForPath(lower)), 0, 0, 8);
    delete[] bytes;

    if (decoded) {
        texture = newTextureOfImage(image);
        if (texture != NULL) {
            m_pTextures->setObject(texture, key);
            texture->release();  // the dictionary keeps it
        }
    }
    image->release();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    if (path == NULL) {
        return NULL;
    }
    std::string key(path);
    CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key));
    if (texture != NULL) {
        return texture;
    }
    texture = new CCTexture2D();
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(key.c_str());
    if (texture->initWithPVRFile(fullPath.c_str())) {
        m_pTextures->setObject(texture, key);
        texture->autorelease();
        return texture;
    }
    texture->release();
    return NULL;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    std::string fullKey;
    if (key != NULL) {
        fullKey = cacheKeyForName(key);
        CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullKey));
        if (cached != NULL) {
            return cached;
        }
    }
    CCTexture2D* texture = newTextureOfImage(image);
    if (texture == NULL) {
        return NULL;
    }
    if (key != NULL) {
        m_pTextures->setObject(texture, fullKey);
        texture->autorelease();
    }
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (key == NULL) {
        return NULL;
    }
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(cacheKeyForName(key)));
}

void CCTextureCache::removeAllTextures() { m_pTextures->removeAllObjects(); }

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) {
        return;
    }
    // collect first, remove afterwards: the walk stays valid
    std::vector<std::string> unused;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pTextures, element) {
        if (element->getObject()->retainCount() == 1) {
            unused.push_back(element->getStrKey());
        }
    }
    for (const std::string& key : unused) {
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (texture == NULL) {
        return;
    }
    CCArray* keys = m_pTextures->allKeysForObject(texture);
    m_pTextures->removeObjectsForKeys(keys);
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName) {
    if (textureKeyName == NULL) {
        return;
    }
    m_pTextures->removeObjectForKey(cacheKeyForName(textureKeyName));
}

void CCTextureCache::dumpCachedTextureInfo() {
    unsigned int count = 0;
    unsigned int totalBytes = 0;
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pTextures, element) {
        CCTexture2D* texture = static_cast<CCTexture2D*>(element->getObject());
        totalBytes += texture->getPixelsWide() * texture->getPixelsHigh() * texture->bitsPerPixelForFormat() / 8;
        ++count;
    }
    CC_UNUSED_PARAM(count);
    CC_UNUSED_PARAM(totalBytes);
}

void CCTextureCache::reloadAllTextures() {}

// asynchronous loading --------------------------------------------------------------------------

void CCTextureCache::startLoader() {
    m_pLoader.reset(new CCTextureAsyncLoader());
    CCTextureAsyncLoader* loader = m_pLoader.get();
    loader->thread = std::thread([loader]() { loader->run(); });
}

void CCTextureCache::addImageAsync(const char* path, CCObject* target, CCObjectSelector selector) {
    if (path == NULL) {
        return;
    }
    // a name that resolves to no file is queued all the same and fails there, as a file that
    // cannot be read does
    std::string key = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    CCTexture2D* texture = key.empty() ? NULL : static_cast<CCTexture2D*>(m_pTextures->objectForKey(key));
    if (texture != NULL) {
        if (target != NULL && selector != NULL) {
            (target->*selector)(texture);
        }
        return;
    }

    if (!m_pLoader) {
        startLoader();
    }
    if (m_nAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++m_nAsyncRefCount;
    CC_SAFE_RETAIN(target);

    CCTextureAsyncRequest* request = new CCTextureAsyncRequest();
    request->fileName = key;
    request->target = target;
    request->selector = selector;
    request->image = new CCImage();
    request->kind = kindForAsyncPath(key);
    request->decoded = false;
    {
        std::lock_guard<std::mutex> lock(m_pLoader->requestMutex);
        m_pLoader->requests.push_back(request);
    }
    std::lock_guard<std::mutex> sleep(m_pLoader->sleepMutex);
    m_pLoader->sleepCondition.notify_one();
}

void CCTextureCache::addImageAsyncCallBack(float dt) {
    CC_UNUSED_PARAM(dt);
    if (!m_pLoader) {
        return;
    }
    CCTextureAsyncRequest* request = NULL;
    {
        std::lock_guard<std::mutex> lock(m_pLoader->resultMutex);
        if (m_pLoader->results.empty()) {
            return;
        }
        request = m_pLoader->results.front();
        m_pLoader->results.pop_front();
    }

    if (request->decoded) {
        CCTexture2D* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(request->fileName));
        if (texture == NULL) {
            texture = newTextureOfImage(request->image);
            if (texture != NULL) {
                m_pTextures->setObject(texture, request->fileName);
                texture->release();
            }
        }
        if (texture != NULL && request->target != NULL && request->selector != NULL) {
            (request->target->*request->selector)(texture);
        }
    }
    // delivered or failed, the request gives its references back
    disposeRequest(request);

    if (--m_nAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
    }
}

NS_CC_END
