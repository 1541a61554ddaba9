// The platform helpers of the workspace as the headless workspace tests provide them: the user's
// folders in a folder the test chooses, the resources of the build, no GL view object, and the
// desktop's colour and font dialogs replaced by a record of what was asked of them, with a way to
// answer as the dialogs would.
#pragma once

#include <string>
#include <vector>

namespace workspace_test {

// The documents and caches folders lie in this folder from now on (created when missing).
void setUserFolder(const std::string& folder);

// What the bars asked of the desktop's dialogs, in order.
struct DialogRecord {
    std::vector<int> colourRequests;  // sender tags of the colour requests made
    int colourCloses = 0;
    int fontRequests = 0;
    int fontCloses = 0;
    int liveColourRequests = 0;  // requests made and not yet destroyed
    int liveFontRequests = 0;
};
DialogRecord& dialogs();

// A colour chosen in the colour dialog (channels 0-1), routed as the shell routes it to the last
// live colour request; false when there is none.
bool chooseColour(double red, double green, double blue, double alpha);
// A face chosen in the font dialog, posted as the shell posts it; false without a live request.
bool chooseFont(const std::string& fontFile, float size);

}  // namespace workspace_test
