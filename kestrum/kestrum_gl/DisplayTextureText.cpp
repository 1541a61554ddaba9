// Text drawing into a render target: straight wrapped lines through FTGL's simple layout, or
// character by character along a cubic Bezier path, every glyph going through the library's
// drawing primitives with one render context.
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/kestrum_gl/RenderFont.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// The path sampled at t = 0, 0.001, 0.002, ... (t kept as a float), then its end point.
std::vector<qvpoint> SamplePath(const qvpoint* p) {
    std::vector<qvpoint> samples;
    samples.reserve(1003);
    auto lerp = [](const qvpoint& a, const qvpoint& b, float t) {
        return QVPointMake(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    float t = 0.0f;
    while (t < 1.0f) {
        const qvpoint a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
        const qvpoint d = lerp(a, b, t), e = lerp(b, c, t);
        samples.push_back(lerp(d, e, t));
        t = float(double(t) + 0.001);
    }
    samples.push_back(p[3]);
    return samples;
}

// The upper x of the bounding box of one character drawn from pen 0.
float UpperX(FTFont* font, wchar_t c) {
    const wchar_t s[2] = {c, 0};
    return font->BBox(s).Upper().Xf();
}

// Toward zero, with values no int can hold (and NaN) brought into range.
int32_t TruncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return int32_t(v);
}

// The programs that draw text take the target's projection for the length of one drawing.
class TextProgramsScope {
public:
    explicit TextProgramsScope(const float* projection) {
        InitMyProgram();
        CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
        const GLOABL_OBJECT_ID ids[3] = {OBJECT_UCOLOR_PROGRAM, OBJECT_TEXTSTYLE0_PROGRAM, OBJECT_TEXTSTYLE11_PROGRAM};
        for (int i = 0; i < 3; ++i) {
            m_programs[i] = static_cast<CGLProgram*>(info->GetObject(ids[i]));
            if (m_programs[i]) {
                m_programs[i]->SetOwnMatrix(projection);
                m_programs[i]->SetOwnMatrixFlag(1);
            }
        }
    }
    ~TextProgramsScope() {
        for (CGLProgram* p : m_programs)
            if (p) p->SetOwnMatrixFlag(0);
    }
    TextProgramsScope(const TextProgramsScope&) = delete;
    TextProgramsScope& operator=(const TextProgramsScope&) = delete;

private:
    CGLProgram* m_programs[3] = {nullptr, nullptr, nullptr};
};

// Begin on construction, End on destruction.
class RenderPass {
public:
    explicit RenderPass(CDisplayTexture* target) : m_pTarget(target) { m_pTarget->Begin(); }
    ~RenderPass() { m_pTarget->End(); }
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

private:
    CDisplayTexture* m_pTarget;
};

}  // namespace

float GetPointAngle(int i, const std::vector<qvpoint>& samples) {
    if (samples.empty()) return 0.0f;
    const int last = int(samples.size()) - 1;
    const int a = std::max(i - 1, 0), b = std::min(i + 1, last);
    return std::atan2(samples[size_t(b)].y - samples[size_t(a)].y, samples[size_t(b)].x - samples[size_t(a)].x);
}

