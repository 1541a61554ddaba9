// The texture cache's asynchronous loader: a file already cached calls back at once without a
// thread; a request that cannot be decoded (unknown kind, missing file) gets no callback but
// gives its target back and stops the delivery step; a cache destroyed with requests pending
// gives their targets back too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "TempDir.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

class Receiver : public CCObject {
public:
    void loaded(CCObject* texture) {
        ++calls;
        last = texture;
    }
    int calls = 0;
    CCObject* last = nullptr;
};

class TextureCacheAsyncTest : public RenderTest {
protected:
    // Frames until every request is delivered (the loader runs on its own thread).
    void deliverAll() {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        for (int i = 0; i < 5000 && cache->pendingAsyncLoads() > 0; ++i) {
            frame(1.0 / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(cache->pendingAsyncLoads(), 0);
    }

    pelorin_test::TempDir dir;
};

}  // namespace

TEST_F(TextureCacheAsyncTest, ACachedFileCallsBackAtOnce) {
    // a one-level 4 x 4 RGBA8888 PVR (version 3)
    std::vector<unsigned char> file(52, 0);
    const uint32_t fields[][2] = {{0, 0x03525650}, {8, 0x61626772}, {12, 0x08080808}, {24, 4}, {28, 4}, {44, 1}};
    for (auto& f : fields) {
        std::memcpy(&file[f[0]], &f[1], 4);
    }
    file.insert(file.end(), 64, 0xFF);
    std::string path = dir.file("cached.pvr");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    ASSERT_NE(texture, nullptr);
    Receiver* receiver = new Receiver();
    CCTextureCache::sharedTextureCache()->addImageAsync(path.c_str(), receiver, notificationSelector(Receiver::loaded));
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->last, texture);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->pendingAsyncLoads(), 0);
    EXPECT_EQ(receiver->retainCount(), 1u);
    receiver->release();
}

TEST_F(TextureCacheAsyncTest, AFailedLoadGivesItsTargetBackWithoutACallback) {
    Receiver* receiver = new Receiver();
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->addImageAsync(dir.file("missing.png").c_str(), receiver, notificationSelector(Receiver::loaded));
    cache->addImageAsync(dir.file("drawing.gif").c_str(), receiver, notificationSelector(Receiver::loaded));
    EXPECT_EQ(cache->pendingAsyncLoads(), 2);
    EXPECT_EQ(receiver->retainCount(), 3u);

    deliverAll();
    EXPECT_EQ(receiver->calls, 0);
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(cache->textureForKey(dir.file("missing.png").c_str()), nullptr);

    // the delivery step was unscheduled: another request starts it again and completes
    cache->addImageAsync(dir.file("again.png").c_str(), receiver, notificationSelector(Receiver::loaded));
    deliverAll();
    EXPECT_EQ(receiver->retainCount(), 1u);
    receiver->release();
}

TEST_F(TextureCacheAsyncTest, APurgedCacheFinishesItsRequestsAndGivesTheTargetsBack) {
    // the scheduler holds the cache while its delivery step is scheduled: purging the shared
    // cache lets it finish its requests, after which it goes
    Receiver* receiver = new Receiver();
    CCTextureCache::sharedTextureCache()->addImageAsync(dir.file("pending.png").c_str(), receiver,
                                                        notificationSelector(Receiver::loaded));
    CCTextureCache::purgeSharedTextureCache();
    for (int i = 0; i < 5000 && receiver->retainCount() > 1; ++i) {
        frame(1.0 / 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(receiver->calls, 0);
    receiver->release();
}

TEST_F(TextureCacheAsyncTest, TheDirectorsEndStopsALoaderWithRequestsPending) {
    Receiver* receiver = new Receiver();
    CCTextureCache::sharedTextureCache()->addImageAsync(dir.file("pending.png").c_str(), receiver,
                                                        notificationSelector(Receiver::loaded));
    endDirector();
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(receiver->calls, 0);
    receiver->release();
}
