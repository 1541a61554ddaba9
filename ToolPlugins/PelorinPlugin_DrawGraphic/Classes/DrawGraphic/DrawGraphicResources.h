// The plug-in's own resources: the folder Resources/ beside the module's file, wherever the
// host loaded the module from and whatever its working folder is.
#pragma once

#include <string>

// The absolute path of the module's Resources/ folder, "" when there is none.
const std::string& DrawGraphicResourceDirectory();

// The absolute path of the named file in that folder, "" when it is not a regular file there.
std::string DrawGraphicResourcePath(const char* name);
