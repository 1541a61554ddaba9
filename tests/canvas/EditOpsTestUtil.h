// Helpers shared by the tests of the canvas's background, transform, filter and text
// operations: the events of one class, and a file path made long by nested folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "CanvasTestUtil.h"

namespace edit_test {

class EditTest : public canvas_test::CanvasTest {
protected:
    std::vector<myeventinfo> EventsOf(int eventClass) {
        std::vector<myeventinfo> out;
        for (const myeventinfo& ev : Events())
            if (ev.EventClass == eventClass) out.push_back(ev);
        return out;
    }
    // Undo until the canvas reports nothing is left; the number of steps taken.
    int UndoAll() {
        int steps = 0;
        while (ZPD_UndoStroke(handle) == 0) ++steps;
        return steps;
    }
    // A path in the test folder at least minLength bytes long, ending in fileName; the folders
    // on the way are made.
    std::string LongPath(size_t minLength, const std::string& fileName) {
        std::filesystem::path p = dir.file("deep");
        const std::string segment(200, 'd');
        while (p.string().size() + fileName.size() + 1 < minLength) p /= segment;
        std::filesystem::create_directories(p);
        return (p / fileName).string();
    }
};

}  // namespace edit_test
