// The system-font label.
#include "label_nodes/CCLabelTTF.h"

#include "cocoa/CCString.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTexture2D.h"
#include "textures/ccContentScale.h"

// Holds a text with its font, size, box and alignments, and turns them into a texture that the
// sprite base class draws. Each create overload ends in the six-argument initWithString, which
// stores the layout first and the text last. From then on a setter compares the new value with the
// stored one, stores it if it differs and calls updateTexture, which renders from the fields
// alone. The layout setters skip rendering while the text is empty, because the next non-empty
// text picks up their values.
NS_CC_BEGIN

namespace {

// The callable receives the new label and reports success. A label that fails is deleted directly,
// as it has not been autoreleased yet; a successful one goes to the caller autoreleased, so it
// must be retained to be kept.
template <typename Init>
CCLabelTTF* createLabel(Init init) {
    CCLabelTTF* label = new CCLabelTTF();
    if (!init(label)) {
        delete label;
        return NULL;
    }
    label->autorelease();
    return label;
}

const char* orEmpty(const char* text) { return text != NULL ? text : ""; }

}  // namespace

CCLabelTTF::CCLabelTTF()
    : m_tDimensions(0, 0),
      m_hAlignment(kCCTextAlignmentCenter),
      m_vAlignment(kCCVerticalTextAlignmentTop),
      m_pFontName(NULL),
      m_fFontSize(0.0f) {}

CCLabelTTF::~CCLabelTTF() { delete m_pFontName; }

CCLabelTTF* CCLabelTTF::create() {
    return createLabel([](CCLabelTTF* l) { return l->init(); });
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    // Capturing by reference is enough, since createLabel runs the callable before it returns.
    return createLabel([&](CCLabelTTF* l) {
        return l->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12.0f); }

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    if (!CCSprite::init()) {
        return false;
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // A second initialisation frees the name left by the first; on a new label the pointer is null
    // and the delete does nothing.
    delete m_pFontName;
    m_pFontName = new std::string(orEmpty(fontName));
    m_fFontSize = fontSize;
    // Must stay last: setString renders at once from the fields stored above. An empty text on a
    // new label equals the stored one, so nothing is rendered.
    setString(string);
    return true;
}

void CCLabelTTF::setString(const char* label) {
    const char* text = orEmpty(label);
    if (m_string.compare(text) != 0) {
        m_string = text;
        updateTexture();
    }
}

const char* CCLabelTTF::getString(void) { return m_string.c_str(); }

const char* CCLabelTTF::description() {
    return CCString::createWithFormat("<CCLabelTTF | FontName = %s, FontSize = %.1f>", getFontName(),
                                      static_cast<double>(m_fFontSize))
        ->getCString();
}

CCTextAlignment CCLabelTTF::getHorizontalAlignment() { return m_hAlignment; }

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment != m_hAlignment) {
        m_hAlignment = alignment;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

CCVerticalTextAlignment CCLabelTTF::getVerticalAlignment() { return m_vAlignment; }

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment) {
    if (verticalAlignment != m_vAlignment) {
        m_vAlignment = verticalAlignment;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

CCSize CCLabelTTF::getDimensions() { return m_tDimensions; }

// Either side differing is enough to render again; the comparison is exact, without tolerance.
void CCLabelTTF::setDimensions(const CCSize& dim) {
    if (dim.width != m_tDimensions.width || dim.height != m_tDimensions.height) {
        m_tDimensions = dim;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

float CCLabelTTF::getFontSize() { return m_fFontSize; }

void CCLabelTTF::setFontSize(float fontSize) {
    if (m_fFontSize != fontSize) {
        m_fFontSize = fontSize;
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

const char* CCLabelTTF::getFontName() { return m_pFontName != NULL ? m_pFontName->c_str() : ""; }

void CCLabelTTF::setFontName(const char* fontName) {
    const char* name = orEmpty(fontName);
    // Comparing before the delete also covers a caller that passes back the pointer from
    // getFontName: the names are equal, so the string being read is not freed.
    if (m_pFontName == NULL || m_pFontName->compare(name) != 0) {
        delete m_pFontName;
        m_pFontName = new std::string(name);
        if (!m_string.empty()) {
            updateTexture();
        }
    }
}

bool CCLabelTTF::updateTexture() {
    CCTexture2D* texture = new CCTexture2D();
    // The label's settings are in points and the picture is rendered in pixels. At a factor of 2,
    // a size of 12 is rendered at 24 and a box of 100 x 50 at 200 x 100, while a box of 0 x 0
    // stays 0 x 0.
    float scale = ccContentScaleFactor();
    // size and box in pixels; a text that cannot be rendered leaves the texture empty
    texture->initWithString(m_string.c_str(), getFontName(), m_fFontSize * scale,
                            CCSize(m_tDimensions.width * scale, m_tDimensions.height * scale), m_hAlignment,
                            m_vAlignment);
    setTexture(texture);
    // Gives up the reference from new. The sprite's own reference keeps the texture alive for the
    // size read below and until the next render replaces it.
    texture->release();

    // The texture's size changes with the text, so the rectangle is set anew from the origin;
    // otherwise the sprite would go on cutting out the area of the former text.
    CCRect rect(0, 0, 0, 0);
    rect.size = texture->getContentSize();
    setTextureRect(rect);
    return true;
}

NS_CC_END
