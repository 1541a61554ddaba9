// libkestrum: the paint-engine library's exported interface.
// Every export has C linkage and the prefix ZPD_; the canvas handle comes first.
#ifndef KESTRUM_KESTRUM_H
#define KESTRUM_KESTRUM_H

#if defined(KESTRUM_BUILDING)
#define KESTRUM_API __attribute__((visibility("default")))
#else
#define KESTRUM_API
#endif

// ---- geometry types and transforms -------------------------------------------------------

// ---- document store, canvas life and history -----------------------------------------------

// ---- brushes, brush package and colour helpers ---------------------------------------------

// ---- image filters, image decoding and serial texts ----------------------------------------

#endif  // KESTRUM_KESTRUM_H
