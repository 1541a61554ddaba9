// The folders the workspace tests' platform double answers with: documents, caches, the private
// temporary folder and a folder of resources looked in before the application's built ones; and
// the desktop's colour and font dialogs replaced by a record of what was asked of them, with a way
// to answer as the dialogs do.
#ifndef PELORIN_TESTS_WORKSPACE_TEST_PLATFORM_H
#define PELORIN_TESTS_WORKSPACE_TEST_PLATFORM_H

#include <string>
#include <vector>

namespace workspace_test {

void setDocumentsFolder(const std::string& path);
void setCachesFolder(const std::string& path);
void setTempFolder(const std::string& path);
/// "" looks in the built resources only.
void setExtraResourceFolder(const std::string& path);

/// What the bars asked of the desktop's dialogs, in order.
struct DialogRecord {
    std::vector<int> colourRequests;  // sender tags of the colour requests made
    int colourCloses = 0;
    int fontRequests = 0;
    int fontCloses = 0;
    int liveColourRequests = 0;  // made and not yet destroyed
    int liveFontRequests = 0;
};
DialogRecord& dialogs();
/// A colour chosen in the colour dialog (channels 0-1), routed as the shell routes it to the last
/// live colour request; false when there is none.
bool chooseColour(double red, double green, double blue, double alpha);
/// A face chosen in the font dialog, posted as the shell posts it; false without a live request.
bool chooseFont(const std::string& fontFile, float size);

}  // namespace workspace_test

#endif
