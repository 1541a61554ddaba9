#include "zarvolib/tiledsurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kestrum/store/CellBufferCache.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;

// Positions a dab or a colour sample may have; beyond this they cannot come from a canvas.
constexpr float kMaxPosition = 1e9f;
// Largest disc a dab or a colour sample covers. Real brushes stay far below it (radius 800,
// with a generous jitter margin for samples); a broken setting must not make one dab walk
// millions of tiles.
constexpr float kMaxSampleRadius = 4096.0f;

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int floor_div64(int v) { return v >= 0 ? v / TILE_SIZE : -((-v + TILE_SIZE - 1) / TILE_SIZE); }

inline bool position_ok(float x, float y) { return std::fabs(x) <= kMaxPosition && std::fabs(y) <= kMaxPosition; }

// The dab colour as the blend uses it: integer red, green, blue and the pixel unit for alpha,
// repeated as 16-bit lanes for the vector blends (each uses as many as its registers hold).
struct BlendColour {
    int32_t c[4];
    alignas(64) int16_t pairs[32];
    BlendColour(int32_t r, int32_t g, int32_t b, int32_t unit) : c{r, g, b, unit} {
        for (int i = 0; i < 4; i++) pairs[i] = static_cast<int16_t>(c[i]);
        for (int n = 4; n < 32; n *= 2) std::memcpy(pairs + n, pairs, n * sizeof(pairs[0]));
    }
};

// Everything about one dab that does not depend on the tile.
struct DabParams {
    float sn, cs, aspect, r2;
    float opaque, hardness, soft, unit, erase;
    bool hard;
    int32_t hard_a1, hard_a2;
    BlendColour colour;
};

// The blend of one pixel group: every channel v becomes (v * keep + add * colour) / 256, at
// most 255. With the colour's alpha entry equal to the unit (256) this is the alpha rule
// A * keep / 256 + add as well, since add * 256 / 256 leaves no remainder.
//
// The vector forms work in 16-bit lanes: v * keep is at most 65280 and exact; add * colour is
// at most 65536, and the one product that does not fit (256 * 256) becomes 65535, as does a
// sum beyond 16 bits. Both only happen where the true result is 255 or more, which the blend
// clamps to 255 anyway, so the 16-bit result is exact after the clamp.

// Four pixels a step, SSE2 (every x86-64 processor).
struct NarrowKernel {
    static constexpr int W = 4;
    typedef float vf __attribute__((vector_size(16)));
    typedef int32_t vi __attribute__((vector_size(16)));

    static inline bool AllZero(vi m) {
#if defined(__SSE2__)
        return _mm_movemask_epi8(reinterpret_cast<__m128i>(m)) == 0;
#else
        return !(m[0] | m[1] | m[2] | m[3]);
#endif
    }
    static inline bool AllOnes(vi m) {
#if defined(__SSE2__)
        return _mm_movemask_epi8(reinterpret_cast<__m128i>(m)) == 0xffff;
#else
        return (m[0] & m[1] & m[2] & m[3]) == -1;
#endif
    }
    static inline void Blend(unsigned char* p, vi keep, vi add, const BlendColour& colour) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i pairs = _mm_load_si128(reinterpret_cast<const __m128i*>(colour.pairs));
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i k16 = _mm_packs_epi32(reinterpret_cast<__m128i>(keep), reinterpret_cast<__m128i>(keep));
        const __m128i a16 = _mm_packs_epi32(reinterpret_cast<__m128i>(add), reinterpret_cast<__m128i>(add));
        const __m128i kd = _mm_unpacklo_epi16(k16, k16);  // k0 k0 k1 k1 k2 k2 k3 k3
        const __m128i ad = _mm_unpacklo_epi16(a16, a16);
        const __m128i k01 = _mm_unpacklo_epi32(kd, kd);  // k0 x4, k1 x4
        const __m128i k23 = _mm_unpackhi_epi32(kd, kd);
        const __m128i a01 = _mm_unpacklo_epi32(ad, ad);
        const __m128i a23 = _mm_unpackhi_epi32(ad, ad);
        const __m128i lo = _mm_unpacklo_epi8(pixels, zero);  // pixels 0 and 1, 16-bit channels
        const __m128i hi = _mm_unpackhi_epi8(pixels, zero);  // pixels 2 and 3
        const __m128i c01 = _mm_sub_epi16(_mm_mullo_epi16(a01, pairs), _mm_mulhi_epu16(a01, pairs));
        const __m128i c23 = _mm_sub_epi16(_mm_mullo_epi16(a23, pairs), _mm_mulhi_epu16(a23, pairs));
        const __m128i r01 = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(lo, k01), c01), 8);
        const __m128i r23 = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(hi, k23), c23), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(r01, r23));
