// A GL test with a canvas of its own in the registry: the resource shaders are found, the host's
// view is an off-screen framebuffer of kViewW x kViewH with its size and an orthographic
// pixel matrix registered as the host would register them each frame.
#pragma once

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "GLFixture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pelorin_test {

class DisplayTest : public GLTest {
protected:
    static constexpr int kViewW = 200;
    static constexpr int kViewH = 150;

    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvas);
        view = std::make_unique<OffscreenTarget>(kViewW, kViewH);
        glViewport(0, 0, kViewW, kViewH);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        RegisterHostView(kViewW, kViewH);
    }
    void TearDown() override {
        view.reset();
        CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvas);
    }

    static void RegisterHostView(int w, int h) {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(w), 0, float(h), -1, 1);
        QVSetShaderMatrix(2, mvp);
        QVSetViewWindowSize(w, h);
    }

    // w x h pixels of one premultiplied colour (0xRRGGBBAA).
    static std::vector<unsigned char> Solid(int w, int h, uint32_t rgba) {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = (unsigned char)(rgba >> 24);
            px[i + 1] = (unsigned char)(rgba >> 16);
            px[i + 2] = (unsigned char)(rgba >> 8);
            px[i + 3] = (unsigned char)rgba;
        }
        return px;
    }

    // The GL state a draw must leave as it found it.
    struct State {
        GLint framebuffer, viewport[4], blendSrc, blendDst;
        GLboolean blend;
        bool operator==(const State& o) const {
            return framebuffer == o.framebuffer && viewport[0] == o.viewport[0] && viewport[1] == o.viewport[1] &&
                   viewport[2] == o.viewport[2] && viewport[3] == o.viewport[3] && blendSrc == o.blendSrc &&
                   blendDst == o.blendDst && blend == o.blend;
        }
    };
    static State Capture() {
        State s{};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDst);
        s.blend = glIsEnabled(GL_BLEND);
        return s;
    }

    int canvas = 0;
    std::unique_ptr<OffscreenTarget> view;
};

}  // namespace pelorin_test
