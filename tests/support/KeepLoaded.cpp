// Pins loaded shared objects with RTLD_NODELETE so that no dlclose unloads them.
#include "KeepLoaded.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace pelorin_test {

namespace {

int Pin(struct dl_phdr_info* info, size_t, void* data) {
    const char* part = static_cast<const char*>(data);
    const char* name = info->dlpi_name;
    if (name != nullptr && *name != '\0' && std::strstr(name, part) != nullptr) {
        // a reference that is never given back; RTLD_NODELETE keeps the object past every dlclose
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

}  // namespace

void KeepLoaded(const char* part) { dl_iterate_phdr(Pin, const_cast<char*>(part)); }

}  // namespace pelorin_test
