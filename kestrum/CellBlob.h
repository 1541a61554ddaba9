// How a cell version is kept in the document: the blob of its getData column, with the store's
// one encoder and one decoder of it.
//
// A blob of exactly CELL_BYTES bytes is a raw cell, the only form documents written before
// cells were compressed hold, and still the form of a cell that does not compress. Every other
// blob begins with a four-byte header:
//   byte 0, 1  CELL_BLOB_MAGIC
//   byte 2     the method (CellBlobMethod)
//   byte 3     0
// followed by the method's payload. An encoded blob is never CELL_BYTES long, so the length
// alone tells the two forms apart. A blob that is neither a raw cell nor decodes to exactly
// CELL_BYTES bytes is a damaged cell.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kestrum/Database.h"

struct ZSTD_CCtx_s;

namespace kestrum_store {

constexpr unsigned char CELL_BLOB_MAGIC[2] = {'K', 'c'};
constexpr size_t CELL_BLOB_HEADER_BYTES = 4;

enum CellBlobMethod : unsigned char {
    // Every pixel the same: the payload is that one pixel's four bytes (all-transparent cells,
    // flat fills, cleared layers).
    CELL_BLOB_FILL = 1,
    // The payload is one zstd frame of the CELL_BYTES bytes, with its content size and checksum.
    CELL_BLOB_ZSTD = 2,
};

// The encoder, with its compression state: one per thread that encodes (the save thread).
class CellEncoder {
public:
    CellEncoder();
    ~CellEncoder();
    CellEncoder(const CellEncoder&) = delete;
    CellEncoder& operator=(const CellEncoder&) = delete;

    // Appends the blob of a CELL_BYTES-byte cell to out; its size in bytes.
    size_t Encode(const unsigned char* cell, std::vector<unsigned char>& out);

private:
    struct FreeContext {
        void operator()(ZSTD_CCtx_s* c) const;
    };
    std::unique_ptr<ZSTD_CCtx_s, FreeContext> m_context;
};

// Encodes the cells of one write of the save thread, a large batch in slices on several threads
// (each with an encoder of its own) so that compressing does not slow the saving down. The blobs
// stay readable by index until the next Encode.
class CellBatchEncoder {
public:
    // Up to `threads` threads (the caller's included) share a large batch.
    explicit CellBatchEncoder(unsigned threads);
    ~CellBatchEncoder();
    CellBatchEncoder(const CellBatchEncoder&) = delete;
    CellBatchEncoder& operator=(const CellBatchEncoder&) = delete;

    // Encodes the cells (CELL_BYTES bytes each), in order.
    void Encode(const std::vector<const unsigned char*>& cells);
    // The blob of cell i of the last Encode and its size.
    const unsigned char* Blob(size_t i, size_t& bytes) const;

private:
    struct Slice;
    std::vector<std::unique_ptr<Slice>> m_slices;
    size_t m_perSlice = 0;
};

// Decodes a stored blob into out (CELL_BYTES bytes). False for a damaged cell; out may then
// hold anything.
bool DecodeCell(const void* blob, size_t bytes, unsigned char* out);

}  // namespace kestrum_store