#else
        for (int i = 0; i < 4; i++) {
            const uint32_t k = static_cast<uint32_t>(keep[i]);
            const uint32_t a = static_cast<uint32_t>(add[i]);
            for (int ch = 0; ch < 4; ch++) {
                const uint32_t v = (p[i * 4 + ch] * k + a * static_cast<uint32_t>(colour.c[ch])) / 256u;
                p[i * 4 + ch] = static_cast<unsigned char>(v > 255u ? 255u : v);
            }
        }
#endif
    }
};

#if defined(__x86_64__)
#define PELORIN_WIDE_DABS 1
#define WIDE_TARGET __attribute__((target("avx2")))
// Eight pixels a step, AVX2. The same operations as the narrow kernel in wider registers
// (every lane-crossing step stays inside 128-bit halves), so the results are identical.
struct WideKernel {
    static constexpr int W = 8;
    typedef float vf __attribute__((vector_size(32)));
    typedef int32_t vi __attribute__((vector_size(32)));

    WIDE_TARGET static inline bool AllZero(vi m) { return _mm256_movemask_epi8(reinterpret_cast<__m256i>(m)) == 0; }
    WIDE_TARGET static inline bool AllOnes(vi m) { return _mm256_movemask_epi8(reinterpret_cast<__m256i>(m)) == -1; }
    WIDE_TARGET static inline void Blend(unsigned char* p, vi keep, vi add, const BlendColour& colour) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i pairs = _mm256_load_si256(reinterpret_cast<const __m256i*>(colour.pairs));
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // Per 128-bit half: pixels 0-3 and 4-7, keep and add of the same pixels.
        const __m256i k16 = _mm256_packs_epi32(reinterpret_cast<__m256i>(keep), reinterpret_cast<__m256i>(keep));
        const __m256i a16 = _mm256_packs_epi32(reinterpret_cast<__m256i>(add), reinterpret_cast<__m256i>(add));
        const __m256i kd = _mm256_unpacklo_epi16(k16, k16);
        const __m256i ad = _mm256_unpacklo_epi16(a16, a16);
        const __m256i k01 = _mm256_unpacklo_epi32(kd, kd);
        const __m256i k23 = _mm256_unpackhi_epi32(kd, kd);
        const __m256i a01 = _mm256_unpacklo_epi32(ad, ad);
        const __m256i a23 = _mm256_unpackhi_epi32(ad, ad);
        const __m256i lo = _mm256_unpacklo_epi8(pixels, zero);
        const __m256i hi = _mm256_unpackhi_epi8(pixels, zero);
        const __m256i c01 = _mm256_sub_epi16(_mm256_mullo_epi16(a01, pairs), _mm256_mulhi_epu16(a01, pairs));
        const __m256i c23 = _mm256_sub_epi16(_mm256_mullo_epi16(a23, pairs), _mm256_mulhi_epu16(a23, pairs));
        const __m256i r01 = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(lo, k01), c01), 8);
        const __m256i r23 = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(hi, k23), c23), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(r01, r23));
    }
};

// Byte selectors that spread the low 16 bits of each pixel's 32-bit weight over its four
// channels: pixels 0 and 1 of every 128-bit lane, and pixels 2 and 3.
#define PELORIN_SPREAD01 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5
#define PELORIN_SPREAD23 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13
alignas(64) const
    unsigned char kSpread01[64] = {PELORIN_SPREAD01, PELORIN_SPREAD01, PELORIN_SPREAD01, PELORIN_SPREAD01};
alignas(64) const
    unsigned char kSpread23[64] = {PELORIN_SPREAD23, PELORIN_SPREAD23, PELORIN_SPREAD23, PELORIN_SPREAD23};

