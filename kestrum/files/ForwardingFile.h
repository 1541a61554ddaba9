// A file handed to SQLite that is another file a layer opened, every call going on to it, with its
// close told first: a file layer keeps so the databases it has open (FileLayer.h). The other file
// lies in the same memory, after the forwarding one's own part.
#pragma once

#include <sqlite3.h>

namespace kestrum_files {

// Told as a forwarding file closes: the context and the name it was given.
using ClosingCall = void (*)(const void* context, const char* name);

// The bytes of a forwarding file over a file of innerBytes bytes.
int ForwardingFileSize(int innerBytes);

// Where, in the memory of a forwarding file, the file it forwards to is opened.
sqlite3_file* ForwardedFile(sqlite3_file* file);

// Makes file the forwarding file over ForwardedFile(file), opened (its methods set), that tells
// closing(context, name) as it closes, before the forwarded file closes. name is SQLite's name of
// the file, valid while it is open.
void Forward(sqlite3_file* file, ClosingCall closing, const void* context, const char* name);

}  // namespace kestrum_files
