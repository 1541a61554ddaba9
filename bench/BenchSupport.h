// What the benchmark programs share: one headless GL context per program, current on the
// calling thread, and the library pointed at the resources the build made.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "GLFixture.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace bench {

// The program's GL context, made current; false, with the benchmark skipped, when there is none.
inline bool GLReady(benchmark::State& state) {
    static pelorin_test::HeadlessGL gl;
    if (!gl.ok()) {
        state.SkipWithError(gl.error().c_str());
        return false;
    }
    if (!gl.makeCurrent()) {
        state.SkipWithError("the GL context cannot be made current");
        return false;
    }
    return true;
}

// GLReady, with the built resources and brush package opened once per program.
inline bool LibraryReady(benchmark::State& state) {
    if (!GLReady(state)) return false;
    static const bool opened = [] {
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        return ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()) != nullptr;
    }();
    if (!opened) state.SkipWithError("the brush package cannot be opened");
    return opened;
}

}  // namespace bench
