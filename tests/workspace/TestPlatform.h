// The folders the workspace tests' platform double answers with: documents, caches, the private
// temporary folder and a folder of resources looked in before the application's built ones.
#ifndef PELORIN_TESTS_WORKSPACE_TEST_PLATFORM_H
#define PELORIN_TESTS_WORKSPACE_TEST_PLATFORM_H

#include <string>

namespace workspace_test {

void setDocumentsFolder(const std::string& path);
void setCachesFolder(const std::string& path);
void setTempFolder(const std::string& path);
/// "" looks in the built resources only.
void setExtraResourceFolder(const std::string& path);

}  // namespace workspace_test

#endif
