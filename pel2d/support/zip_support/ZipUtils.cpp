/*
 * Turns compressed blocks, gzip files, CCZ files and zip entries into plain bytes in newly
 * allocated memory, using zlib and minizip. One size cap bounds each path: a declared length is
 * compared with it before allocating, while a stream of unknown length may grow to one byte beyond
 * it and is then refused. Gzip and CCZ results come from malloc, the others from new[], so callers
 * must release each in the matching way. The archive class indexes entry positions first, then
 * jumps to a requested entry and lets the shared entry reader unpack it.
 */
#include "ZipUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <unzip.h>
#include <zlib.h>

#include "CCFileUtils.h"

NS_CC_BEGIN

namespace {

const unsigned int kDefaultFirstBufferSize = 256 * 1024;
const unsigned int kGzipChunk = 512 * 1024;
const unsigned int kCCZHeaderSize = 16;

unsigned int s_maxInflatedSize = 256u * 1024u * 1024u;

unsigned int readBigEndian16(const unsigned char* p) { return (static_cast<unsigned int>(p[0]) << 8) | p[1]; }

// Bytes 00 01 00 00 give 65536 whatever the host's byte order or alignment. Each cast comes before
// its shift because a promoted int would overflow when a first byte of 0x80 or more moves up by
// 24.
unsigned int readBigEndian32(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

}  // namespace

unsigned int ZipUtils::getMaxInflatedSize() { return s_maxInflatedSize; }

void ZipUtils::setMaxInflatedSize(unsigned int size) {
    // Lengths are returned as int: keep one spare so that "cap + 1" still fits.
    s_maxInflatedSize = size < static_cast<unsigned int>(INT_MAX) ? size : INT_MAX - 1u;
}

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int* outLength, unsigned int outLengthHint) {
    const unsigned int cap = s_maxInflatedSize;
    // One byte more than the cap is allowed so that an output of exactly the cap is told apart
    // from a larger one.
    const unsigned int limit = cap + 1;

    *outLength = 0;
    // A zero hint becomes 1, since doubling a zero-sized buffer would never give inflate any room.
    unsigned int bufferSize = outLengthHint > 0 ? outLengthHint : 1;
    if (bufferSize > limit) bufferSize = limit;

    *out = new (std::nothrow) unsigned char[bufferSize];
    if (*out == nullptr) return Z_MEM_ERROR;

    z_stream d_stream;
    memset(&d_stream, 0, sizeof(d_stream));
    // The whole input is handed over at once and never refilled, so running out of it means the
    // data is truncated.
    d_stream.next_in = in;
    d_stream.avail_in = inLength;
    d_stream.next_out = *out;
    d_stream.avail_out = bufferSize;

    // 15 + 32: a 32 KB window, zlib or gzip header recognised automatically.
    int err = inflateInit2(&d_stream, 15 + 32);
    if (err != Z_OK) return err;

    for (;;) {
        err = inflate(&d_stream, Z_NO_FLUSH);
        // Decoding stops at the end of the first stream; bytes after it, a second gzip member
        // included, are not looked at.
        if (err == Z_STREAM_END) break;

        switch (err) {
        // No dictionary is supplied here, so a stream that asks for one cannot continue and counts
        // as bad data.
        case Z_NEED_DICT:
            err = Z_DATA_ERROR;
            // fall through
        case Z_DATA_ERROR:
        case Z_MEM_ERROR:
        case Z_STREAM_ERROR:
            inflateEnd(&d_stream);
            return err;
        default:
            break;
        }

        if (d_stream.avail_out > 0) {
            if (err == Z_BUF_ERROR) {
                // Output space is left but nothing moves: the input ended before its stream.
                inflateEnd(&d_stream);
                return Z_BUF_ERROR;
            }
            // Progress was made and room is left, so inflate is called again. If the input is used
            // up, that call cannot advance and returns Z_BUF_ERROR, which ends the loop above.
            continue;
        }

        // The buffer is full: double it, up to the limit.
        if (bufferSize >= limit) {
            // cap + 1 bytes are already written, so the output is over the cap whatever follows.
            inflateEnd(&d_stream);
            return Z_MEM_ERROR;
        }
        unsigned long long grown = static_cast<unsigned long long>(bufferSize) * 2;
        // With the default cap, 256 KB doubles step by step to 268435456 bytes; the next step adds
        // a single byte, to 268435457, instead of doubling again.
        const unsigned int newSize = grown > limit ? limit : static_cast<unsigned int>(grown);
        unsigned char* tmp = new (std::nothrow) unsigned char[newSize];
        if (tmp == nullptr) {
            inflateEnd(&d_stream);
            return Z_MEM_ERROR;
        }
        memcpy(tmp, *out, bufferSize);
        delete[] * out;
        *out = tmp;
        // inflate keeps its own window of past output, so redirecting these two fields is enough
        // to carry on in the new array. bufferSize must still hold the old size here and changes
        // last.
        d_stream.next_out = tmp + bufferSize;
        d_stream.avail_out = newSize - bufferSize;
        bufferSize = newSize;
    }

    *outLength = bufferSize - d_stream.avail_out;
    err = inflateEnd(&d_stream);
    // An output of exactly cap + 1 bytes can end its stream before the full-buffer test is
    // reached, so it is caught here.
    if (err == Z_OK && *outLength > cap) err = Z_MEM_ERROR;
    return err;
}

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint) {
    unsigned int outLength = 0;
    int err = ccInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // Partial output of a failed stream is discarded. A valid stream without content also returns
    // 0 but keeps a non-null array, so only the pointer tells the two apart.
    if (err != Z_OK || *out == nullptr) {
        delete[] * out;
        *out = nullptr;
        outLength = 0;
    }
    return static_cast<int>(outLength);
}