#define PELORIN_DABS16 1
#define DABS16_TARGET __attribute__((target("avx512f,avx512bw")))
// Sixteen pixels a step, AVX-512: the eight-pixel kernel in registers twice as wide, again
// without crossing 128-bit lanes, so the results are identical.
struct Kernel16 {
    static constexpr int W = 16;
    typedef float vf __attribute__((vector_size(64)));
    typedef int32_t vi __attribute__((vector_size(64)));

    DABS16_TARGET static inline void Blend(unsigned char* p, vi keep, vi add, const BlendColour& colour) {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i spread01 = _mm512_load_si512(kSpread01);
        const __m512i spread23 = _mm512_load_si512(kSpread23);
        const __m512i pairs = _mm512_load_si512(colour.pairs);
        const __m512i pixels = _mm512_loadu_si512(p);
        const __m512i k01 = _mm512_shuffle_epi8(reinterpret_cast<__m512i>(keep), spread01);
        const __m512i k23 = _mm512_shuffle_epi8(reinterpret_cast<__m512i>(keep), spread23);
        const __m512i a01 = _mm512_shuffle_epi8(reinterpret_cast<__m512i>(add), spread01);
        const __m512i a23 = _mm512_shuffle_epi8(reinterpret_cast<__m512i>(add), spread23);
        const __m512i lo = _mm512_unpacklo_epi8(pixels, zero);
        const __m512i hi = _mm512_unpackhi_epi8(pixels, zero);
        const __m512i c01 = _mm512_sub_epi16(_mm512_mullo_epi16(a01, pairs), _mm512_mulhi_epu16(a01, pairs));
        const __m512i c23 = _mm512_sub_epi16(_mm512_mullo_epi16(a23, pairs), _mm512_mulhi_epu16(a23, pairs));
        const __m512i r01 = _mm512_srli_epi16(_mm512_adds_epu16(_mm512_mullo_epi16(lo, k01), c01), 8);
        const __m512i r23 = _mm512_srli_epi16(_mm512_adds_epu16(_mm512_mullo_epi16(hi, k23), c23), 8);
        _mm512_storeu_si512(p, _mm512_packus_epi16(r01, r23));
    }
};
#endif

// The dab's constants spread over the lanes of a kernel's vectors, made once for a tile and
// shared by both ways of painting it.
template <class K>
struct DabLanes {
    typedef typename K::vf vf;
    typedef typename K::vi vi;
    vf lane;  // 0, 1, ..., W - 1
    vf sn, cs, aspect, r2, one, two, opaque, hardness, soft, unit, erase;
    vi unit_i, hard_a1, hard_a2;

    __attribute__((always_inline)) explicit DabLanes(const DabParams& d)
        : sn(vf{} + d.sn),
          cs(vf{} + d.cs),
          aspect(vf{} + d.aspect),
          r2(vf{} + d.r2),
          one(vf{} + 1.0f),
          two(vf{} + 2.0f),
          opaque(vf{} + d.opaque),
          hardness(vf{} + d.hardness),
          soft(vf{} + d.soft),
          unit(vf{} + d.unit),
          erase(vf{} + d.erase),
          unit_i(vi{} + static_cast<int32_t>(d.unit)),
          hard_a1(vi{} + d.hard_a1),
          hard_a2(vi{} + d.hard_a2) {
        for (int i = 0; i < K::W; i++) lane[i] = static_cast<float>(i);
    }
};

