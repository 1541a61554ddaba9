// A copy of a drawing the check reads instead of the file itself when journals that may be played
// (Journals.h) stand beside it: they are copied with it, and SQLite rolls them back in the copy (the
// drawing is never written). It is made in a folder of the check's own inside the library's
// private temporary folder, reached only through its descriptor and locked while it is used
// (PrivateSaveFolder.h), and goes with that folder; what a killed check left there is removed by
// the next one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"

namespace kestrum_opening {

class DrawingFile;

class ScratchCopy {
public:
    // The copy of drawing with the journals of the suffixes (ones that may be played, found beside the
    // drawing: each is examined again as it is opened) rolled back into it; null, with why.
    static std::unique_ptr<ScratchCopy> Make(const DrawingFile& drawing, const std::vector<std::string>& journals,
                                             std::string& why);
    ~ScratchCopy();
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    // The copy, open to read.
    int Fd() const { return m_fd; }

private:
    ScratchCopy(std::unique_ptr<kestrum_saving::SaveTarget> place,
                std::unique_ptr<kestrum_saving::PrivateSaveFolder> folder)
        : m_place(std::move(place)), m_folder(std::move(folder)) {}

    std::unique_ptr<kestrum_saving::SaveTarget> m_place;          // the private temporary folder
    std::unique_ptr<kestrum_saving::PrivateSaveFolder> m_folder;  // goes first
    int m_fd = -1;
};

}  // namespace kestrum_opening
