// The cells of a table's b-tree pages and the records they hold, decoded as the file format
// lays them out, every length checked against the bytes it is read from: variable-length
// numbers, a leaf's cell (its row id, payload size, the part of the payload on the page and the
// first page of the rest), an interior page's cell (a child and its greatest row id), and a
// record's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrum/opening/Pages.h"

namespace kestrum_opening {

// Reads the variable-length number at p (before end) into v; the bytes it takes, 0 when it does
// not end before end.
size_t ReadVarint(const unsigned char* p, const unsigned char* end, uint64_t& v);

// A cell of a table's leaf page.
struct LeafCell {
    int64_t rowid = 0;
    uint64_t payloadSize = 0;
    unsigned localAt = 0, localSize = 0;  // the part of the payload on the page
    PageNumber overflow = 0;              // the first page of the rest, 0 when it all fits
};

// Reads the cell at `at` of a table's leaf page (usable bytes); false when it does not fit in it.
bool ReadLeafCell(const unsigned char* page, unsigned usable, unsigned at, LeafCell& cell);

// Reads the cell at `at` of a table's interior page: its child and the greatest row id the
// child holds. False when it does not fit in the page.
bool ReadInteriorCell(const unsigned char* page, unsigned usable, unsigned at, PageNumber& child, int64_t& key);

// A field of a record, its bytes (texts and blobs) in the payload it was read from.
struct Field {
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    int64_t integer = 0;
    double real = 0;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
};

// The kind of field a serial type stands for; false for the types the format keeps (10, 11).
bool KindOfSerialType(uint64_t type, Field::Kind& kind);

// Reads the serial types of a record's header from the first `available` bytes of its payload;
// false when the header does not fit in them or names a type the format keeps.
bool ReadSerialTypes(const unsigned char* payload, size_t available, std::vector<uint64_t>& types);

// Reads a whole record; false when its header or fields do not fit in its size bytes.
bool ReadRecord(const unsigned char* payload, size_t size, std::vector<Field>& fields);

}  // namespace kestrum_opening