// Paints the dab into one tile: rows py0..py1, columns px0..px1 (tile pixels), dab centre
// (xc, yc) in tile pixels. Works on whole groups of W pixels; pixels beyond the exact range lie
// outside the dab (their distance exceeds the radius), so they blend with weight 0 and come
// out unchanged.
template <class K>
__attribute__((always_inline)) inline void PaintTile(unsigned char* tile, const DabParams& d, float xc, float yc,
                                                     int px0, int px1, int py0, int py1) {
    typedef typename K::vf vf;
    typedef typename K::vi vi;
    constexpr int W = K::W;
    const DabLanes<K> v(d);

    const int ax0 = px0 & ~(W - 1);
    const int ax1 = (px1 | (W - 1)) + 1;
    // Per column of the tile: the column's offset from the centre turned by the angle. Every
    // row reuses them; the products are the same as computed pixel by pixel.
    alignas(32) float col_c[TILE_SIZE];
    alignas(32) float col_s[TILE_SIZE];
    const vf vxc = vf{} + xc;
    for (int px = ax0; px < ax1; px += W) {
        const vf dx = ((vf{} + static_cast<float>(px) + v.lane) + 0.5f) - vxc;
        const vf dxc = dx * v.cs;
        const vf dxs = dx * v.sn;
        memcpy(col_c + px, &dxc, sizeof(dxc));
        memcpy(col_s + px, &dxs, sizeof(dxs));
    }

    for (int py = py0; py <= py1; py++) {
        const float dy = static_cast<float>(py) + 0.5f - yc;
        const vf vdy = vf{} + dy;
        const vf dyc = vdy * v.cs;
        const vf dys = vdy * v.sn;
        unsigned char* row = tile + py * TILE_SIZE * 4;
        for (int px = ax0; px < ax1; px += W) {
            vf dxc, dxs;
            memcpy(&dxc, col_c + px, sizeof(dxc));
            memcpy(&dxs, col_s + px, sizeof(dxs));
            const vf yy = (dyc - dxs) * v.aspect;
            const vf xx = dxc + dys;
            const vf rr = (yy * yy + xx * xx) / v.r2;
            const vi inside = rr <= v.one;
            if (K::AllZero(inside)) continue;
            vi a1, a2;
            if (d.hard) {
                a1 = v.hard_a1 & inside;
                a2 = v.hard_a2 & inside;
            } else {
                // Both sides of the hardness knee are the same curve at rr = hardness.
                const vf rc = rr > v.two ? v.two : rr;
                const vi below = rc < v.hardness;
                vf opa;
                if (K::AllOnes(below)) {
                    opa = v.opaque * (v.one + rc - rc / v.hardness);
                } else if (K::AllZero(below)) {
                    opa = v.opaque * (v.one - rc) * v.hardness / v.soft;
                } else {
                    const vf inner = v.opaque * (v.one + rc - rc / v.hardness);
                    const vf outer = v.opaque * (v.one - rc) * v.hardness / v.soft;
                    opa = below ? inner : outer;
                }
                a1 = __builtin_convertvector(v.unit * opa, vi) & inside;
                a2 = __builtin_convertvector(__builtin_convertvector(a1, vf) * v.erase, vi);
            }
            K::Blend(row + px * 4, v.unit_i - a1, a2, d.colour);
        }
    }
}

void PaintTileNarrow(unsigned char* tile, const DabParams& d, float xc, float yc, int px0, int px1, int py0, int py1) {
    PaintTile<NarrowKernel>(tile, d, xc, yc, px0, px1, py0, py1);
}

#if defined(PELORIN_WIDE_DABS)
WIDE_TARGET void PaintTileWide(unsigned char* tile, const DabParams& d, float xc, float yc, int px0, int px1, int py0,
                               int py1) {
    PaintTile<WideKernel>(tile, d, xc, yc, px0, px1, py0, py1);
}
#endif

