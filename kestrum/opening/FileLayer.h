// A file layer of SQLite's made from its default one: a copy of it under a name of its own, in
// which a few calls are replaced by the layer's own (the rest are the default layer's and do not
// depend on which layer object they are called through), registered with SQLite on first use.
#pragma once

#include <sqlite3.h>

namespace kestrum_opening {

class FileLayer {
public:
    // The layer `name`, the calls `replace` sets in it replaced. Registered at once: make one a
    // function's static, so that it is made once, when it is first asked for.
    FileLayer(const char* name, void (*replace)(sqlite3_vfs& layer));
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    const char* Name() const { return m_layer.zName; }
    // The default layer, which the replaced calls go on to.
    sqlite3_vfs* Base() const { return m_base; }

private:
    sqlite3_vfs* m_base;
    sqlite3_vfs m_layer;
};

}  // namespace kestrum_opening
