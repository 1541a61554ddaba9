// The observer of the file layers' steps on the disk (see DiskEvents.h).
#include "kestrum/files/DiskEvents.h"

#include <atomic>

namespace kestrum_files {

namespace {
std::atomic<DiskEvents*> s_events{nullptr};
}  // namespace

void SetDiskEvents(DiskEvents* events) { s_events = events; }

DiskEvents* CurrentDiskEvents() { return s_events.load(); }

}  // namespace kestrum_files
