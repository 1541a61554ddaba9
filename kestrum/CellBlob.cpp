// The encoder and decoder of stored cell versions (the format is described in CellBlob.h).
#include "kestrum/CellBlob.h"

#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace kestrum_store {

namespace {

// zstd's default level: on painted cells about a tenth smaller than level 1 for about half as
// much time again, which the save thread has to spare; decoding is as fast at either.
const int kZstdLevel = 3;
// A batch is split among threads only in slices of at least this many cells.
const size_t kMinSliceCells = 32;
// An encoder's buffer is kept for the next batch up to this size.
const size_t kKeepSliceBytes = size_t(2) << 20;

void AppendHeader(std::vector<unsigned char>& out, CellBlobMethod method) {
    const unsigned char header[CELL_BLOB_HEADER_BYTES] = {CELL_BLOB_MAGIC[0], CELL_BLOB_MAGIC[1], method, 0};
    out.insert(out.end(), header, header + CELL_BLOB_HEADER_BYTES);
}

// True when every pixel of the cell equals the first.
bool Uniform(const unsigned char* cell) {
    uint32_t first;
    std::memcpy(&first, cell, 4);
    const uint64_t pair = uint64_t(first) | uint64_t(first) << 32;
    for (size_t i = 0; i < CELL_BYTES; i += 8) {
        uint64_t v;
        std::memcpy(&v, cell + i, 8);
        if (v != pair) return false;
    }
    return true;
}

struct FreeDecoder {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// Cells are decoded on the painting thread and on every layer's refresh thread.
ZSTD_DCtx* ThreadDecoder() {
    thread_local std::unique_ptr<ZSTD_DCtx, FreeDecoder> context(ZSTD_createDCtx());
    if (context == nullptr) throw std::bad_alloc();
    return context.get();
}

}  // namespace

void CellEncoder::FreeContext::operator()(ZSTD_CCtx_s* c) const { ZSTD_freeCCtx(c); }

CellEncoder::CellEncoder() : m_context(ZSTD_createCCtx()) {
    if (m_context == nullptr) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_compressionLevel, kZstdLevel);
    // A damaged payload is told from a good one, never decoded into a wrong cell.
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_contentSizeFlag, 1);
}

CellEncoder::~CellEncoder() = default;

size_t CellEncoder::Encode(const unsigned char* cell, std::vector<unsigned char>& out) {
    const size_t start = out.size();
    if (Uniform(cell)) {
        AppendHeader(out, CELL_BLOB_FILL);
        out.insert(out.end(), cell, cell + 4);
        return out.size() - start;
    }
    AppendHeader(out, CELL_BLOB_ZSTD);
    // Anything that would come out as large as the cell itself is kept raw.
    out.resize(start + CELL_BYTES - 1);
    const size_t n = ZSTD_compress2(m_context.get(), out.data() + start + CELL_BLOB_HEADER_BYTES,
                                    CELL_BYTES - 1 - CELL_BLOB_HEADER_BYTES, cell, CELL_BYTES);
    if (ZSTD_isError(n)) {
        out.resize(start);
        out.insert(out.end(), cell, cell + CELL_BYTES);
        return CELL_BYTES;
    }
    out.resize(start + CELL_BLOB_HEADER_BYTES + n);
    return CELL_BLOB_HEADER_BYTES + n;
}

struct CellBatchEncoder::Slice {
    CellEncoder encoder;
    std::vector<unsigned char> bytes;
    std::vector<size_t> ends;  // end offset of each blob in bytes

    void Encode(const unsigned char* const* cells, size_t count) {
        if (bytes.capacity() > kKeepSliceBytes) std::vector<unsigned char>().swap(bytes);
        bytes.clear();
        ends.clear();
        for (size_t i = 0; i < count; ++i) {
            encoder.Encode(cells[i], bytes);
            ends.push_back(bytes.size());
        }
    }
};

CellBatchEncoder::CellBatchEncoder(unsigned threads) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) m_slices.emplace_back(new Slice);
}

CellBatchEncoder::~CellBatchEncoder() = default;

void CellBatchEncoder::Encode(const std::vector<const unsigned char*>& cells) {
    const size_t n = cells.size();
    const size_t slices = std::max<size_t>(1, std::min(m_slices.size(), n / kMinSliceCells));
    m_perSlice = (n + slices - 1) / slices;
    std::vector<std::thread> helpers;
    for (size_t k = 1; k < slices; ++k) {
        const size_t first = std::min(n, k * m_perSlice), count = std::min(n - first, m_perSlice);
        helpers.emplace_back([this, k, &cells, first, count] { m_slices[k]->Encode(cells.data() + first, count); });
    }
    m_slices[0]->Encode(cells.data(), std::min(n, m_perSlice));
    for (std::thread& t : helpers) t.join();
}

const unsigned char* CellBatchEncoder::Blob(size_t i, size_t& bytes) const {
    const Slice& slice = *m_slices[i / m_perSlice];
    const size_t j = i % m_perSlice;
    const size_t begin = j == 0 ? 0 : slice.ends[j - 1];
    bytes = slice.ends[j] - begin;
    return slice.bytes.data() + begin;
}

bool DecodeCell(const void* blob, size_t bytes, unsigned char* out) {
    if (blob == nullptr) return false;
    const unsigned char* b = static_cast<const unsigned char*>(blob);
    if (bytes == CELL_BYTES) {
        std::memcpy(out, b, CELL_BYTES);
        return true;
    }
    if (bytes < CELL_BLOB_HEADER_BYTES || b[0] != CELL_BLOB_MAGIC[0] || b[1] != CELL_BLOB_MAGIC[1] || b[3] != 0)
        return false;
    const unsigned char* payload = b + CELL_BLOB_HEADER_BYTES;
    const size_t payloadBytes = bytes - CELL_BLOB_HEADER_BYTES;
    switch (b[2]) {
    case CELL_BLOB_FILL:
        if (payloadBytes != 4) return false;
        for (size_t i = 0; i < CELL_BYTES; i += 4) std::memcpy(out + i, payload, 4);
        return true;
    case CELL_BLOB_ZSTD: {
        if (ZSTD_getFrameContentSize(payload, payloadBytes) != CELL_BYTES) return false;
        const size_t n = ZSTD_decompressDCtx(ThreadDecoder(), out, CELL_BYTES, payload, payloadBytes);
        return !ZSTD_isError(n) && n == CELL_BYTES;
    }
    default:
        return false;
    }
}

}  // namespace kestrum_store