int ZipUtils::ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateMemoryWithHint(in, inLength, out, kDefaultFirstBufferSize);
}

int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out) {
    *out = nullptr;
    if (path == nullptr) return -1;

    // zlib also opens a file that has no gzip header, and gzread then delivers its bytes
    // unchanged.
    gzFile inFile = gzopen(path, "rb");
    if (inFile == nullptr) return -1;

    const size_t limit = static_cast<size_t>(s_maxInflatedSize) + 1;
    size_t chunk = kGzipChunk;
    size_t total = chunk < limit ? chunk : limit;
    size_t offset = 0;

    unsigned char* block = static_cast<unsigned char*>(malloc(total));
    if (block == nullptr) {
        gzclose(inFile);
        return -1;
    }

    bool failed = false;
    for (;;) {
        const size_t want = total - offset;
        const int len = gzread(inFile, block + offset, static_cast<unsigned int>(want));
        if (len < 0) {
            failed = true;
            break;
        }
        offset += static_cast<size_t>(len);
        // A short count means the data ended or broke off; gzerror tells which after the loop.
        if (static_cast<size_t>(len) < want) break;

        if (offset > s_maxInflatedSize) {
            failed = true;
            break;
        }
        chunk *= 2;
        // The block grows from 512 KB to 1.5 MB, then 3.5 MB, as chunk doubles, and stops at the
        // limit.
        size_t newTotal = offset + chunk;
        if (newTotal > limit) newTotal = limit;
        // On failure realloc leaves the old block allocated, so its result is kept apart and block
        // can still be freed below.
        unsigned char* grown = static_cast<unsigned char*>(realloc(block, newTotal));
        if (grown == nullptr) {
            failed = true;
            break;
        }
        block = grown;
        total = newTotal;
    }

    if (!failed) {
        // A file cut short reads as far as it goes and only then reports the error.
        int errnum = Z_OK;
        // The status must be read before gzclose, which releases the handle.
        gzerror(inFile, &errnum);
        failed = errnum != Z_OK && errnum != Z_STREAM_END;
    }
    gzclose(inFile);

    if (failed) {
        free(block);
        return -1;
    }
    *out = block;
    return static_cast<int>(offset);
}

int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out) {
    *out = nullptr;
    if (path == nullptr) return -1;

    unsigned long fileLen = 0;
    unsigned char* compressed = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLen);
    if (compressed == nullptr) return -1;
    if (fileLen < kCCZHeaderSize) {
        delete[] compressed;
        return -1;
    }

    const unsigned char* header = compressed;
    // Type is at bytes 4-5, version at 6-7 and length at 12-15; the reserved bytes 8-11 are
    // skipped.
    const unsigned int compressionType = readBigEndian16(header + 4);
    const unsigned int version = readBigEndian16(header + 6);
    const unsigned int len = readBigEndian32(header + 12);

    // A file without content is damage, not an empty image: zlib would check no stream against
    // an empty output.
    if (header[0] != 'C' || header[1] != 'C' || header[2] != 'Z' || header[3] != '!' || version > 2 ||
        compressionType != CCZ_COMPRESSION_ZLIB || len == 0 || len > s_maxInflatedSize ||
        len > static_cast<unsigned int>(INT_MAX)) {
        delete[] compressed;
        return -1;
    }

    unsigned char* block = static_cast<unsigned char*>(malloc(len));
    if (block == nullptr) {
        delete[] compressed;
        return -1;
    }

    // destlen goes in as the room available and comes out as the bytes written. If the header says
    // 1000, a 990-byte stream ends with Z_OK but destlen 990 and is refused below.
    uLongf destlen = len;
    const int ret =
        uncompress(block, &destlen, compressed + kCCZHeaderSize, static_cast<uLong>(fileLen - kCCZHeaderSize));
    delete[] compressed;

    // The stream must give exactly the length the header announces.
    if (ret != Z_OK || destlen != len) {
        free(block);
        return -1;
    }
    *out = block;
    return static_cast<int>(len);
}