// PaintTile in two passes, for the sixteen-pixel kernel: first the weights of every group, then
// the blends. A weight is a long chain of dependent steps (two divisions); kept apart from the
// blends and free of branches on the pixels' values, the chains of many groups overlap in the
// processor instead of waiting for each other.
//
// Rows that no rounding can bring inside are skipped: the ellipse lies within the circle of
// the radius (the aspect stretches one axis by at least 1), so a row farther than radius + 1
// from the centre has rr above 1 + 2 / radius, far beyond the few units in the last place of
// the float arithmetic. An alpha target of 1 leaves a1 as it is, so that step is left out for
// the dabs that have it.
template <class K>
__attribute__((always_inline)) inline void PaintTileTwoPass(unsigned char* tile, const DabParams& d, float xc, float yc,
                                                            int px0, int px1, int py0, int py1) {
    typedef typename K::vf vf;
    typedef typename K::vi vi;
    constexpr int W = K::W;
    const DabLanes<K> v(d);
    const bool erasing = d.erase != 1.0f;
    const float reach = std::sqrt(d.r2) + 1.0f;
    const float reach2 = reach * reach;

    const int ax0 = px0 & ~(W - 1);
    const int ax1 = (px1 | (W - 1)) + 1;
    // Per column of the tile: the column's offset from the centre turned by the angle. Every
    // row reuses them; the products are the same as computed pixel by pixel.
    alignas(64) float col_c[TILE_SIZE];
    alignas(64) float col_s[TILE_SIZE];
    const vf vxc = vf{} + xc;
    for (int px = ax0; px < ax1; px += W) {
        const vf dx = ((vf{} + static_cast<float>(px) + v.lane) + 0.5f) - vxc;
        const vf dxc = dx * v.cs;
        const vf dxs = dx * v.sn;
        memcpy(col_c + px, &dxc, sizeof(dxc));
        memcpy(col_s + px, &dxs, sizeof(dxs));
    }

    // The rows that can have pixels inside, with their terms of the turned offsets (the same
    // products as computed pixel by pixel). Within a row every group of the tile's range is
    // done: a fixed count per row keeps the loops' ends predictable, which costs less than the
    // groups a narrower range would leave out.
    int rows[TILE_SIZE];
    float row_c[TILE_SIZE], row_s[TILE_SIZE];
    int nrows = 0;
    for (int py = py0; py <= py1; py++) {
        const float dy = static_cast<float>(py) + 0.5f - yc;
        if (dy * dy > reach2) continue;
        rows[nrows++] = py;
        row_c[py] = dy * d.cs;
        row_s[py] = dy * d.sn;
    }

    alignas(64) int32_t weight[TILE_SIZE * TILE_SIZE];  // a1 of every pixel of the rows done
    for (int r = 0; r < nrows; r++) {
        const int py = rows[r];
        const vf dyc = vf{} + row_c[py];
        const vf dys = vf{} + row_s[py];
        for (int px = ax0; px < ax1; px += W) {
            vf dxc, dxs;
            memcpy(&dxc, col_c + px, sizeof(dxc));
            memcpy(&dxs, col_s + px, sizeof(dxs));
            const vf yy = (dyc - dxs) * v.aspect;
            const vf xx = dxc + dys;
            const vf rr = (yy * yy + xx * xx) / v.r2;
            const vi inside = rr <= v.one;
            vi a1;
            if (d.hard) {
                a1 = v.hard_a1 & inside;
            } else {
                // Inside the hardness knee opa = opaque * (1 + rc - rc / hardness), beyond it
                // opa = opaque * (1 - rc) * hardness / (1 - hardness). Each v.lane divides the
                // numerator of its side by that side's divisor, in one division: the quotient
                // is the one the formula of its side gives.
                const vf rc = rr > v.two ? v.two : rr;
                const vi below = rc < v.hardness;
                const vf outer_n = v.opaque * (v.one - rc) * v.hardness;
                const vf q = (below ? rc : outer_n) / (below ? v.hardness : v.soft);
                const vf opa = below ? v.opaque * (v.one + rc - q) : q;
                a1 = __builtin_convertvector(v.unit * opa, vi) & inside;
            }
            memcpy(weight + py * TILE_SIZE + px, &a1, sizeof(a1));
        }
    }

    for (int r = 0; r < nrows; r++) {
        const int py = rows[r];
        unsigned char* row = tile + py * TILE_SIZE * 4;
        for (int px = ax0; px < ax1; px += W) {
            vi a1;
            memcpy(&a1, weight + py * TILE_SIZE + px, sizeof(a1));
            vi a2;
            if (d.hard)
                a2 = a1 == v.hard_a1 ? v.hard_a2 : vi{};
            else
                a2 = erasing ? __builtin_convertvector(__builtin_convertvector(a1, vf) * v.erase, vi) : a1;
            K::Blend(row + px * 4, v.unit_i - a1, a2, d.colour);
        }
    }
}

#if defined(PELORIN_DABS16)
DABS16_TARGET void PaintTile16(unsigned char* tile, const DabParams& d, float xc, float yc, int px0, int px1, int py0,
                               int py1) {
    PaintTileTwoPass<Kernel16>(tile, d, xc, yc, px0, px1, py0, py1);
}
#endif

typedef void (*PaintTileFn)(unsigned char*, const DabParams&, float, float, int, int, int, int);

// The widest kernel the processor has (checked once; the compiler's cpu test includes the
// operating system's support for the wide registers).
int WidestKernel() {
    static const int widest = [] {
        __builtin_cpu_init();  // may run before the runtime's own initialisation
#if defined(PELORIN_DABS16)
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 16;
#endif
#if defined(PELORIN_WIDE_DABS)
        if (__builtin_cpu_supports("avx2")) return 8;
#endif
        return 4;
    }();
    return widest;
}