int GetPathPoints(qvpoint* path4, std::wstring text, std::vector<CHARACTER_INFO>& out, TEXT_ALIGMENT align,
                  float spacing, FTFont* font) {
    if (!path4 || !font || text.empty()) return 0;
    const std::vector<qvpoint> S = SamplePath(path4);
    const int N = int(S.size()) - 1;  // index of the last sample

    // L[i]: the length of the path up to sample i + 1; P the whole length.
    std::vector<float> L(size_t(N), 0.0f);
    float sum = 0.0f;
    for (int i = 0; i < N; ++i) {
        sum += std::hypot(S[size_t(i) + 1].x - S[size_t(i)].x, S[size_t(i) + 1].y - S[size_t(i)].y);
        L[size_t(i)] = sum;
    }
    const float P = N > 0 ? L[size_t(N) - 1] : 0.0f;
    // The length at index k; past the last entry the whole length.
    auto lengthAt = [&](int k) { return k >= 0 && k < N ? L[size_t(k)] : (k < 0 ? 0.0f : P); };

    // C[i]: where character i ends along the path; start(i) where it begins.
    const int n = int(text.size());
    const float halfT = 0.5f * UpperX(font, L'T');
    const float gap = 0.5f * (spacing * halfT);
    std::vector<float> C(size_t(n), 0.0f);
    float advance = 0.0f;
    for (int i = 0; i < n; ++i) {
        advance += (text[size_t(i)] == L' ' ? halfT : UpperX(font, text[size_t(i)])) + gap;
        C[size_t(i)] = advance;
    }
    const float T = C[size_t(n) - 1];
    auto start = [&](int i) { return i >= 1 ? C[size_t(i) - 1] : 0.0f; };
    // The first index k' >= k with L[k'] > value, or -1.
    auto firstAbove = [&](int k, float value) {
        for (int j = std::max(k, 0); j < N; ++j)
            if (L[size_t(j)] > value) return j;
        return -1;
    };
    auto place = [&](int i, int k) {
        CHARACTER_INFO info;
        info.position = S[size_t(k)];
        info.angle = GetPointAngle(k, S);
        info.character = std::wstring(1, text[size_t(i)]);
        out.push_back(info);
    };

    int g = 0, O = 0;
    switch (align) {
    case TEXT_ALIGN_CENTER: {
        int j = 0;
        for (int i = 0; i < n; ++i)
            if (C[size_t(i)] > T / 2) {
                j = i;
                break;
            }
        // A path of length 0 has no sample beyond its middle: start from the first sample.
        int m = std::max(firstAbove(0, P / 2) - 1, 0);
        O = m;
        if (j != 0) {
            int cur = j;
            while (m > 0 && cur > 0) {
                const float d = T / 2 - start(cur - 1);
                int found = -1;
                for (int s = m; s >= 1; --s)
                    if (P / 2 - L[size_t(s)] > d) {
                        found = s;
                        break;
                    }
                if (found < 0) break;
                g = cur - 1;
                O = found;
                m = found;
                cur = cur - 1;
            }
        }
        break;
    }
    case TEXT_ALIGN_RIGHT: {
        int s = N;
        for (int a = n - 1; a >= 0; --a) {
            int found = -1;
            for (int q = s; q >= 1; --q)
                if (P - lengthAt(q - 1) > T - start(a)) {
                    found = q;
                    break;
                }
            if (found < 0) break;
            g = a;
            O = found;
            s = found;
        }
        break;
    }
    case TEXT_ALIGN_JUSTIFIED:
        return 0;  // along a path nothing is justified: no character is placed
    case TEXT_ALIGN_LEFT:
    default: {  // values outside the alignments lay out as left
        int k = 0;
        for (int i = 0; i < n; ++i) {
            place(i, k);
            if (k >= N) break;
            k = firstAbove(k, C[size_t(i)]);
            if (k < 0) break;
        }
        return 0;
    }
    }

    // Centre and right: characters g, g + 1, ... from sample O on.
    int k = O;
    const float base = lengthAt(O) - start(g);
    for (int i = g; i < n; ++i) {
        place(i, k);
        if (k >= N) break;
        k = firstAbove(k, C[size_t(i)] + base);
        if (k < 0) break;
    }
    return 0;
}

