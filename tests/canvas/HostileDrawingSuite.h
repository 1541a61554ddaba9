// A suite of canvas tests of drawings a hostile author made: one small drawing for the whole suite
// (two layers of two strokes), which each case copies and changes, opened by either route a host
// takes (the library's open in place, or the copy export and the open of its working copy), with
// the reasons the library gave the host where it refused; and the cases' names: the name of each
// part of the case, then the route's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "DrawingRows.h"

namespace hostile_drawing {

// The two ways a drawing is opened: by the library in its place, or from the copy the export
// makes for a host.
enum class Route { Library, CopyExport };
inline auto Routes() { return testing::Values(Route::Library, Route::CopyExport); }

inline std::string NamePart(Route route) { return route == Route::Library ? "OpenedInPlace" : "ByTheCopyExport"; }
template <class Part>
std::string NamePart(const Part& part) {
    return part.name;
}

// A reason the library gives the host through one of its getters.
inline std::string Reason(int (*get)(char*, int)) {
    std::string why(size_t(get(nullptr, 0)), '\0');
    get(&why[0], int(why.size()) + 1);
    return why;
}

// How an open by a route went, besides the handle it gave.
struct Opening {
    int copied = ZPD_COPY_OK;          // what the copy export returned (on the library's route, nothing failed)
    std::vector<std::string> reasons;  // the reasons the library gave the host where it refused, in order
};

// Each parameter of the suite is the case's parts followed by the route.
template <class... Parts>
class HostileDrawingSuite : public canvas_test::CanvasTest,
                            public testing::WithParamInterface<std::tuple<Parts..., Route>> {
public:
    using Param = std::tuple<Parts..., Route>;

    // The case's name: each part's name, then how the drawing is opened.
    static std::string CaseName(const testing::TestParamInfo<Param>& info) {
        std::string name;
        std::apply([&name](const auto&... part) { ((name += NamePart(part)), ...); }, info.param);
        return name;
    }

    static void SetUpTestSuite() {
        CanvasTest::SetUpTestSuite();
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        drawing_rows::WriteDrawing(s_drawing, {2, 2},
                                   [](int i) { return store_test::Cell(static_cast<unsigned char>(17 * i + 1)); });
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
        CanvasTest::TearDownTestSuite();
    }

protected:
    Route route() const { return std::get<sizeof...(Parts)>(this->GetParam()); }

    // The number of rows of the table in the suite's drawing, as SQLite says it.
    static std::string RowsInTheDrawing(const std::string& table) {
        return store_test::RawDb(s_drawing).one("SELECT count(*) FROM " + table);
    }

    // Opens the drawing at given by the case's route (the copy export making its working copy at
    // working first): path is the file opened, handle what the open gave.
    Opening OpenByRoute(const std::string& given, const std::string& working) {
        Opening opening;
        path = given;
        if (route() == Route::CopyExport) {
            path = working;
            opening.copied = ZPD_CopyDocumentForOpening(given.c_str(), path.c_str());
            if (opening.copied != ZPD_COPY_OK) opening.reasons.push_back(Reason(ZPD_GetCopyForOpeningError));
        }
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), canvas_test::HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        if (handle == nullptr) opening.reasons.push_back(Reason(ZPD_GetOpenError));
        return opening;
    }

    // Opens a copy of the suite's drawing (at name, in the test's folder) changed by change, by the
    // case's route, which must copy and open it; what the library said on standard error meanwhile.
    void OpenAChangedCopy(const std::string& name, const std::function<bool(const std::string&)>& change,
                          std::string& said) {
        Close();
        const std::string changed = dir.file(name);
        std::filesystem::copy_file(s_drawing, changed);
        ASSERT_TRUE(change(changed));
        testing::internal::CaptureStderr();
        const Opening opening = OpenByRoute(changed, changed + ".working");
        said = testing::internal::GetCapturedStderr();
        const std::string why = testing::PrintToString(opening.reasons);
        EXPECT_EQ(opening.copied, ZPD_COPY_OK) << why;
        ASSERT_NE(handle, nullptr) << why << "\n" << said;
        Frame();
    }

    // The suite's drawing, and the folder it is in.
    static inline pelorin_test::TempDir* s_dir = nullptr;
    static inline std::string s_drawing;
};

}  // namespace hostile_drawing
