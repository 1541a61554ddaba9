// Files that no one but the user can change: the folders and libraries of the plug-ins. A folder
// or file is trusted when it belongs to the user or to root and neither its group nor others may
// write it. Every folder on the way is opened by a descriptor, one name at a time from "/", never
// through a link, and the checks are made on the opened descriptors: what was checked is what is
// used, whatever is renamed or replaced meanwhile.
#ifndef PELORIN_PROJ_LINUX_TRUSTEDFILES_H
#define PELORIN_PROJ_LINUX_TRUSTEDFILES_H

#include <string>

#include "UniqueFd.h"

namespace TrustedFiles {

/// The folder at path (made absolute and its links resolved first), opened from "/" down one
/// folder at a time without following links. Each folder on the way must be trusted; a folder
/// above the last one may instead be sticky, like /tmp, where no one else can rename or remove
/// an entry of the user's. An invalid descriptor when the folder cannot be reached or is not
/// trusted; why then says which folder and why (empty when the folder does not exist). The path
/// reached is stored in resolved.
UniqueFd openFolder(const std::string& path, std::string* resolved, std::string* why);

/// The entry name of the folder parent, a trusted folder itself, not a link; path names it in
/// the reason.
UniqueFd openSubfolder(int parent, const std::string& name, const std::string& path, std::string* why);

/// The entry name of the folder parent, a trusted regular file, not a link. The descriptor is
/// opened as a path only (O_PATH): nothing is read from it and no device is ever opened.
UniqueFd openFile(int parent, const std::string& name, std::string* why);

}  // namespace TrustedFiles

#endif  // PELORIN_PROJ_LINUX_TRUSTEDFILES_H
