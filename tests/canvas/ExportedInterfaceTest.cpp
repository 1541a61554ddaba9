// The shared library exports exactly its interface: the functions kestrum.h declares (the 129
// ZPD_ functions and the two KS platform functions), nothing internal such as the brush
// engine's tile callback.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> DeclaredInHeader() {
    std::ifstream in(std::string(PELORIN_SOURCE_DIR) + "/kestrum/kestrum.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    std::set<std::string> names;
    const std::regex declaration(R"(KESTRUM_API\s+[^;{#]*?\b((?:ZPD|KS)\w*)\s*\()");
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> ExportedFunctions() {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + std::string(PELORIN_KESTRUM_LIBRARY) + "'";
    FILE* nm = popen(command.c_str(), "r");
    if (nm == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        char type = 0;
        char name[400] = {0};
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) names.insert(name);
    }
    pclose(nm);
    return names;
}

}  // namespace

TEST(ExportedInterface, IsExactlyWhatTheHeaderDeclares) {
    const std::set<std::string> declared = DeclaredInHeader();
    const std::set<std::string> exported = ExportedFunctions();
    EXPECT_EQ(declared.size(), 132u);
    EXPECT_EQ(exported, declared);
    EXPECT_EQ(exported.count("ZPD_GetTileMemory"), 0u);
}
