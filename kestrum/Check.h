// A broken internal invariant: the library stops, naming the file and the failed expression.
// A host that keeps to the calling order never meets one; nothing read from a document may
// reach one.
#pragma once

#include <cstdio>
#include <cstdlib>

#define KS_CHECK(expr)                                                                         \
    do {                                                                                       \
        if (!(expr)) {                                                                         \
            std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #expr);               \
            std::fflush(stdout);                                                               \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
