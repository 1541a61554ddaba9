// The encoder and decoder of stored cell versions (the format is described in CellBlob.h).
#include "kestrum/store/CellBlob.h"

#include "kestrum/store/HelperThreads.h"

// For ZSTD_c_literalCompressionMode, a parameter of zstd's experimental section: a zstd that
// does not know it refuses it, and frames come out as zstd makes them by default.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace kestrum_store {

namespace {

// zstd's default level: on painted cells about a twentieth smaller than level 1 for about half as
// much time again, which the save thread has to spare; decoding is about as fast at either.
// Higher levels make the versions stored against their bases hardly smaller.
const int kZstdLevel = 3;
// The shortest match zstd looks for, in bytes (its most: matches of one pixel are not worth
// their decoding time).
const int kZstdMinMatch = 7;
// A batch is split among threads only in slices of at least this many cells.
const size_t kMinSliceCells = 32;
// An encoder's buffer is kept for the next batch up to this size.
const size_t kKeepSliceBytes = size_t(2) << 20;
// The first four bytes of a zstd dictionary (ZSTD_MAGIC_DICTIONARY, little-endian).
const unsigned char kZstdDictionaryMagic[4] = {0x37, 0xA4, 0x30, 0xEC};
// Bit 2 of a zstd frame's header descriptor (the byte after its four-byte magic number) says
// the frame ends with a checksum of its content (RFC 8878, 3.1.1.1.1).
const unsigned char kZstdChecksumFlag = 0x04;
// The header of a blob written now: the four bytes and the check; a delta blob's goes on with its
// base's stroke number.
const size_t kHeaderBytes = CELL_BLOB_HEADER_BYTES + CELL_BLOB_CHECK_BYTES;
const size_t kDeltaHeaderBytes = kHeaderBytes + 4;
// Depths go down link by link from at most 255: no chain has more links.
const size_t kMaxChainLinks = 256;

// Appends the header of a checked blob, its check still zero (SealBlob fills it in).
void AppendHeader(std::vector<unsigned char>& out, CellBlobMethod method, int depth) {
    const unsigned char header[kHeaderBytes] = {CELL_BLOB_MAGIC[0],
                                                CELL_BLOB_MAGIC[1],
                                                static_cast<unsigned char>(method | CELL_BLOB_CHECKED),
                                                static_cast<unsigned char>(depth),
                                                0,
                                                0,
                                                0,
                                                0};
    out.insert(out.end(), header, header + kHeaderBytes);
}

void PutStroke(unsigned char* p, int stroke) {
    const uint32_t v = static_cast<uint32_t>(stroke);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int GetStroke(const unsigned char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return static_cast<int>(v);
}

// The check of a checked blob of `bytes` bytes stored under key (see CellBlob.h).
uint32_t BlobCheck(const unsigned char* blob, size_t bytes, const CellKey& key) {
    unsigned char k[12];
    PutStroke(k, key.stroke);
    PutStroke(k + 4, key.x);
    PutStroke(k + 8, key.y);
    uLong crc = crc32_z(0, k, sizeof k);
    crc = crc32_z(crc, blob, CELL_BLOB_HEADER_BYTES);
    return static_cast<uint32_t>(crc32_z(crc, blob + kHeaderBytes, bytes - kHeaderBytes));
}

// Fills in the check of the blob that begins at out[start] and ends the buffer.
void SealBlob(std::vector<unsigned char>& out, size_t start, const CellKey& key) {
    unsigned char* blob = out.data() + start;
    PutStroke(blob + CELL_BLOB_HEADER_BYTES, static_cast<int>(BlobCheck(blob, out.size() - start, key)));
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

// Cells are decoded on the painting thread, on every layer's refresh thread and on the save
// thread's encoders.
ZSTD_DCtx* ThreadDecoder() {
    thread_local std::unique_ptr<ZSTD_DCtx, FreeDecoder> context(ZSTD_createDCtx());
    if (context == nullptr) throw std::bad_alloc();
    return context.get();
}

// Decodes one zstd frame of a cell, against a prefix or none. Only a frame that carries the
// checksum of its content is taken: zstd checks it, so a damaged frame or a wrong prefix never
// yields a cell.
bool DecodeFrame(const unsigned char* frame, size_t bytes, const unsigned char* prefix, unsigned char* out) {
    if (bytes <= 4 || (frame[4] & kZstdChecksumFlag) == 0) return false;
    if (ZSTD_getFrameContentSize(frame, bytes) != CELL_BYTES) return false;
    // The prefix is handed over as a dictionary of raw content (which allocates nothing, unlike
    // a prefix reference): a base that begins with zstd's dictionary magic number would be taken
    // for a dictionary of another kind, so the encoder stores no version against one.
    const size_t n = prefix != nullptr
                         ? ZSTD_decompress_usingDict(ThreadDecoder(), out, CELL_BYTES, frame, bytes, prefix, CELL_BYTES)
                         : ZSTD_decompressDCtx(ThreadDecoder(), out, CELL_BYTES, frame, bytes);
    return !ZSTD_isError(n) && n == CELL_BYTES;
}

}  // namespace

bool ReadCellBlobHeader(const void* blob, size_t bytes, CellBlobHeader& header) {
    header = CellBlobHeader();
    if (blob == nullptr) return false;
    if (bytes == CELL_BYTES) return true;
    const unsigned char* b = static_cast<const unsigned char*>(blob);
    if (bytes < CELL_BLOB_HEADER_BYTES || b[0] != CELL_BLOB_MAGIC[0] || b[1] != CELL_BLOB_MAGIC[1]) return false;
    header.checked = (b[2] & CELL_BLOB_CHECKED) != 0;
    header.method = static_cast<CellBlobMethod>(b[2] & ~CELL_BLOB_CHECKED);
    header.depth = b[3];
    header.payload = header.checked ? kHeaderBytes : CELL_BLOB_HEADER_BYTES;
    if (bytes < header.payload) return false;
    switch (header.method) {
    case CELL_BLOB_RAW:
        return header.checked && header.depth == 0 && bytes == header.payload + CELL_BYTES;
    case CELL_BLOB_FILL:
    case CELL_BLOB_ZSTD:
        return header.depth == 0;
    case CELL_BLOB_DELTA:
        if (header.depth == 0 || bytes < header.payload + 4) return false;
        header.baseStroke = GetStroke(b + header.payload);
        header.payload += 4;
        return true;
    default:
        return false;
    }
}

// ---- encoder -------------------------------------------------------------------------------

void CellEncoder::FreeContext::operator()(ZSTD_CCtx_s* c) const { ZSTD_freeCCtx(c); }

CellEncoder::CellEncoder() : m_context(ZSTD_createCCtx()) {
    if (m_context == nullptr) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_compressionLevel, kZstdLevel);
    // A damaged payload, or a delta read against another base, is told from a good one and
    // never decoded into a wrong cell.
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_contentSizeFlag, 1);
    // Decoding speed counts as much as size: a document's cells are decoded every time a view
    // is filled. Measured on 1,000 painted strokes: literals stored as they are make translucent
    // cells of many colours decode in a third of the time for a twentieth more bytes, and
    // matches of at least seven bytes (nearly two pixels) in two thirds of that again for 4 %
    // more; solid cells come out about 6 % larger and decode as fast.
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_literalCompressionMode, ZSTD_ps_disable);
    ZSTD_CCtx_setParameter(m_context.get(), ZSTD_c_minMatch, kZstdMinMatch);
}

