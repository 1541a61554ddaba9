// A file layer made from SQLite's default one (see FileLayer.h).
#include "kestrum/opening/FileLayer.h"

namespace kestrum_opening {

FileLayer::FileLayer(const char* name, void (*replace)(sqlite3_vfs& layer))
    : m_base(sqlite3_vfs_find(nullptr)), m_layer(*m_base) {
    m_layer.pNext = nullptr;
    m_layer.zName = name;
    replace(m_layer);
    sqlite3_vfs_register(&m_layer, 0);
}

}  // namespace kestrum_opening
