// The SQLite file layer that opens paths through a folder's descriptor as they are (see
// DescriptorPathVfs.h): SQLite's default layer with its full-path step left out for them
// (kestrum/files/FileLayer.h).
#include "kestrum/files/DescriptorPathVfs.h"

#include "kestrum/files/FileLayer.h"

namespace kestrum_files {

namespace {

const char kVfsName[] = "kestrum-descriptor-paths";
const char kDescriptorFolders[] = "/proc/self/fd/";

}  // namespace

const char* DescriptorPathVfs() {
    static const FileLayer layer(kVfsName, nullptr, kDescriptorFolders);
    return layer.Name();
}

std::string PathThroughDescriptor(int folderFd, const std::string& entry) {
    return kDescriptorFolders + std::to_string(folderFd) + "/" + entry;
}

}  // namespace kestrum_files