CellEncoder::~CellEncoder() = default;

size_t CellEncoder::EncodeAlone(const unsigned char* cell, std::vector<unsigned char>& out) {
    const size_t start = out.size();
    if (Uniform(cell)) {
        AppendHeader(out, CELL_BLOB_FILL, 0);
        out.insert(out.end(), cell, cell + 4);
        return out.size() - start;
    }
    AppendHeader(out, CELL_BLOB_ZSTD, 0);
    // Anything that would come out as large as the cell itself is kept raw.
    out.resize(start + CELL_BYTES - 1);
    const size_t n = ZSTD_compress2(m_context.get(), out.data() + start + kHeaderBytes, CELL_BYTES - 1 - kHeaderBytes,
                                    cell, CELL_BYTES);
    if (ZSTD_isError(n)) {
        out.resize(start);
        AppendHeader(out, CELL_BLOB_RAW, 0);
        out.insert(out.end(), cell, cell + CELL_BYTES);
        return out.size() - start;
    }
    out.resize(start + kHeaderBytes + n);
    return kHeaderBytes + n;
}

size_t CellEncoder::Encode(const CellKey& key, const unsigned char* cell, std::vector<unsigned char>& out) {
    const size_t start = out.size();
    const size_t n = EncodeAlone(cell, out);
    SealBlob(out, start, key);
    return n;
}

