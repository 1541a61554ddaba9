#ifndef PEL2D_ZIPUTILS_H
#define PEL2D_ZIPUTILS_H

#include <string>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Header of a CCZ file: the signature "CCZ!", then big-endian fields, then one zlib stream.
struct CCZHeader {
    unsigned char sig[4];             // 'C', 'C', 'Z', '!'
    unsigned short compression_type;  // only CCZ_COMPRESSION_ZLIB is read
    unsigned short version;           // up to 2
    unsigned int reserved;
    unsigned int len;  // uncompressed length in bytes
};

enum {
    CCZ_COMPRESSION_ZLIB = 0,
    CCZ_COMPRESSION_BZIP2 = 1,
    CCZ_COMPRESSION_GZIP = 2,
    CCZ_COMPRESSION_NONE = 3,
};

/// Whole-block and whole-file decompression with zlib. No function logs; failures are told by
/// the results. Every output is refused once it would exceed getMaxInflatedSize() bytes.
class CC_DLL ZipUtils {
public:
    /// Inflates a zlib or gzip block (the header kind is recognised). The output is a new array
    /// (delete[]); returns its length, or 0 with a null output on any failure. The first buffer
    /// is 256 KB and doubles as needed.
    static int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);

    /// The same with a caller-chosen first buffer size (pass the output size when it is known).
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);

    /// The same returning the zlib status (Z_OK on success). The output array is left in *out
    /// also on failure, for the caller to delete[] (null only when not even the first buffer
    /// could be had). Input that ends before its stream does gives Z_BUF_ERROR.
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int* outLength, unsigned int outLengthHint);

    /// Inflates a whole gzip file (the path is used as it is) into a new malloc block (free);
    /// returns the number of bytes, or -1 (null output) on failure or a truncated file.
    static int ccInflateGZipFile(const char* filename, unsigned char** out);

    /// Inflates a CCZ file (the name is resolved by CCFileUtils) into a new malloc block (free);
    /// returns the header's uncompressed length, or -1 (null output) on a bad header (one that
    /// declares no content included), corrupt data or a stream that does not give exactly the
    /// declared length.
    static int ccInflateCCZFile(const char* filename, unsigned char** out);

    /// Largest output any function here produces (default 256 MB, at most INT_MAX).
    static unsigned int getMaxInflatedSize();
    static void setMaxInflatedSize(unsigned int size);

    /// Reads the current entry of an open minizip archive (an unzFile) whose information gave
    /// uncompressedSize, into a new array (delete[]). Null when the entry cannot be opened, is
    /// larger than getMaxInflatedSize(), reads short or fails its checksum.
    static unsigned char* readCurrentZipEntry(void* zipFile, unsigned long uncompressedSize, unsigned long* pSize);
};

struct ZipFilePrivate;

/// A zip archive whose entries are indexed by name once, then read on request.
class CC_DLL ZipFile {
public:
    /// Opens the archive and indexes the entries whose names begin with filter (all when empty).
    ZipFile(const std::string& zipFile, const std::string& filter = std::string());
    virtual ~ZipFile();

    /// Rebuilds the index with a new filter; false when the archive is not open.
    bool setFilter(const std::string& filter);
    bool fileExists(const std::string& fileName) const;
    /// The entry's bytes in a new array (delete[]), or null. pSize may be null.
    unsigned char* getFileData(const std::string& fileName, unsigned long* pSize);

private:
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    ZipFilePrivate* m_data;
};

NS_CC_END

#endif  // PEL2D_ZIPUTILS_H
