// Where the running application finds its own files on Linux: the resources folder (images,
// shaders, the brush package, lists) and the plug-ins folder. Both sit beside the executable
// unless the shell names others before it starts (the in-process test harness does, since its
// executable lives elsewhere). Main thread; set before the engine starts.
#ifndef PELORIN_CLASSES_LINUX_APPLICATIONFOLDERS_H
#define PELORIN_CLASSES_LINUX_APPLICATIONFOLDERS_H

#include <string>

/// Names the resources and plug-ins folders; an empty name means the folder beside the
/// executable ("Resources", "PlugIns").
void setApplicationFolders(const std::string& resources, const std::string& plugins);
/// The resources folder, without a trailing "/".
std::string applicationResourceFolder();
/// The plug-ins folder, without a trailing "/".
std::string applicationPluginFolder();

#endif  // PELORIN_CLASSES_LINUX_APPLICATIONFOLDERS_H