int CDisplayTexture::UpdateTextToFBO(std::string text, DRAWING_TEXT_FORMAT* f, ZP_RECT view, CRenderFont* font,
                                     ZP_RECT& bound, bool, bool showBezier) {
    if (text.empty() || !f) return -1;
    // A view without area maps nothing anywhere.
    if (view.width <= 0 || view.height <= 0) return -1;

    RenderPass pass(this);
    TextProgramsScope programs(m_projection);
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(f->EWidth);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

    // Canvas (y down, the view rectangle) to target pixels (y up).
    const float W = float(m_nFBOWidth), H = float(m_nFBOHeight);
    const QVAffineTransform V =
        QVAffineTransformMake(W / float(view.width), 0.0f, 0.0f, -H / float(view.height),
                              -(float(view.x) * W) / float(view.width), H + (float(view.y) * H) / float(view.height));

    TEXT_RENDER_CONTEXT ctx;
    ctx.transform = QVAffineTransformMakeIdentity();
    ctx.color = f->FontColor;
    ctx.bounds = QVRectMake(0.0f, 0.0f, 0.0f, 0.0f);
    ctx.textStyle = f->TextStyleIndex;

    qvpoint path[4] = {QVPointMake(f->BPx0, f->BPy0), QVPointMake(f->BPx1, f->BPy1), QVPointMake(f->BPx2, f->BPy2),
                       QVPointMake(f->BPx3, f->BPy3)};
    if (showBezier) {
        mccDrawColor4F(1.0f, 0.5f, 0.0f, 1.0f);
        mccDrawCubicBezier(QVPointApplyAffineTransform(path[0], V), QVPointApplyAffineTransform(path[1], V),
                           QVPointApplyAffineTransform(path[2], V), QVPointApplyAffineTransform(path[3], V), 100);
    }

    const std::wstring wide = UTF8toWchar(text.c_str());
    const QVAffineTransform flip = QVAffineTransformScale(QVAffineTransformMakeIdentity(), 1.0f, -1.0f);

    if (font && font->IsLoaded()) {
        font->SetRenderContext(&ctx);
        if (f->TxtMode == 1) {
            FTSimpleLayout layout;
            layout.SetLineLength(float(f->LineW));
            layout.SetLineSpacing(f->LineS);
            layout.SetFont(font->GetTextureFont());
            const int align = f->Align >= TEXT_ALIGN_LEFT && f->Align <= TEXT_ALIGN_JUSTIFIED ? f->Align : 0;
            layout.SetAlignment(FTGL::TextAlignment(align));
            ctx.transform = QVAffineTransformConcat(
                QVAffineTransformConcat(flip, QVAffineTransformMake(1, 0, 0, 1, f->BPx0, f->BPy0)), V);
            // The text as decoded and checked above: FTGL's own UTF-8 reader trusts every lead
            // byte and would read past the end of a truncated sequence.
            layout.Render(wide.c_str(), -1, FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
        } else {
            std::vector<CHARACTER_INFO> chars;
            GetPathPoints(path, wide, chars, TEXT_ALIGMENT(f->Align), f->Spacing, font->GetTextureFont());
            font->SetOutset(f->EScale);
            for (const CHARACTER_INFO& c : chars) {
                const QVAffineTransform rotate = QVAffineTransformRotate(QVAffineTransformMakeIdentity(), c.angle);
                const QVAffineTransform move = QVAffineTransformMake(1, 0, 0, 1, c.position.x, c.position.y);
                ctx.transform =
                    QVAffineTransformConcat(QVAffineTransformConcat(QVAffineTransformConcat(flip, rotate), move), V);
                const wchar_t* s = c.character.c_str();
                if (f->bEdge && f->bEFilled) {
                    ctx.color = f->EdgeColor;
                    font->GetPolygonFont()->Render(s, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
                }
                ctx.color = f->FontColor;
                font->GetTextureFont()->Render(s, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
                if (f->bEdge && !f->bEFilled) {
                    ctx.color = f->EdgeColor;
                    font->GetOutlineFont()->Render(s, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
                }
            }
        }
        font->SetRenderContext(nullptr);
    }

    const QV_RECT covered = QVRectApplyAffineTransform(ctx.bounds, QVAffineTransformInvert(V));
    bound.x = TruncateToInt(covered.x);
    bound.y = TruncateToInt(covered.y);
    bound.width = TruncateToInt(covered.width);
    bound.height = TruncateToInt(covered.height);
    return 0;
}