PaintTileFn KernelOfWidth(int width) {
#if defined(PELORIN_DABS16)
    if (width == 16) return PaintTile16;
#endif
#if defined(PELORIN_WIDE_DABS)
    if (width == 8) return PaintTileWide;
#endif
    return PaintTileNarrow;
}

int g_kernelWidth = WidestKernel();

// Dabs of a smaller radius are painted by the eight-pixel kernel when the sixteen-pixel one is
// chosen.
constexpr float kTwoPassRadius = 8.0f;

}  // namespace

TiledSurface::TiledSurface() = default;
TiledSurface::~TiledSurface() = default;

unsigned char* TiledSurface::get_tile_memory(int tx, int ty, bool readonly) {
    if (m_bProvisional) return provisional_tile(tx, ty);
    TileMemo& memo = m_Memo[MemoSlot(tx, ty)];
    const bool known = memo.generation == m_nMemoGeneration && memo.tx == tx && memo.ty == ty;
    if (known && (readonly || memo.written)) return memo.mem;

    unsigned char* mem = ZPD_GetTileMemory(m_pTileSource, tx, ty, readonly ? 1 : 0);
    if (!readonly) {
        auto entered = m_AllDirty[tx].emplace(ty, mem);
        if (entered.second)
            m_nAllDirty++;
        else
            entered.first->second = mem;
        m_StrokeDirty[tx][ty] = mem;
    }
    if (atomic > 0 && mem) memo = TileMemo{tx, ty, mem, m_nMemoGeneration, !readonly};
    return mem;
}

unsigned char* TiledSurface::provisional_tile(int tx, int ty) {
    auto found = m_Provisional.find({tx, ty});
    if (found != m_Provisional.end()) return found->second.data();
    std::vector<unsigned char>& copy = m_Provisional[{tx, ty}];
    copy.assign(static_cast<size_t>(TILE_SIZE) * TILE_SIZE * 4, 0);
    if (const unsigned char* real = ZPD_GetTileMemory(m_pTileSource, tx, ty, 1))
        std::memcpy(copy.data(), real, copy.size());
    return copy.data();
}

void TiledSurface::BeginProvisional() {
    m_Provisional.clear();
    m_bProvisional = true;
}

void TiledSurface::EndProvisional() { m_bProvisional = false; }

unsigned char* TiledSurface::GetProvisionalInfo(int index, int* tx, int* ty) {
    if (index < 0 || index >= GetProvisionalCount()) return nullptr;
    auto it = m_Provisional.begin();
    std::advance(it, index);
    if (tx) *tx = it->first.first;
    if (ty) *ty = it->first.second;
    return it->second.data();
}

void TiledSurface::ForgetTiles() {
    if (++m_nMemoGeneration != 0) return;
    // After the counter went round, no entry may look valid by chance.
    for (TileMemo& m : m_Memo) m.generation = 0;
    m_nMemoGeneration = 1;
}

void TiledSurface::begin_atomic() {
    atomic++;
    ForgetTiles();
}

bool TiledSurface::fits_point(int tx1, int tx2, int ty1, int ty2) const {
    const int64_t reach = (int64_t(tx2) - tx1 + 1) * (int64_t(ty2) - ty1 + 1);
    if (m_nAllDirty + reach <= kMaxTilesPerPoint) return true;
    if (reach > kMaxTilesPerPoint) return false;
    int64_t fresh = 0;
    for (int tx = tx1; tx <= tx2; tx++) {
        auto column = m_AllDirty.find(tx);
        for (int ty = ty1; ty <= ty2; ty++) fresh += column == m_AllDirty.end() || column->second.count(ty) == 0;
    }
    return m_nAllDirty + fresh <= kMaxTilesPerPoint;
}

void TiledSurface::end_atomic() {
    // An end without a begin changes nothing.
    if (atomic > 0) atomic--;
    ForgetTiles();
}

int TiledSurface::CountTiles(const DirtyMap& map) {
    int count = 0;
    for (const auto& column : map) count += static_cast<int>(column.second.size());
    return count;
}