size_t CellEncoder::EncodeDelta(const unsigned char* cell, const CellChainLink& base, size_t limit,
                                std::vector<unsigned char>& out) {
    // Never a raw cell's length, and worth its header.
    limit = std::min(limit, size_t(CELL_BYTES) - 1);
    if (limit <= kDeltaHeaderBytes) return 0;
    const size_t start = out.size();
    AppendHeader(out, CELL_BLOB_DELTA, base.depth + 1);
    out.resize(start + limit);
    PutStroke(out.data() + start + kHeaderBytes, base.stroke);
    ZSTD_CCtx_refPrefix(m_context.get(), base.cell, CELL_BYTES);
    const size_t n = ZSTD_compress2(m_context.get(), out.data() + start + kDeltaHeaderBytes, limit - kDeltaHeaderBytes,
                                    cell, CELL_BYTES);
    if (ZSTD_isError(n)) {
        // Too large for the limit: the prefix is dropped with the unfinished frame.
        ZSTD_CCtx_reset(m_context.get(), ZSTD_reset_session_only);
        out.resize(start);
        return 0;
    }
    out.resize(start + kDeltaHeaderBytes + n);
    return kDeltaHeaderBytes + n;
}

size_t CellEncoder::Encode(const CellKey& key, const unsigned char* cell, const CellChainLink& base,
                           std::vector<unsigned char>& out, CellChainState* state) {
    const size_t start = out.size();
    CellChainState next;
    size_t n = 0;
    // A one-colour cell costs less standing alone than any delta. (On a base that begins with
    // zstd's dictionary magic number, see DecodeFrame.)
    if (base.cell != nullptr && base.depth + 1 < CELL_CHAIN_LIMIT && base.deltaBytes < base.keyBytes &&
        std::memcmp(base.cell, kZstdDictionaryMagic, 4) != 0 && !Uniform(cell)) {
        n = EncodeDelta(cell, base, base.keyBytes - base.deltaBytes, out);
        if (n > 0) {
            next.depth = base.depth + 1;
            next.keyBytes = base.keyBytes;
            next.deltaBytes = base.deltaBytes + n;
        }
    }
    if (n == 0) {
        n = EncodeAlone(cell, out);
        next.keyBytes = n;
    }
    SealBlob(out, start, key);
    if (state != nullptr) *state = next;
    return n;
}

// ---- batches -------------------------------------------------------------------------------

struct CellBatchEncoder::Slice {
    CellEncoder encoder;
    std::vector<unsigned char> bytes;

