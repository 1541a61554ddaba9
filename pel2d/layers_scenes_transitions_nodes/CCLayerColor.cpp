// Colour and gradient layers.
#include <cmath>
#include <cstring>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCLayer.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"

// Draws a rectangle from four corner vertices and four corner colours. Size changes rewrite the
// vertices, colour and opacity setters rewrite the colours, and draw only reads both. The colour
// setters end in the virtual updateColor, so the gradient reuses the whole layer and replaces just
// that step: the flat version copies one colour to the corners, while the gradient mixes a start
// and an end colour for each corner and leaves GL to interpolate between them. An initWithColor
// must run before the first draw, because it sets the shader program.
NS_CC_BEGIN

// CCLayerColor ---------------------------------------------------------------------------------

CCLayerColor::CCLayerColor() {
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    memset(m_pSquareVertices, 0, sizeof(m_pSquareVertices));
    memset(m_pSquareColors, 0, sizeof(m_pSquareColors));
}

CCLayerColor::~CCLayerColor() {}

CCLayerColor* CCLayerColor::create() {
    CCLayerColor* pRet = new CCLayerColor();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height) {
    CCLayerColor* pLayer = new CCLayerColor();
    if (pLayer->initWithColor(color, width, height)) {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    CCLayerColor* pLayer = new CCLayerColor();
    if (pLayer->initWithColor(color)) {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

bool CCLayerColor::init() {
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), s.width, s.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat w, GLfloat h) {
    if (CCLayer::init()) {
        // Source alpha is needed because updateColor stores colours that are not multiplied by
        // their alpha: red at opacity 128 is kept as (1, 0, 0, 0.502), and blending scales the red
        // to 0.502.
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

        m_tDisplayedColor.r = m_tRealColor.r = color.r;
        m_tDisplayedColor.g = m_tRealColor.g = color.g;
        m_tDisplayedColor.b = m_tRealColor.b = color.b;
        m_nDisplayedOpacity = m_nRealOpacity = color.a;

        // setContentSize writes only the coordinates that depend on the size, so the remaining
        // ones, such as both of the bottom left corner, must be zero.
        for (size_t i = 0; i < sizeof(m_pSquareVertices) / sizeof(m_pSquareVertices[0]); i++) {
            m_pSquareVertices[i].x = 0.0f;
            m_pSquareVertices[i].y = 0.0f;
        }

        // The call is virtual and runs the gradient's version in a gradient, so the displayed
        // colour and the gradient's own fields must be set before this point.
        updateColor();
        setContentSize(CCSizeMake(w, h));

        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    }
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    initWithColor(color, s.width, s.height);
    return true;
}

void CCLayerColor::setContentSize(const CCSize& size) {
    // For a size of 480 by 320 the corners become (0, 0), (480, 0), (0, 320) and (480, 320).
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;

    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h) { setContentSize(CCSizeMake(w, h)); }

// Passes the current height back in and goes through setContentSize, so that the vertices and the
// node's size change together.
void CCLayerColor::changeWidth(GLfloat w) { setContentSize(CCSizeMake(w, m_obContentSize.height)); }

void CCLayerColor::changeHeight(GLfloat h) { setContentSize(CCSizeMake(m_obContentSize.width, h)); }

void CCLayerColor::updateColor() {
    const ccColor4F colour = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                              m_nDisplayedOpacity / 255.0f};
    for (unsigned int i = 0; i < 4; i++) {
        ccColor4F& corner = m_pSquareColors[i];
        // Compared before it is stored, so setting the same colour again on a flat layer reports
        // no change from here. Exact comparison works because equal bytes divide to equal floats.
        if (corner.r != colour.r || corner.g != colour.g || corner.b != colour.b || corner.a != colour.a) {
            CCDisplayChanges::setNeedsDisplay();
        }
        corner = colour;
    }
}

void CCLayerColor::draw() {
    // without a program (no GL context when it was made, or a failed link) nothing is drawn
    if (m_pShaderProgram == NULL || m_pShaderProgram->getProgram() == 0) {
        return;
    }

    ccGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);

    // With no array buffer bound, GL reads both arrays straight from this object's memory; stride
    // 0 means the elements are tightly packed.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);

    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // The strip forms the triangles 0-1-2 and 1-2-3, which is why the top left corner comes before
    // the top right one in the arrays.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    CC_INCREMENT_GL_DRAWS(1);
}