unsigned char* TiledSurface::FindTile(const DirtyMap& map, int index, int* tx, int* ty) {
    if (index < 0) return nullptr;
    for (const auto& column : map) {
        int n = static_cast<int>(column.second.size());
        if (index >= n) {
            index -= n;
            continue;
        }
        auto it = column.second.begin();
        std::advance(it, index);
        if (tx) *tx = column.first;
        if (ty) *ty = it->first;
        return it->second;
    }
    return nullptr;
}

int TiledSurface::GetDirtyCount() const { return CountTiles(m_AllDirty); }
int TiledSurface::GetStrokeDirtyCount() const { return CountTiles(m_StrokeDirty); }

unsigned char* TiledSurface::GetDirtyInfo(int index, int* tx, int* ty) const {
    return FindTile(m_AllDirty, index, tx, ty);
}

unsigned char* TiledSurface::GetStrokeDirtyInfo(int index, int* tx, int* ty) const {
    return FindTile(m_StrokeDirty, index, tx, ty);
}

void TiledSurface::ClearDirty() {
    m_AllDirty.clear();
    m_nAllDirty = 0;
    m_bFull = false;
    ForgetTiles();
}

void TiledSurface::ClearStrokeDirty() {
    m_StrokeDirty.clear();
    ForgetTiles();
}

int TiledSurface::UseKernelWidth(int width) {
    const int widest = WidestKernel();
    g_kernelWidth = width >= 16 ? 16 : width >= 8 ? 8 : 4;
    if (g_kernelWidth > widest) g_kernelWidth = widest;
    return g_kernelWidth;
}

bool TiledSurface::draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b, float opaque,
                            float hardness, float alpha_eraser, float aspect_ratio, float angle) {
    // Outside an atomic section a dab is painted all the same; only the memo of fetched tiles,
    // which lives for one section, is not used then.
    alpha_eraser = clampf(alpha_eraser, 0.0f, 1.0f);
    opaque = clampf(opaque, 0.0f, 1.0f);
    hardness = clampf(hardness, 0.0f, 1.0f);
    if (opaque == 0.0f || !(radius >= 0.1f) || hardness == 0.0f) return false;
    if (!position_ok(x, y) || !(radius <= kMaxSampleRadius)) return false;
    if (!(aspect_ratio == aspect_ratio) || !std::isfinite(angle)) return false;

    const int32_t cr = static_cast<int32_t>(clampf(color_r, 0.0f, 1.0f) * pixel_unit);
    const int32_t cg = static_cast<int32_t>(clampf(color_g, 0.0f, 1.0f) * pixel_unit);
    const int32_t cb = static_cast<int32_t>(clampf(color_b, 0.0f, 1.0f) * pixel_unit);

    const float r_fringe = radius + 1.0f;
    const float angle_rad = static_cast<float>(angle / 360.0f * 2.0f * kPiD);
    const float unit = static_cast<float>(pixel_unit);
    const bool hard = hardness == 1.0f;
    // A hard dab has one weight everywhere inside it.
    const int32_t hard_a1 = static_cast<int32_t>(unit * opaque);
    const int32_t hard_a2 = static_cast<int32_t>(static_cast<float>(hard_a1) * alpha_eraser);
    const DabParams params{sinf(angle_rad),
                           cosf(angle_rad),
                           std::max(1.0f, aspect_ratio),
                           radius * radius,
                           opaque,
                           hardness,
                           hard ? 1.0f : 1.0f - hardness,
                           unit,
                           alpha_eraser,
                           hard,
                           hard_a1,
                           hard_a2,
                           BlendColour(cr, cg, cb, pixel_unit)};
    // The sixteen-pixel kernel pays for its two passes only on dabs wider than a few groups.
    const PaintTileFn paint = KernelOfWidth(g_kernelWidth == 16 && radius < kTwoPassRadius ? 8 : g_kernelWidth);

    const int tx1 = floor_div64(static_cast<int>(floorf(x - r_fringe)));
    const int tx2 = floor_div64(static_cast<int>(floorf(x + r_fringe)));
    const int ty1 = floor_div64(static_cast<int>(floorf(y - r_fringe)));
    const int ty2 = floor_div64(static_cast<int>(floorf(y + r_fringe)));
    if (!fits_point(tx1, tx2, ty1, ty2)) {
        m_bFull = true;
        return false;
    }

    for (int ty = ty1; ty <= ty2; ty++) {
        for (int tx = tx1; tx <= tx2; tx++) {
            unsigned char* tile = get_tile_memory(tx, ty, false);
            if (!tile) continue;
            const float xc = x - static_cast<float>(TILE_SIZE * tx);
            const float yc = y - static_cast<float>(TILE_SIZE * ty);
            const int px0 = std::max(0, static_cast<int>(floorf(xc - r_fringe)));
            const int px1 = std::min(TILE_SIZE - 1, static_cast<int>(ceilf(xc + r_fringe)));
            const int py0 = std::max(0, static_cast<int>(floorf(yc - r_fringe)));
            const int py1 = std::min(TILE_SIZE - 1, static_cast<int>(ceilf(yc + r_fringe)));
            if (px0 > px1 || py0 > py1) continue;
            paint(tile, params, xc, yc, px0, px1, py0, py1);
        }
    }
    return true;
}

