// brushpack: writes the brush package, a zip archive whose entries are brush settings texts,
// each deflated and encrypted with the traditional zip password.
//
//   brushpack <output.dat> <password file> <brush text>...
//
// Entries are named after the files (without folders) and stored in the order given. The
// password is read from a file so that it never appears on a command line or in a build log.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zarvolib/tools/brushpackwriter.h"

namespace {

bool ReadFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: brushpack <output> <password file> <brush text>...\n");
        return 2;
    }
    std::string password;
    if (!ReadFile(argv[2], password)) {
        fprintf(stderr, "brushpack: cannot read the password file\n");
        return 1;
    }
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    if (password.empty()) {
        fprintf(stderr, "brushpack: the password is empty\n");
        return 1;
    }

    std::vector<brushpack::PackEntry> entries;
    for (int i = 3; i < argc; i++) {
        std::string path = argv[i];
        brushpack::PackEntry e;
        if (!ReadFile(path, e.data)) {
            fprintf(stderr, "brushpack: cannot read %s\n", path.c_str());
            return 1;
        }
        size_t slash = path.find_last_of('/');
        e.name = slash == std::string::npos ? path : path.substr(slash + 1);
        entries.push_back(std::move(e));
    }
    std::vector<unsigned char> zip;
    if (!brushpack::BuildPackage(entries, password, zip)) {
        fprintf(stderr, "brushpack: cannot compress the brush texts\n");
        return 1;
    }

    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "brushpack: cannot create %s\n", tmp.c_str());
        return 1;
    }
    bool ok = fwrite(zip.data(), 1, zip.size(), f) == zip.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), argv[1]) != 0) {
        remove(tmp.c_str());
        fprintf(stderr, "brushpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
