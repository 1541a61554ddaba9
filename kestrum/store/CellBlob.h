// How a cell version is kept in the document: the blob of its getData column, with the store's
// one encoder and one decoder of it.
//
// A blob of exactly CELL_BYTES bytes is a raw cell, the only form documents written before
// cells were compressed hold. Every other blob begins with a four-byte header:
//   byte 0, 1  CELL_BLOB_MAGIC
//   byte 2     the method (CellBlobMethod), with CELL_BLOB_CHECKED set in every blob written now
//   byte 3     the depth of the version in its chain: 0 for a version that stands alone
//              (CELL_BLOB_RAW, CELL_BLOB_FILL, CELL_BLOB_ZSTD), 1 to 255 for a CELL_BLOB_DELTA
//              version, deeper than its base (one deeper when written; a base made to stand
//              alone later leaves it deeper still)
// then, in a checked blob, its check (CELL_BLOB_CHECK_BYTES), followed by the method's payload.
// An encoded blob is never CELL_BYTES long, so the length alone tells the two forms apart.
//
// The check is a CRC-32 over the version's key (its stroke number, cell column and cell row, four
// bytes each, little-endian) and the blob without the check's own bytes, stored little-endian:
// a changed byte, a blob moved to another cell position and another version's blob in a row's
// place all read as a damaged cell. Blobs without the flag (raw cells of exactly CELL_BYTES bytes
// among them), which older documents hold, are read as they were written.
//
// A CELL_BLOB_DELTA version is stored against its base, an older version of the same cell
// position (of the same layer) named by its stroke number in the blob; reading it reads its
// base first, and so on down to a version that stands alone: its chain. Chains are bounded
// (CELL_CHAIN_LIMIT), and the zstd frame's checksum covers the decoded cell, so a base that is
// missing, damaged or not the one the version was written against reads as a damaged cell,
// never as wrong pixels. A blob that is neither a raw cell nor decodes to exactly CELL_BYTES
// bytes is a damaged cell.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "kestrum/store/Database.h"

struct ZSTD_CCtx_s;

namespace kestrum_store {

constexpr unsigned char CELL_BLOB_MAGIC[2] = {'K', 'c'};
constexpr size_t CELL_BLOB_HEADER_BYTES = 4;
// A delta blob's header goes on with its base's stroke number, four bytes, little-endian.
constexpr size_t CELL_BLOB_DELTA_HEADER_BYTES = CELL_BLOB_HEADER_BYTES + 4;
// Set in the method byte of a blob that carries a check after its first four bytes.
constexpr unsigned char CELL_BLOB_CHECKED = 0x80;
constexpr size_t CELL_BLOB_CHECK_BYTES = 4;
// The largest blob: a checked raw cell.
constexpr size_t CELL_BLOB_MAX_BYTES = CELL_BLOB_HEADER_BYTES + CELL_BLOB_CHECK_BYTES + CELL_BYTES;

// The key a version is stored under, which its check covers.
struct CellKey {
    int stroke;
    int x;
    int y;
};

enum CellBlobMethod : unsigned char {
    // A raw cell: a blob of exactly CELL_BYTES bytes without a header, or a checked blob whose
    // payload is the CELL_BYTES bytes (a cell that does not compress).
    CELL_BLOB_RAW = 0,
    // Every pixel the same: the payload is that one pixel's four bytes (all-transparent cells,
    // flat fills, cleared layers).
    CELL_BLOB_FILL = 1,
    // The payload is one zstd frame of the CELL_BYTES bytes, with its content size and checksum.
    CELL_BLOB_ZSTD = 2,
    // The payload is the base's stroke number and one zstd frame of the CELL_BYTES bytes
    // compressed with the base version's CELL_BYTES bytes as its reference prefix, with its
    // content size and checksum.
    CELL_BLOB_DELTA = 3,
};

// A version stands alone at least every this many versions of a chain: its depth stays below.
// Measured on 1,000 painted strokes: against 16, loading the cells of a view one by one takes a
// third less time (each link is one more row to read and one more frame to decode) for documents
// a hundredth larger; against 4, documents of solid strokes are a tenth smaller.
constexpr int CELL_CHAIN_LIMIT = 8;

// What a blob says of itself, read from its header alone.
struct CellBlobHeader {
    CellBlobMethod method = CELL_BLOB_RAW;  // without CELL_BLOB_CHECKED
    bool checked = false;
    int depth = 0;       // 0 for a version that stands alone
    int baseStroke = 0;  // CELL_BLOB_DELTA only
    size_t payload = 0;  // where the method's payload begins
};

// False for a blob whose header is not one of the forms above (a damaged cell). The check is not
// looked at here: the decoder does that.
bool ReadCellBlobHeader(const void* blob, size_t bytes, CellBlobHeader& header);

// The version a new one may be stored against (the newest older version of the same cell
// position and layer), with what its chain has cost so far.
struct CellChainLink {
    const unsigned char* cell = nullptr;  // its decoded CELL_BYTES bytes; null: no base
    int stroke = 0;
    int depth = 0;          // 0 for a version that stands alone
    size_t keyBytes = 0;    // the blob size of the version its chain starts with
    size_t deltaBytes = 0;  // the delta blobs of its chain up to and including it, added up
};

// Where an encoded version stands in its chain (the link a later version is stored against,
// but for its cell and stroke).
struct CellChainState {
    int depth = 0;
    size_t keyBytes = 0;
    size_t deltaBytes = 0;
};

// The encoder, with its compression state: one per thread that encodes.
class CellEncoder {
public:
    CellEncoder();
    ~CellEncoder();
    CellEncoder(const CellEncoder&) = delete;
    CellEncoder& operator=(const CellEncoder&) = delete;

