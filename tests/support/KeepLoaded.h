// Keeps shared objects loaded to the end of the process, for the leak checker's sake.
//
// A library unloaded before the process ends (Mesa's driver when EGL lets go of it, Cairo and
// the pixel library the shape plug-in brings in when the plug-in is closed) takes its static pointers with
// it: what they held is then reported as leaked memory of a module that no longer exists, where no
// suppression can name it. Kept loaded, the library still holds that memory and nothing is
// reported for it, while every leak of ours still is.
#ifndef PELORIN_TESTS_SUPPORT_KEEP_LOADED_H
#define PELORIN_TESTS_SUPPORT_KEEP_LOADED_H

namespace pelorin_test {

// Every object loaded now whose file name contains `part` stays loaded until the process ends.
void KeepLoaded(const char* part);

}  // namespace pelorin_test

#endif