    // Encodes one chain of jobs, from the given one on, in order.
    void EncodeChain(std::vector<CellEncodeJob>& jobs, const std::vector<int>& next, size_t start,
                     std::vector<Place>& places, unsigned index) {
        for (int i = int(start); i >= 0; i = next[size_t(i)]) {
            CellEncodeJob& job = jobs[size_t(i)];
            if (job.baseJob >= 0) {
                const CellEncodeJob& prior = jobs[size_t(job.baseJob)];
                job.base.cell = prior.cell;
                job.base.stroke = prior.stroke;
                job.base.depth = prior.state.depth;
                job.base.keyBytes = prior.state.keyBytes;
                job.base.deltaBytes = prior.state.deltaBytes;
            } else if (job.base.cell == nullptr && !job.baseChain.empty()) {
                // A base that cannot be read leaves the version standing alone.
                CellChainState state;
                job.decodedBase.resize(CELL_BYTES);
                if (DecodeChain(job.baseChain, CellKey{job.base.stroke, job.x, job.y}, job.decodedBase.data(),
                                &state)) {
                    job.base.cell = job.decodedBase.data();
                    job.base.depth = state.depth;
                    job.base.keyBytes = state.keyBytes;
                    job.base.deltaBytes = state.deltaBytes;
                }
            }
            Place& place = places[size_t(i)];
            place.slice = index;
            place.begin = bytes.size();
            encoder.Encode(CellKey{job.stroke, job.x, job.y}, job.cell, job.base, bytes, &job.state);
            place.end = bytes.size();
        }
    }
};

CellBatchEncoder::CellBatchEncoder(unsigned threads) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) m_slices.emplace_back(new Slice);
}

CellBatchEncoder::~CellBatchEncoder() = default;

void CellBatchEncoder::Encode(std::vector<CellEncodeJob>& jobs) {
    const size_t n = jobs.size();
    m_places.assign(n, Place{0, 0, 0});
    // The jobs form chains through their in-batch bases; each chain is encoded by one thread.
    std::vector<int> next(n, -1);
    std::vector<size_t> starts;
    for (size_t i = 0; i < n; ++i) {
        const int b = jobs[i].baseJob;
        if (b >= 0 && size_t(b) < i && next[size_t(b)] < 0) {
            next[size_t(b)] = int(i);
        } else {
            jobs[i].baseJob = -1;  // none, or not an earlier job of its own chain
            starts.push_back(i);
        }
    }
    for (std::unique_ptr<Slice>& slice : m_slices) {
        if (slice->bytes.capacity() > kKeepSliceBytes) std::vector<unsigned char>().swap(slice->bytes);
        slice->bytes.clear();
    }
    // Each thread taking part takes the next chain until none is left.
    std::atomic<size_t> taken{0};
    auto work = [&](unsigned index) {
        for (size_t k; (k = taken.fetch_add(1)) < starts.size();)
            m_slices[index]->EncodeChain(jobs, next, starts[k], m_places, index);
    };
    const unsigned helpers = unsigned(std::min(m_slices.size() - 1, n / kMinSliceCells));
    HelperThreads::Shared().Run(helpers, work);
}

const unsigned char* CellBatchEncoder::Blob(size_t i, size_t& bytes) const {
    const Place& place = m_places[i];
    bytes = place.end - place.begin;
    return m_slices[place.slice]->bytes.data() + place.begin;
}

// ---- decoder -------------------------------------------------------------------------------

bool DecodeCell(const void* blob, size_t bytes, const CellKey& key, const unsigned char* base, unsigned char* out) {
    CellBlobHeader header;
    if (!ReadCellBlobHeader(blob, bytes, header)) return false;
    const unsigned char* b = static_cast<const unsigned char*>(blob);
    if (header.checked && GetStroke(b + CELL_BLOB_HEADER_BYTES) != static_cast<int>(BlobCheck(b, bytes, key)))
        return false;
    const unsigned char* payload = b + header.payload;
    const size_t payloadBytes = bytes - header.payload;
    switch (header.method) {
    case CELL_BLOB_RAW:
        std::memcpy(out, payload, CELL_BYTES);
        return true;
    case CELL_BLOB_FILL:
        if (payloadBytes != 4) return false;
        for (size_t i = 0; i < CELL_BYTES; i += 4) std::memcpy(out + i, payload, 4);
        return true;
    case CELL_BLOB_ZSTD:
        return DecodeFrame(payload, payloadBytes, nullptr, out);
    case CELL_BLOB_DELTA:
        if (base == nullptr || base == out) return false;
        return DecodeFrame(payload, payloadBytes, base, out);
    }
    return false;
}