    // Appends the checked blob of a CELL_BYTES-byte cell stored under key to out, standing alone;
    // its size in bytes.
    size_t Encode(const CellKey& key, const unsigned char* cell, std::vector<unsigned char>& out);
    // Appends the blob of a cell whose previous version is `base` (base.cell null: none): stored
    // against the base while the chain stays within CELL_CHAIN_LIMIT and its delta blobs, this
    // one's included, add up to no more than the version it starts with; standing alone
    // otherwise (one-colour cells always). Its size in bytes; state (if given) receives where
    // the version stands in its chain.
    size_t Encode(const CellKey& key, const unsigned char* cell, const CellChainLink& base,
                  std::vector<unsigned char>& out, CellChainState* state);

private:
    // Appends a delta blob (without its check), or nothing (0) when it would not be smaller than
    // `limit` bytes.
    size_t EncodeDelta(const unsigned char* cell, const CellChainLink& base, size_t limit,
                       std::vector<unsigned char>& out);
    // Appends the blob standing alone, without its check.
    size_t EncodeAlone(const unsigned char* cell, std::vector<unsigned char>& out);
    struct FreeContext {
        void operator()(ZSTD_CCtx_s* c) const;
    };
    std::unique_ptr<ZSTD_CCtx_s, FreeContext> m_context;
};

// The stored blobs of one version's chain, newest first: the version's own blob, then its
// base's, and so on down to the version that stands alone.
typedef std::vector<std::vector<unsigned char>> CellChainBlobs;

// A blob read from the document, held elsewhere.
struct CellBlobRef {
    const unsigned char* data;
    size_t size;
};

// One version to encode in a batch of the save thread.
struct CellEncodeJob {
    const unsigned char* cell = nullptr;
    int stroke = 0;
    int x = 0, y = 0;  // the cell position
    // The previous version of the same cell, when it is another job of the batch (an earlier
    // one: it is encoded first), or -1.
    int baseJob = -1;
    // Otherwise the previous version, decoded (base.cell) or still to decode from the blobs of
    // its chain (baseChain, with base.stroke set); neither: the version stands alone.
    CellChainLink base;
    CellChainBlobs baseChain;
    // Filled by the encode: base becomes the previous version as far as it could be had
    // (base.cell null: none; a base decoded from baseChain is kept in decodedBase), and state
    // where the version stands in its chain.
    std::vector<unsigned char> decodedBase;
    CellChainState state;
};

// Encodes the cells of one write of the save thread, a large batch shared with the process's
// helper threads (HelperThreads.h; each with an encoder of its own here) so that compressing does
// not slow the saving down. The versions of one cell that are stored against each other are
// encoded in order by one thread. The blobs stay readable by index until the next Encode.
class CellBatchEncoder {
public:
    // Up to `threads` threads (the caller's included) share a large batch.
    explicit CellBatchEncoder(unsigned threads);
    ~CellBatchEncoder();
    CellBatchEncoder(const CellBatchEncoder&) = delete;
    CellBatchEncoder& operator=(const CellBatchEncoder&) = delete;

    // Encodes the jobs (filling in their states).
    void Encode(std::vector<CellEncodeJob>& jobs);
    // The blob of job i of the last Encode and its size.
    const unsigned char* Blob(size_t i, size_t& bytes) const;

private:
    struct Slice;
    std::vector<std::unique_ptr<Slice>> m_slices;
    // Where each job's blob is: its slice, and its begin and end in the slice's bytes.
    struct Place {
        unsigned slice;
        size_t begin, end;
    };
    std::vector<Place> m_places;
};

// Decodes the stored blob of the version key into out (CELL_BYTES bytes). A delta blob needs
// `base`, the decoded CELL_BYTES bytes of the version it names; a blob that stands alone ignores
// it. False for a damaged cell (a checked blob whose check does not hold for key among them, or
// a delta blob without its base or with another); out may then hold anything.
bool DecodeCell(const void* blob, size_t bytes, const CellKey& key, const unsigned char* base, unsigned char* out);

// Fetches the stored blob of version `stroke` of the cell position being read into blob; false
// when there is no such version.
typedef std::function<bool(int stroke, std::vector<unsigned char>& blob)> CellBlobFetch;

// Decodes the stored version key, whose blob is given, through its chain: fetch is asked for
// each base in turn. A base that cannot be fetched, and a chain whose depths or stroke numbers do
// not go down link by link, make it a damaged cell: false.
bool DecodeCellChain(const CellKey& key, const void* blob, size_t bytes, const CellBlobFetch& fetch,
                     unsigned char* out);

// Decodes a chain of blobs (newest first, links of them) of the version key into out, and gives
// the chain's state: its newest version's depth, the blob size of its oldest and the delta blobs
// added up. Each link names an older stroke number than the one before (the key of the next
// link) and stands less deep, and the last stands alone; false for a chain that does not, or any
// damaged blob.
bool DecodeChain(const CellBlobRef* chain, size_t links, const CellKey& key, unsigned char* out,
                 CellChainState* state = nullptr);
bool DecodeChain(const CellChainBlobs& chain, const CellKey& key, unsigned char* out, CellChainState* state = nullptr);

}  // namespace kestrum_store