// The archive must already be positioned on the wanted entry. Once opened, the entry is closed on
// each way out, leaving the archive ready for the next one.
unsigned char* ZipUtils::readCurrentZipEntry(void* zipFile, unsigned long uncompressedSize, unsigned long* pSize) {
    unzFile file = static_cast<unzFile>(zipFile);
    if (pSize != nullptr) *pSize = 0;
    if (uncompressedSize > s_maxInflatedSize) return nullptr;
    if (unzOpenCurrentFile(file) != UNZ_OK) return nullptr;

    const size_t size = static_cast<size_t>(uncompressedSize);
    // An empty entry still gets one byte, so success gives a non-null pointer with size 0.
    unsigned char* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (buffer == nullptr) {
        unzCloseCurrentFile(file);
        return nullptr;
    }

    size_t total = 0;
    while (total < size) {
        const int n = unzReadCurrentFile(file, buffer + total, static_cast<unsigned>(size - total));
        // Zero means the entry ended early and a negative value an error; both leave total short,
        // which is refused after closing.
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    // Closing after the whole entry was read also checks its CRC.
    const int closeResult = unzCloseCurrentFile(file);
    if (total != size || closeResult != UNZ_OK) {
        delete[] buffer;
        return nullptr;
    }
    if (pSize != nullptr) *pSize = static_cast<unsigned long>(size);
    return buffer;
}

// ---------------------------------------------------------------------------------------------

struct ZipEntryInfo {
    unz_file_pos pos;
    uLong uncompressed_size;
};

struct ZipFilePrivate {
    // Null when the archive could not be opened; the index then stays empty and lookups find
    // nothing.
    unzFile zipFile = nullptr;
    std::map<std::string, ZipEntryInfo> fileList;
};

ZipFile::ZipFile(const std::string& zipFile, const std::string& filter) : m_data(new ZipFilePrivate) {
    m_data->zipFile = unzOpen(zipFile.c_str());
    if (m_data->zipFile != nullptr) setFilter(filter);
}

ZipFile::~ZipFile() {
    if (m_data->zipFile != nullptr) unzClose(m_data->zipFile);
    delete m_data;
}

// Walks the archive's directory from the first entry, which moves its current position;
// getFileData sets its own position before reading, so it does not depend on where this stops.
bool ZipFile::setFilter(const std::string& filter) {
    if (m_data->zipFile == nullptr) return false;

    m_data->fileList.clear();
    char szCurrentFileName[257];
    unz_file_info fileInfo;
    int err = unzGoToFirstFile(m_data->zipFile);
    while (err == UNZ_OK) {
        unz_file_pos posInfo;
        if (unzGetFilePos(m_data->zipFile, &posInfo) == UNZ_OK &&
            unzGetCurrentFileInfo(m_data->zipFile, &fileInfo, szCurrentFileName, sizeof(szCurrentFileName) - 1, nullptr,
                                  0, nullptr, 0) == UNZ_OK) {
            // A name of 256 bytes or more fills the space offered without a terminator, so it is
            // ended here and indexed under its first 256 bytes.
            szCurrentFileName[sizeof(szCurrentFileName) - 1] = '\0';
            const std::string currentFileName = szCurrentFileName;
            // Only the start of the name counts: "img/" accepts "img/a.png" but not
            // "data/img/a.png".
            if (filter.empty() || currentFileName.compare(0, filter.length(), filter) == 0) {
                ZipEntryInfo entry;
                entry.pos = posInfo;
                entry.uncompressed_size = fileInfo.uncompressed_size;
                // If a name occurs twice in the archive, the later entry replaces the earlier one.
                m_data->fileList[currentFileName] = entry;
            }
        }
        err = unzGoToNextFile(m_data->zipFile);
    }
    return true;
}

bool ZipFile::fileExists(const std::string& fileName) const {
    return m_data->fileList.find(fileName) != m_data->fileList.end();
}

// Looks only in the index, so an entry left out by the filter gives null even though the archive
// holds it. Calls share one archive position and must not overlap.
unsigned char* ZipFile::getFileData(const std::string& fileName, unsigned long* pSize) {
    if (pSize != nullptr) *pSize = 0;
    if (m_data->zipFile == nullptr || fileName.empty()) return nullptr;

    auto it = m_data->fileList.find(fileName);
    if (it == m_data->fileList.end()) return nullptr;

    ZipEntryInfo& entry = it->second;
    if (unzGoToFilePos(m_data->zipFile, &entry.pos) != UNZ_OK) return nullptr;
    return ZipUtils::readCurrentZipEntry(m_data->zipFile, entry.uncompressed_size, pSize);
}

NS_CC_END
