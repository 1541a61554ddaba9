// The count of a file's list of tables, read page by page before SQLite is given the file: it
// counts every entry of a sound list of one page or of three levels of pages, stops as soon as the
// list is longer than asked about, and stops and says the list is misshapen at the first page
// reached twice (a leaf with two parents, interior pages pointing at one another or in a circle, a
// child pointing at itself or at its parent), at a page the file does not hold, at a first page of
// another kind, and where the pages do not follow the header's layout; on each it reads no page
// twice, and no more pages than the list holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ListOfTablesDamage.h"
#include "TempDir.h"
#include "kestrum/opening/ListOfTables.h"

using kestrum_opening::ListOfTables;
namespace fs = std::filesystem;

namespace {

// The count of the list of the file at path, asked about mostEntries.
ListOfTables Count(const std::string& path, uint64_t mostEntries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ListOfTables list = kestrum_opening::CountListOfTables(fd, mostEntries);
    ::close(fd);
    return list;
}

uint64_t EntriesOf(const std::string& path) {
    return std::stoull(store_test::RawDb(path).one("SELECT count(*) FROM sqlite_master"));
}

class ListOfTablesTest : public testing::Test {
protected:
    // One drawing with a long list for the whole suite, and its list's pages.
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("long-list.qvdb");
        list_damage::MakeDrawingWithLongList(s_drawing);
        s_listPages = list_damage::ListPages(s_drawing).size();
        s_interior = list_damage::InteriorPages(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override { fs::copy_file(s_drawing, path); }

    pelorin_test::TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static size_t s_listPages;
    static std::vector<long long> s_interior;
};

pelorin_test::TempDir* ListOfTablesTest::s_dir = nullptr;
std::string ListOfTablesTest::s_drawing;
size_t ListOfTablesTest::s_listPages = 0;
std::vector<long long> ListOfTablesTest::s_interior;

class MisshapenList : public ListOfTablesTest, public testing::WithParamInterface<list_damage::Damage> {};

std::string DamageName(const testing::TestParamInfo<list_damage::Damage>& info) { return info.param.name; }

}  // namespace

TEST_F(ListOfTablesTest, CountsEveryEntryOfAListOfOnePage) {
    const std::string small = dir.file("small.qvdb");
    opening_test::MakeDrawing(small, 2);
    ASSERT_EQ(list_damage::ListPages(small).size(), 1u);
    const ListOfTables list = Count(small, 2000);
    EXPECT_EQ(list.shape, ListOfTables::Shape::Sound) << list.why;
    EXPECT_EQ(list.entries, EntriesOf(small));
    EXPECT_EQ(list.pagesRead, 1u);
}

TEST_F(ListOfTablesTest, CountsEveryEntryOfAListOfThreeLevelsReadingEachPageOnce) {
    ASSERT_GE(s_interior.size(), 4u) << "the list has too few interior pages to be damaged as the tests do";
    const ListOfTables list = Count(path, 2000);
    EXPECT_EQ(list.shape, ListOfTables::Shape::Sound) << list.why;
    EXPECT_EQ(list.entries, EntriesOf(path));
    EXPECT_EQ(list.pagesRead, s_listPages);
}

TEST_F(ListOfTablesTest, StopsAsSoonAsTheListIsLongerThanAskedAbout) {
    const ListOfTables list = Count(path, 100);
    EXPECT_EQ(list.shape, ListOfTables::Shape::Longer);
    EXPECT_EQ(list.entries, 101u);
    EXPECT_LT(list.pagesRead, s_listPages / 4);
}

TEST_F(ListOfTablesTest, SaysMisshapenWherePagesDoNotFollowTheLayoutOfTheHeader) {
    // (the header keeps 32 bytes of each page that its pages fill)
    drawing_pages::WriteAt(path, 20, {32});
    const ListOfTables list = Count(path, 2000);
    EXPECT_EQ(list.shape, ListOfTables::Shape::Misshapen);
    EXPECT_NE(list.why.find("misshapen"), std::string::npos) << list.why;
    EXPECT_EQ(list.pagesRead, 0u);
}

TEST_P(MisshapenList, StopsAndSaysMisshapenHavingReadNoPageTwice) {
    GetParam().apply(path, s_interior);
    const ListOfTables list = Count(path, 2000);
    EXPECT_EQ(list.shape, ListOfTables::Shape::Misshapen) << list.entries << " entries counted";
    EXPECT_NE(list.why.find("misshapen"), std::string::npos) << list.why;
    EXPECT_NE(list.why.find(GetParam().found), std::string::npos) << list.why;
    EXPECT_LE(list.pagesRead, s_listPages);
    EXPECT_LE(list.entries, EntriesOf(s_drawing));
}

INSTANTIATE_TEST_SUITE_P(Pages, MisshapenList, testing::ValuesIn(list_damage::Damages()), DamageName);
