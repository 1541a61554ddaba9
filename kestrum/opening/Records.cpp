// Cells and records of a table's b-tree pages (see Records.h), decoded as the file format
// describes them.
#include "kestrum/opening/Records.h"

#include <cstring>

#include "kestrum/files/Header.h"

namespace kestrum_opening {

using kestrum_files::ReadBigEndian;

namespace {

// The longest a variable-length number is: eight bytes of seven bits, a ninth of eight.
const size_t kVarintBytes = 9;
// The bytes a cell of an interior page starts with: its child's page number.
const unsigned kChildBytes = 4;
// The page number that ends a leaf cell whose payload goes on in overflow pages.
const unsigned kOverflowPointerBytes = 4;
// The most fields a record holds: a row of SQLite's widest table.
const size_t kMostFields = 32767;

// The bytes of the payload a leaf cell keeps on its page, as SQLite lays them out.
uint64_t LocalBytes(uint64_t payload, unsigned usable) {
    const uint64_t most = usable - 35;
    if (payload <= most) return payload;
    const uint64_t least = (uint64_t(usable) - 12) * 32 / 255 - 23;
    const uint64_t local = least + (payload - least) % (usable - 4);
    return local <= most ? local : least;
}

// The bytes a field of the serial type takes.
uint64_t SizeOfSerialType(uint64_t type) {
    static const uint64_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return kSizes[type];
    return (type - 12) / 2;
}

}  // namespace

size_t ReadVarint(const unsigned char* p, const unsigned char* end, uint64_t& v) {
    v = 0;
    for (size_t i = 0; i < kVarintBytes; ++i) {
        if (p + i >= end) return 0;
        if (i == kVarintBytes - 1) {
            v = (v << 8) | p[i];
            return kVarintBytes;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) return i + 1;
    }
    return 0;
}

bool ReadLeafCell(const unsigned char* page, unsigned usable, unsigned at, LeafCell& cell) {
    const unsigned char* end = page + usable;
    const unsigned char* p = page + at;
    uint64_t rowid = 0;
    size_t n = ReadVarint(p, end, cell.payloadSize);
    if (n == 0) return false;
    p += n;
    n = ReadVarint(p, end, rowid);
    if (n == 0) return false;
    p += n;
    cell.rowid = int64_t(rowid);
    const uint64_t local = LocalBytes(cell.payloadSize, usable);
    const bool spills = local < cell.payloadSize;
    if (uint64_t(end - p) < local + (spills ? kOverflowPointerBytes : 0)) return false;
    cell.localAt = unsigned(p - page);
    cell.localSize = unsigned(local);
    cell.overflow = spills ? ReadBigEndian(p + local, 4) : 0;
    return !spills || cell.overflow != 0;
}

bool ReadInteriorCell(const unsigned char* page, unsigned usable, unsigned at, PageNumber& child, int64_t& key) {
    if (at + kChildBytes >= usable) return false;
    child = ReadBigEndian(page + at, 4);
    uint64_t k = 0;
    if (ReadVarint(page + at + kChildBytes, page + usable, k) == 0) return false;
    key = int64_t(k);
    return true;
}

bool KindOfSerialType(uint64_t type, Field::Kind& kind) {
    if (type == 10 || type == 11) return false;
    kind = type == 0   ? Field::Null
           : type == 7 ? Field::Real
           : type < 12 ? Field::Integer
           : type % 2  ? Field::Text
                       : Field::Blob;
    return true;
}

bool ReadSerialTypes(const unsigned char* payload, size_t available, std::vector<uint64_t>& types) {
    types.clear();
    const unsigned char* end = payload + available;
    uint64_t headerSize = 0;
    size_t n = ReadVarint(payload, end, headerSize);
    if (n == 0 || headerSize < n || headerSize > available) return false;
    const unsigned char* p = payload + n;
    const unsigned char* headerEnd = payload + headerSize;
    Field::Kind kind;
    while (p < headerEnd) {
        uint64_t type = 0;
        n = ReadVarint(p, headerEnd, type);
        if (n == 0 || !KindOfSerialType(type, kind) || types.size() == kMostFields) return false;
        types.push_back(type);
        p += n;
    }
    return true;
}

bool ReadRecord(const unsigned char* payload, size_t size, std::vector<Field>& fields) {
    std::vector<uint64_t> types;
    if (!ReadSerialTypes(payload, size, types)) return false;
    uint64_t headerSize = 0;
    ReadVarint(payload, payload + size, headerSize);
    fields.assign(types.size(), Field());
    size_t at = size_t(headerSize);
    for (size_t i = 0; i < types.size(); ++i) {
        const uint64_t bytes = SizeOfSerialType(types[i]);
        if (bytes > size - at) return false;
        const unsigned char* p = payload + at;
        Field& f = fields[i];
        KindOfSerialType(types[i], f.kind);
        if (f.kind == Field::Integer) {
            if (types[i] == 8 || types[i] == 9) {
                f.integer = int64_t(types[i] - 8);
            } else {
                // Big-endian two's complement, the first byte carrying the sign.
                int64_t v = int8_t(p[0]);
                for (uint64_t b = 1; b < bytes; ++b) v = int64_t(uint64_t(v) << 8) | p[b];
                f.integer = v;
            }
        } else if (f.kind == Field::Real) {
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b) bits = (bits << 8) | p[b];
            std::memcpy(&f.real, &bits, sizeof f.real);
        } else if (f.kind != Field::Null) {
            f.bytes = p;
            f.size = size_t(bytes);
        }
        at += size_t(bytes);
    }
    return true;
}

}  // namespace kestrum_opening