void CCLayerColor::setColor(const ccColor3B& color) {
    CCLayerRGBA::setColor(color);
    // Must follow the base call, since it copies the displayed colour and not the argument.
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

// CCLayerGradient ------------------------------------------------------------------------------

CCLayerGradient::CCLayerGradient()
    : m_endColor(ccBLACK),
      m_cStartOpacity(0),
      m_cEndOpacity(0),
      m_AlongVector(CCPointZero),
      m_bCompressedInterpolation(false) {}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end) {
    CCLayerGradient* pLayer = new CCLayerGradient();
    if (pLayer->initWithColor(start, end)) {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    CCLayerGradient* pLayer = new CCLayerGradient();
    if (pLayer->initWithColor(start, end, v)) {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create() {
    CCLayerGradient* pRet = new CCLayerGradient();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCLayerGradient::init() { return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255)); }

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end) {
    // The default vector points down: the top corners get the start colour and the bottom corners
    // the end colour.
    return initWithColor(start, end, ccp(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;

    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;

    m_bCompressedInterpolation = true;

    // Comes last because the base init calls updateColor, which reads the fields set above. The
    // layer's own opacity starts at 255, as the start opacity is kept apart and multiplied in
    // later; passing start.a here would apply it twice.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor() {
    CCLayerColor::updateColor();

    float h = ccpLength(m_AlongVector);
    // A zero vector has no direction and would divide by zero below. The corners keep the flat
    // layer colour that the base call has just given them.
    if (h == 0) {
        return;
    }

    float c = sqrtf(2.0f);
    CCPoint u = ccp(m_AlongVector.x / h, m_AlongVector.y / h);

    // Scales u so that |u.x| + |u.y| equals c, which makes the extreme weights exactly 0 and 1.
    // For the vector (0, -1) the top corners get 1 and the bottom ones 0; without this step they
    // would get about 0.854 and 0.146.
    if (m_bCompressedInterpolation) {
        float h2 = 1 / (fabsf(u.x) + fabsf(u.y));
        u = ccpMult(u, h2 * c);
    }

    // The layer's opacity scales both ends: a start opacity of 128 under a displayed opacity of
    // 128 gives an alpha of about 0.25.
    float opacityf = m_nDisplayedOpacity / 255.0f;

    ccColor4F S = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                   m_cStartOpacity * opacityf / 255.0f};
    ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                   m_cEndOpacity * opacityf / 255.0f};

    // bottom left, bottom right, top left, top right
    const float weights[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    for (int i = 0; i < 4; ++i) {
        // The weight is the start colour's share. Compressed with the vector (1, 1), the bottom
        // left corner gets 1, the two beside it 0.5 and the top right 0.
        float t = weights[i];
        m_pSquareColors[i].r = E.r + (S.r - E.r) * t;
        m_pSquareColors[i].g = E.g + (S.g - E.g) * t;
        m_pSquareColors[i].b = E.b + (S.b - E.b) * t;
        m_pSquareColors[i].a = E.a + (S.a - E.a) * t;
    }
}

const ccColor3B& CCLayerGradient::getStartColor() { return m_tRealColor; }

void CCLayerGradient::setStartColor(const ccColor3B& color) { setColor(color); }

void CCLayerGradient::setEndColor(const ccColor3B& color) {
    m_endColor = color;
    updateColor();
}

const ccColor3B& CCLayerGradient::getEndColor() { return m_endColor; }

void CCLayerGradient::setStartOpacity(GLubyte o) {
    m_cStartOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getStartOpacity() { return m_cStartOpacity; }

void CCLayerGradient::setEndOpacity(GLubyte o) {
    m_cEndOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getEndOpacity() { return m_cEndOpacity; }

void CCLayerGradient::setVector(const CCPoint& var) {
    // Only the direction matters, because updateColor normalises the vector: (0, -2) gives the
    // same gradient as (0, -1).
    m_AlongVector = var;
    updateColor();
}

const CCPoint& CCLayerGradient::getVector() { return m_AlongVector; }

bool CCLayerGradient::isCompressedInterpolation() { return m_bCompressedInterpolation; }

void CCLayerGradient::setCompressedInterpolation(bool compress) {
    m_bCompressedInterpolation = compress;
    updateColor();
}

NS_CC_END
