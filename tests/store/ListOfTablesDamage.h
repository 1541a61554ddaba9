// A drawing whose list of tables spreads over pages of three levels (its first page, interior pages
// under it, their leaves), and the ways a hostile author makes such a list misshapen: the pointers
// to children of its interior pages changed so that a page is reached twice (a leaf with two
// parents, interior pages pointing at one another, in a circle, a child pointing at itself or at
// its parent), or a page the file does not hold, or its first page made no table's page.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DrawingPages.h"
#include "ManyObjects.h"
#include "OpeningFixtures.h"

namespace list_damage {

// The triggers the drawing carries: entries enough for interior pages of the list below its first
// page, fewer than a list given to SQLite may hold.
const int kTriggers = 1500;

// Writes the drawing at path: the store's, with pages of 512 bytes, and kTriggers triggers.
inline void MakeDrawingWithLongList(const std::string& path) {
    opening_test::MakeDrawing(path);
    store_test::RawDb(path).exec("PRAGMA page_size = 512; VACUUM;");
    many_objects::AddObjects(path, many_objects::Kind::Trigger, kTriggers);
}

// The pages of the list of tables of the (sound) file at path, in the tree's order; of one type
// ("internal" or "leaf").
inline std::vector<drawing_pages::TablePage> ListPages(const std::string& path) {
    return drawing_pages::PagesOf(path, "sqlite_schema");
}
inline std::vector<long long> ListPages(const std::string& path, const std::string& type) {
    return drawing_pages::PagesOf(path, "sqlite_schema", type);
}

// The interior pages of the list below its first page, in the tree's order.
inline std::vector<long long> InteriorPages(const std::string& path) {
    std::vector<long long> pages = ListPages(path, "internal");
    if (!pages.empty() && pages.front() == 1) pages.erase(pages.begin());
    return pages;
}

// Where the page number of each child of an interior page lies in it: each cell's, then the right
// child's.
inline std::vector<unsigned> ChildPlaces(const std::vector<unsigned char>& page, long long number) {
    std::vector<unsigned> places = drawing_pages::CellOffsets(page, number);
    places.push_back((number == 1 ? 100 : 0) + 8);
    return places;
}

// Points child i of the interior page (ChildPlaces order) at page `to`; every child for i < 0.
inline void SetChild(const std::string& path, long long page, int i, long long to) {
    std::vector<unsigned char> bytes = drawing_pages::ReadPage(path, page);
    const std::vector<unsigned> places = ChildPlaces(bytes, page);
    for (size_t c = 0; c < places.size(); ++c) {
        if (i >= 0 && c != size_t(i)) continue;
        many_objects::detail::PutBigEndian(&bytes[places[c]], static_cast<unsigned long long>(to), 4);
    }
    drawing_pages::WritePage(path, page, bytes);
}

// The pages the file at path holds.
inline long long PageCount(const std::string& path) {
    return static_cast<long long>(std::filesystem::file_size(path) / drawing_pages::PageSize(path));
}

// The first page of the interior page's children.
inline long long FirstChild(const std::string& path, long long page) {
    const std::vector<unsigned char> bytes = drawing_pages::ReadPage(path, page);
    const unsigned at = ChildPlaces(bytes, page).front();
    return (long long)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

struct Damage {
    const char* name;
    std::function<void(const std::string& path, const std::vector<long long>& interior)> apply;
    const char* found;  // what the count says of the page it stops at
};

// The misshapen lists, each made from the sound list of a drawing whose interior pages below its
// first page are `interior` (four at least).
inline const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        // Each interior page's children all on the next: SQLite reads the last one's leaves as many
        // times as the product of the children of those above it.
        {"InteriorPagesPointAtOneAnother",
         [](const std::string& p, const std::vector<long long>& interior) {
             const size_t children = ChildPlaces(drawing_pages::ReadPage(p, 1), 1).size();
             for (size_t c = 1; c < children; ++c) SetChild(p, 1, int(c), interior[1]);
             for (size_t i = 1; i + 1 < interior.size(); ++i) SetChild(p, interior[i], -1, interior[i + 1]);
         },
         "is reached twice"},
        {"InteriorPagesInACircle",
         [](const std::string& p, const std::vector<long long>& interior) {
             SetChild(p, interior[1], 0, interior[2]);
             SetChild(p, interior[2], 0, interior[1]);
         },
         "is reached twice"},
        {"AChildPointsAtItself",
         [](const std::string& p, const std::vector<long long>& interior) { SetChild(p, interior[1], 0, interior[1]); },
         "is reached twice"},
        {"AChildPointsAtItsParent",
         [](const std::string& p, const std::vector<long long>& interior) { SetChild(p, interior[1], 0, 1); },
         "is reached twice"},
        {"ALeafWithTwoParents",
         [](const std::string& p, const std::vector<long long>& interior) {
             SetChild(p, interior[1], 0, FirstChild(p, interior[2]));
         },
         "is reached twice"},
        {"AChildPastTheEnd",
         [](const std::string& p, const std::vector<long long>& interior) {
             SetChild(p, interior[1], 0, PageCount(p) + 100);
         },
         "is a page the file does not hold"},
        {"AChildOfNoPage",
         [](const std::string& p, const std::vector<long long>& interior) { SetChild(p, interior[1], 0, 0); },
         "is a page the file does not hold"},
        // (the file's header, its first 100 bytes, as it was)
        {"AFirstPageOfAnIndex",
         [](const std::string& p, const std::vector<long long>&) { drawing_pages::WriteAt(p, 100, {10}); },
         "is no page of a table's tree"},
    };
    return damages;
}

}  // namespace list_damage
