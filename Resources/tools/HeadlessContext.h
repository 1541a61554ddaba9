// A desktop OpenGL context without a window or a display server, for the build-time programs
// that paint with the library: Mesa's llvmpipe through EGL on the surfaceless platform,
// compatibility profile, current on the thread that made it.
#pragma once

#include <memory>
#include <string>

namespace resource_tools {

class HeadlessContext {
public:
    // A context made current on the calling thread, or null with the reason in *error.
    static std::unique_ptr<HeadlessContext> Create(std::string* error);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

private:
    HeadlessContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace resource_tools