bool TiledSurface::get_color_unless_costly(float x, float y, float radius, float* color_r, float* color_g,
                                           float* color_b, float* color_a) {
    if (radius > kCheapSampleRadius) return false;
    get_color(x, y, radius, color_r, color_g, color_b, color_a);
    return true;
}

void TiledSurface::get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                             float* color_a) {
    *color_r = 0.0f;
    *color_g = 1.0f;
    *color_b = 0.0f;
    *color_a = 0.0f;
    if (!position_ok(x, y)) return;
    float r = radius >= 1.0f ? radius : 1.0f;  // also turns NaN into 1
    if (r > kMaxSampleRadius) r = kMaxSampleRadius;
    const float r_fringe = r + 1.0f;
    const float r2 = r * r;

    const int tx1 = floor_div64(static_cast<int>(floorf(x - r_fringe)));
    const int tx2 = floor_div64(static_cast<int>(floorf(x + r_fringe)));
    const int ty1 = floor_div64(static_cast<int>(floorf(y - r_fringe)));
    const int ty2 = floor_div64(static_cast<int>(floorf(y + r_fringe)));

    float sum_weight = 0.0f, sum_r = 0.0f, sum_g = 0.0f, sum_b = 0.0f, sum_a = 0.0f;
    for (int ty = ty1; ty <= ty2; ty++) {
        for (int tx = tx1; tx <= tx2; tx++) {
            const float xc = x - static_cast<float>(TILE_SIZE * tx);
            const float yc = y - static_cast<float>(TILE_SIZE * ty);
            const int px0 = std::max(0, static_cast<int>(floorf(xc - r_fringe)));
            const int px1 = std::min(TILE_SIZE - 1, static_cast<int>(ceilf(xc + r_fringe)));
            const int py0 = std::max(0, static_cast<int>(floorf(yc - r_fringe)));
            const int py1 = std::min(TILE_SIZE - 1, static_cast<int>(ceilf(yc + r_fringe)));
            if (px0 > px1 || py0 > py1) continue;
            const unsigned char* tile = get_tile_memory(tx, ty, true);
            if (!tile) continue;
            for (int py = py0; py <= py1; py++) {
                const float dy = static_cast<float>(py) + 0.5f - yc;
                const unsigned char* row = tile + py * TILE_SIZE * 4;
                for (int px = px0; px <= px1; px++) {
                    const float dx = static_cast<float>(px) + 0.5f - xc;
                    const float rr = (dy * dy + dx * dx) / r2;
                    if (rr > 1.0f) continue;
                    const float w = 1.0f - rr;
                    const unsigned char* p = row + px * 4;
                    sum_weight += w;
                    sum_r += p[0] * w / 256.0f;
                    sum_g += p[1] * w / 256.0f;
                    sum_b += p[2] * w / 256.0f;
                    sum_a += p[3] * w / 256.0f;
                }
            }
        }
    }
    if (!(sum_weight > 0.0f)) return;
    float a = sum_a / sum_weight;
    float red = 0.0f, green = 1.0f, blue = 0.0f;
    if (a > 0.0f) {
        red = sum_r / sum_weight / a;
        green = sum_g / sum_weight / a;
        blue = sum_b / sum_weight / a;
    }
    *color_r = clampf(red, 0.0f, 1.0f);
    *color_g = clampf(green, 0.0f, 1.0f);
    *color_b = clampf(blue, 0.0f, 1.0f);
    *color_a = clampf(a, 0.0f, 1.0f);
}
