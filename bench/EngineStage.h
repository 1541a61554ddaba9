// What the engine benchmarks share: a director with a 2D projection over an off-screen target of
// a given side, on a view without a window; ended and purged when the stage goes.
#pragma once

#include <memory>
#include <vector>

#include "CCDirector.h"
#include "GLFixture.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCEGLViewProtocol.h"
#include "textures/CCTexture2D.h"

namespace bench {

class StageView : public pel2d::CCEGLViewProtocol {
public:
    void end() override { delete this; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

struct Stage {
    explicit Stage(int side) {
        pel2d::CCPoolManager::purgePoolManager();
        target.reset(new pelorin_test::OffscreenTarget(side, side));
        director = pel2d::CCDirector::sharedDirector();
        StageView* view = new StageView();
        view->setFrameSize(static_cast<float>(side), static_cast<float>(side));
        director->setOpenGLView(view);
        view->setDesignResolutionSize(static_cast<float>(side), static_cast<float>(side), pel2d::kResolutionNoBorder);
        director->setProjection(pel2d::kCCDirectorProjection2D);
    }
    ~Stage() {
        director->end();
        director->mainLoop();
        target.reset();
    }

    // An autoreleased side x side RGBA8888 texture of a byte pattern.
    static pel2d::CCTexture2D* texture(unsigned int side) {
        std::vector<unsigned char> pixels(side * side * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        pel2d::CCTexture2D* tex = new pel2d::CCTexture2D();
        tex->initWithData(pixels.data(), pel2d::kCCTexture2DPixelFormat_RGBA8888, side, side,
                          pel2d::CCSize(float(side), float(side)));
        tex->autorelease();
        return tex;
    }

    pel2d::CCDirector* director;
    std::unique_ptr<pelorin_test::OffscreenTarget> target;
};

}  // namespace bench
