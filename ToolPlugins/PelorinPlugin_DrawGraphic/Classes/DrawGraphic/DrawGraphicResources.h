// The plug-in's own resources: the folder Resources/ beside the module's file, wherever the
// host loaded the module from and whatever its working folder is; and the host application's
// resources, the folder Resources/ of the application whose PlugIns/<Name>/ folder holds the
// module (the layout of the application's folder, built or installed).
#pragma once

#include <string>

// The absolute path of the module's Resources/ folder, "" when there is none.
const std::string& DrawGraphicResourceDirectory();

// The absolute path of the named file in that folder, "" when it is not a regular file there.
std::string DrawGraphicResourcePath(const char* name);

// The absolute path of the named file in the host application's Resources/ folder, "" when it is
// not a regular file there.
std::string DrawGraphicHostResourcePath(const char* name);
