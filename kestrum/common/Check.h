// The library's check and trace macros.
//
// KS_CHECK: a broken internal invariant: the library stops, naming the file and the failed
// expression. A host that keeps to the calling order never meets one; nothing read from a
// document may reach one.
//
// KS_DEBUG_CHECK: a thread or lock rule, checked as KS_CHECK checks in debug builds and left out
// of release builds (NDEBUG), where it costs nothing.
//
// KS_TRACE: a diagnostic line on standard output (printf's arguments). These lines are part of
// the library's contract: hosts and tests read them, so they are not debug prints to be removed
// or reworded; keep each one where it is and its text exactly as it stands.
#pragma once

#include <cstdio>
#include <cstdlib>

#define KS_CHECK(expr)                                                           \
    do {                                                                         \
        if (!(expr)) {                                                           \
            std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #expr); \
            std::fflush(stdout);                                                 \
            std::abort();                                                        \
        }                                                                        \
    } while (0)

#define KS_TRACE(...) std::printf(__VA_ARGS__)

#ifdef NDEBUG
#define KS_DEBUG_CHECK(expr) ((void)0)
#else
#define KS_DEBUG_CHECK(expr) KS_CHECK(expr)
#endif