bool DecodeChain(const CellBlobRef* chain, size_t links, const CellKey& key, unsigned char* out,
                 CellChainState* state) {
    // A version made to stand alone under a chain leaves the depths above it as they were, so
    // depths only go down; the depth of the first link bounds the chain.
    if (links == 0 || links > kMaxChainLinks) return false;
    size_t deltaBytes = 0;
    int headDepth = 0, depth = 0, baseStroke = 0;
    // The stroke number of each link: the key's, then the base each link names.
    int strokes[kMaxChainLinks];
    strokes[0] = key.stroke;
    for (size_t i = 0; i < links; ++i) {
        CellBlobHeader h;
        if (!ReadCellBlobHeader(chain[i].data, chain[i].size, h)) return false;
        if (i > 0 && (h.depth >= depth || (h.method == CELL_BLOB_DELTA && h.baseStroke >= baseStroke))) return false;
        if ((h.method == CELL_BLOB_DELTA) != (i + 1 < links)) return false;
        if (i == 0) headDepth = h.depth;
        depth = h.depth;
        if (h.method == CELL_BLOB_DELTA) {
            deltaBytes += chain[i].size;
            baseStroke = h.baseStroke;
            strokes[i + 1] = baseStroke;
        }
    }
    // Decoded from the oldest up, in two buffers taking turns, the last in out.
    thread_local std::vector<unsigned char> spare(CELL_BYTES);
    unsigned char* bufs[2] = {out, spare.data()};
    const unsigned char* base = nullptr;
    for (size_t k = links; k-- > 0;) {
        unsigned char* target = bufs[k % 2];
        if (!DecodeCell(chain[k].data, chain[k].size, CellKey{strokes[k], key.x, key.y}, base, target)) return false;
        base = target;
    }
    if (state != nullptr) {
        state->depth = headDepth;
        state->keyBytes = chain[links - 1].size;
        state->deltaBytes = deltaBytes;
    }
    return true;
}

bool DecodeChain(const CellChainBlobs& chain, const CellKey& key, unsigned char* out, CellChainState* state) {
    std::vector<CellBlobRef> refs;
    refs.reserve(chain.size());
    for (const std::vector<unsigned char>& blob : chain) refs.push_back(CellBlobRef{blob.data(), blob.size()});
    return DecodeChain(refs.data(), refs.size(), key, out, state);
}

namespace {

// The chain of the version, newest first: its blob, then each base as fetch gives it.
bool GatherCellChain(int stroke, const void* blob, size_t bytes, const CellBlobFetch& fetch, CellChainBlobs& chain) {
    chain.clear();
    CellBlobHeader header;
    if (!ReadCellBlobHeader(blob, bytes, header)) return false;
    if (header.method == CELL_BLOB_DELTA && header.baseStroke >= stroke) return false;
    const unsigned char* b = static_cast<const unsigned char*>(blob);
    chain.emplace_back(b, b + bytes);
    // The depths go down link by link, so this ends within 255 links.
    while (header.method == CELL_BLOB_DELTA) {
        chain.emplace_back();
        if (!fetch || !fetch(header.baseStroke, chain.back())) return false;
        const int depth = header.depth;
        if (!ReadCellBlobHeader(chain.back().data(), chain.back().size(), header) || header.depth >= depth)
            return false;
    }
    return true;
}

}  // namespace

bool DecodeCellChain(const CellKey& key, const void* blob, size_t bytes, const CellBlobFetch& fetch,
                     unsigned char* out) {
    CellBlobHeader header;
    if (!ReadCellBlobHeader(blob, bytes, header)) return false;
    if (header.method != CELL_BLOB_DELTA) return DecodeCell(blob, bytes, key, nullptr, out);
    CellChainBlobs chain;
    return GatherCellChain(key.stroke, blob, bytes, fetch, chain) && DecodeChain(chain, key, out);
}

}  // namespace kestrum_store
