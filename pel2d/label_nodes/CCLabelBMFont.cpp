// The bitmap-font label: layout of the glyph sprites, wrapping, alignment, colour and opacity.
#include "label_nodes/CCLabelBMFont.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CCDirector.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/ccContentScale.h"

NS_CC_BEGIN

namespace {

const unsigned short kLineBreak = '\n';
// Passed as the first code of the kerning lookup until a glyph has been placed.
const unsigned short kNoPreviousCharacter = 0xFFFF;

// Null becomes an empty, terminated string. The caller owns the array and must free it with
// delete[].
unsigned short* copyOf(const unsigned short* text) {
    int length = text != NULL ? cc_wcslen(text) : 0;
    unsigned short* copy = new unsigned short[length + 1];
    if (length > 0) {
        std::memcpy(copy, text, sizeof(unsigned short) * length);
    }
    copy[length] = 0;
    return copy;
}

// The page texture of a configuration, or null when it cannot be loaded.
CCTexture2D* pageTextureOf(CCBMFontConfiguration* configuration) {
    return CCTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName());
}

// Shared tail of the create functions. init is any callable that takes the label and returns bool;
// a label whose init fails is deleted, a good one is handed to the autorelease pool.
template <typename Init>
CCLabelBMFont* createLabel(Init init) {
    CCLabelBMFont* label = new CCLabelBMFont();
    if (!init(label)) {
        delete label;
        return NULL;
    }
    label->autorelease();
    return label;
}

// The character sprites of the label by tag (index in the text), for tags below count.
std::vector<CCSprite*> spritesByTag(CCArray* children, size_t count) {
    // Indices without a sprite stay null, and children with other tags are left out. One pass here
    // saves a search through the children for each character. The pointers are borrowed, so the
    // vector is valid only while the children stay in place.
    std::vector<CCSprite*> sprites(count, static_cast<CCSprite*>(NULL));
    CCObject* object = NULL;
    CCARRAY_FOREACH(children, object) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(object);
        if (sprite != NULL && sprite->getTag() >= 0 && static_cast<size_t>(sprite->getTag()) < count) {
            sprites[static_cast<size_t>(sprite->getTag())] = sprite;
        }
    }
    return sprites;
}

}  // namespace

// Labels already on screen keep their configurations, because each holds its own retain.
void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

// The null pointers let the destructor run on a label whose init failed early. A width of -1 means
// no wrapping, as updateLabel wraps only for widths above zero.
CCLabelBMFont::CCLabelBMFont()
    : m_sString(NULL),
      m_sInitialString(NULL),
      m_pAlignment(kCCTextAlignmentCenter),
      m_fWidth(-1.0f),
      m_pConfiguration(NULL),
      m_bLineBreakWithoutSpaces(false),
      m_tImageOffset(CCPointZero),
      m_pReusedChar(NULL),
      m_cDisplayedOpacity(255),
      m_cRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(true),
      m_bCascadeOpacityEnabled(true),
      m_bIsOpacityModifyRGB(false) {}

CCLabelBMFont::~CCLabelBMFont() {
    CC_SAFE_RELEASE(m_pReusedChar);
    delete[] m_sString;
    delete[] m_sInitialString;
    CC_SAFE_RELEASE(m_pConfiguration);
}

CCLabelBMFont* CCLabelBMFont::create() {
    return createLabel([](CCLabelBMFont* l) { return l->init(); });
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile) {
    return create(str, fntFile, -1.0f, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width) {
    return create(str, fntFile, width, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment) {
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     CCPoint imageOffset) {
    // Capturing by reference works because createLabel calls the lambda before it returns.
    return createLabel(
        [&](CCLabelBMFont* l) { return l->initWithString(str, fntFile, width, alignment, imageOffset); });
}

// Without a font there is no configuration, so createFontChars returns at once and nothing is
// drawn until setFntFile supplies one.
bool CCLabelBMFont::init() { return initWithString(NULL, NULL, -1.0f, kCCTextAlignmentLeft, CCPointZero); }

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width, CCTextAlignment alignment,
                                   CCPoint imageOffset) {
    // Both steps that can fail for a font, its description and its page image, come before any
    // member changes.
    CCTexture2D* texture = NULL;
    if (fntFile != NULL) {
        CCBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
        if (configuration == NULL) {
            CCLog("CCLabelBMFont: cannot load the font \"%s\"", fntFile);
            return false;
        }
        texture = pageTextureOf(configuration);
        if (texture == NULL) {
            CCLog("CCLabelBMFont: cannot load the page image of the font \"%s\"", fntFile);
            return false;
        }
        // Retain comes before release because a second init with the same file yields the same
        // object, and releasing it first could destroy it.
        configuration->retain();
        CC_SAFE_RELEASE(m_pConfiguration);
        m_pConfiguration = configuration;
        m_sFntFile = fntFile;
    } else {
        // The batch node needs some texture even when there is no font, so it gets an empty one.
        texture = new CCTexture2D();
        texture->autorelease();
    }

    if (theString == NULL) {
        theString = "";
    }
    // The capacity is the UTF-8 byte count, which is never below the number of UTF-16 units:
    // sequences of one to three bytes give one unit, four bytes give two. So there is room for one
    // quad per character.
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(theString)))) {
        return false;
    }

    // The width, alignment, image offset, colour and opacity must be in place before setString
    // below, since that call lays the text out and reads them.
    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;
    m_obContentSize = CCSizeZero;
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    m_tImageOffset = imageOffset;

    CC_SAFE_RELEASE(m_pReusedChar);
    m_pReusedChar = new CCSprite();
    m_pReusedChar->initWithTexture(texture, CCRect(0, 0, 0, 0), false);
    m_pReusedChar->setBatchNode(this);

    setString(theString, true);
    return true;
}

// text -----------------------------------------------------------------------------------------

void CCLabelBMFont::setString(const char* newString) { setString(newString, true); }

void CCLabelBMFont::setCString(const char* label) { setString(label); }

// Only a call with needUpdateLabel true changes the text that getString returns. With false the
// text is laid out as it stands, without wrapping or alignment.
void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    if (newString == NULL) {
        newString = "";
    }
    if (needUpdateLabel) {
        m_sInitialStringUTF8 = newString;
    }
    unsigned short* utf16 = cc_utf8_to_utf16(newString);
    setString(utf16, needUpdateLabel);
    delete[] utf16;
}

// Two buffers are kept: m_sInitialString is the text as set, m_sString the text as laid out,
// possibly with inserted line breaks. With true the source is stored and updateLabel calls back
// here with false; wrapLines may do so once more. A call with false never reaches updateLabel,
// which ends the recursion.
void CCLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel) {
    // The copy is made before either buffer is freed, so newString may point into one of them, as
    // it does when updateLabel passes m_sInitialString.
    unsigned short* copy = copyOf(newString);
    if (needUpdateLabel) {
        delete[] m_sInitialString;
        m_sInitialString = copy;
    } else {
        delete[] m_sString;
        m_sString = copy;
    }
    // Everything is hidden first and the layout shows again what it uses. When "hello" becomes
    // "hi", sprites 0 and 1 reappear while 2 to 4 stay hidden, ready for a longer text.
    hideAllCharacters();
    if (needUpdateLabel) {
        updateLabel();
    } else {
        createFontChars();
    }
}

const char* CCLabelBMFont::getString(void) { return m_sInitialStringUTF8.c_str(); }

void CCLabelBMFont::hideAllCharacters() {
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->setVisible(false); }
}

// layout ---------------------------------------------------------------------------------------

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    if (m_pConfiguration == NULL || m_pConfiguration->m_pKerningDictionary == NULL) {
        return 0;
    }
    // Uses the parser's key function and its cast to int, so pairs with a high first code, whose
    // keys are negative, are found too. The amount is in page pixels.
    int key = static_cast<int>(CCBMFontConfiguration::kerningKey(first, second));
    tCCKerningHashElement* element = NULL;
    HASH_FIND_INT(m_pConfiguration->m_pKerningDictionary, &key, element);
    return element != NULL ? element->amount : 0;
}

// Walks m_sString with a pen in page pixels, placing one sprite per known character, and divides
// by the content scale only when handing positions and sizes to the nodes. Sprites are reused by
// index. The caller must have hidden old sprites first, since this method only makes them visible.
void CCLabelBMFont::createFontChars() {
    int length = m_sString != NULL ? cc_wcslen(m_sString) : 0;
    if (length == 0 || m_pConfiguration == NULL) {
        return;
    }
    const float scale = ccContentScaleFactor();
    const int lineHeight = m_pConfiguration->m_nCommonHeight;
    std::set<unsigned int>* characterSet = m_pConfiguration->getCharacterSet();
    CCTexture2D* texture = getTexture();

    int lines = 1;
    // The last character is left out, so a trailing line break adds no line: "ab\n" counts as one.
    for (int k = 0; k < length - 1; ++k) {
        if (m_sString[k] == kLineBreak) {
            ++lines;
        }
    }
    const int totalHeight = lineHeight * lines;
    int nextX = 0;
    // y grows upwards, so the first line starts highest. With a line height of 20 and three lines,
    // the total height is 60 and nextY runs through 40, 20 and 0.
    int nextY = lineHeight * (lines - 1);
    unsigned short previous = kNoPreviousCharacter;
    int longestLine = 0;
    bool placedAny = false;
    ccBMFontDef lastPlaced;

    std::vector<CCSprite*> sprites = spritesByTag(m_pChildren, static_cast<size_t>(length));
    for (int k = 0; k < length; ++k) {
        unsigned short c = m_sString[k];
        if (c == kLineBreak) {
            nextX = 0;
            nextY -= lineHeight;
            continue;
        }
        // A character the font lacks neither moves the pen nor becomes the previous one, so the
        // next glyph is kerned against the last glyph placed.
        if (characterSet == NULL || characterSet->find(c) == characterSet->end()) {
            continue;
        }
        int kerning = kerningAmountForFirst(previous, c);

        unsigned int key = c;
        tCCFontDefHashElement* element = NULL;
        HASH_FIND_INT(m_pConfiguration->m_pFontDefDictionary, &key, element);
        if (element == NULL) {
            continue;
        }
        const ccBMFontDef& glyph = element->fontDef;

        CCRect rect = glyph.rect;
        // Page pixels are converted before the offset is added, so the offset is in scaled units:
        // with scale 2, x = 100 and an offset of 10, the origin is 60.
        rect.origin.x = rect.origin.x / scale + m_tImageOffset.x;
        rect.origin.y = rect.origin.y / scale + m_tImageOffset.y;
        rect.size.width /= scale;
        rect.size.height /= scale;

        CCSprite* sprite = sprites[static_cast<size_t>(k)];
        if (sprite != NULL) {
            sprite->setVisible(true);
        } else {
            sprite = new CCSprite();
            sprite->initWithTexture(texture, rect);
            // The tag is the character's index in the text. spritesByTag, and through it reuse,
            // wrapping and alignment, depends on this.
            addChild(sprite, k, k);
            // The parent is read before release, because that drops the creating reference and
            // destroys a sprite that was not added.
            bool added = sprite->getParent() == this;
            sprite->release();
            if (!added) {
                // the atlas cannot take it: the character stays unshown
                continue;
            }
            // Only new sprites need this. Existing ones, hidden or not, are kept current by the
            // update methods, which visit the children whatever their visibility.
            sprite->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            sprite->updateDisplayedColor(m_tDisplayedColor);
            sprite->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        sprite->setTextureRect(rect, false, rect.size);

        // Gives the sprite's centre. With the pen at 30, an x offset of 2, a width of 10 and
        // kerning of -1, x is 30 + 2 + 5 - 1 = 36.
        float x =
            static_cast<float>(nextX + glyph.xOffset) + glyph.rect.size.width * 0.5f + static_cast<float>(kerning);
        // rect was already divided by the scale, so its height is multiplied back to pixels. With
        // nextY 0, line height 20, y offset 4, picture height 12 and scale 1, the centre lies at
        // 16 - 6 = 10.
        float y = static_cast<float>(nextY + (lineHeight - glyph.yOffset)) - rect.size.height * 0.5f * scale;
        sprite->setPosition(CCPoint(x / scale, y / scale));

        // Kerning was added to x above without moving the pen, so it is added here as well to
        // shift the glyphs that follow.
        nextX += glyph.xAdvance + kerning;
        previous = c;
        longestLine = std::max(longestLine, nextX);
        lastPlaced = glyph;
        placedAny = true;
    }

    float width = 0.0f;
    if (placedAny) {
        // A last glyph whose picture is wider than its advance sticks out past the pen. With a
        // longest line of 50, a width of 12 and an advance of 10, the label is 52 wide.
        width = lastPlaced.rect.size.width > lastPlaced.xAdvance
                    ? static_cast<float>(longestLine) + lastPlaced.rect.size.width - lastPlaced.xAdvance
                    : static_cast<float>(longestLine);
    }
    setContentSize(CCSize(width / scale, static_cast<float>(totalHeight) / scale));
}

// Edges are measured with the label's horizontal scale applied, so they compare directly with
// m_fWidth. A glyph centred at 36, 10 wide, at scale 2 reaches from 72 - 10 = 62 to 82.
float CCLabelBMFont::getLetterPosXLeft(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX - (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

float CCLabelBMFont::getLetterPosXRight(CCSprite* sp) {
    return sp->getPosition().x * m_fScaleX + (sp->getContentSize().width * m_fScaleX * sp->getAnchorPoint().x);
}

// Starts again from the text as set, so breaks inserted by an earlier wrap do not pile up. The
// order matters: wrapping measures the sprites just laid out, and alignment needs the positions
// and content width left after wrapping. Left alignment needs no step, as the layout already
// starts each line at zero.
void CCLabelBMFont::updateLabel() {
    setString(m_sInitialString, false);
    if (m_fWidth > 0) {
        wrapLines();
    }
    if (m_pAlignment != kCCTextAlignmentLeft) {
        alignLines();
    }
}

// Wrapping: each text position is paired with the sprite of the same index, which shows its
// glyph when it is visible (the layout just hid every sprite and showed the placed ones).
// Positions without a glyph (line breaks, characters the font lacks) take no room.
void CCLabelBMFont::wrapLines() {
    // Measures on the layout before wrapping, where a line is the stretch from lineStart to the
    // current glyph's right edge. Finished words collect in result and the current one in word, so
    // a word that does not fit can still get a break in front of it.
    const int length = m_sString != NULL ? cc_wcslen(m_sString) : 0;
    std::vector<unsigned short> text(m_sString, m_sString + length);
    std::vector<CCSprite*> sprites = spritesByTag(m_pChildren, static_cast<size_t>(length));

    std::vector<unsigned short> result;
    std::vector<unsigned short> word;
    bool wordStarted = false;
    bool lineStarted = false;
    float wordStart = -1.0f;
    float lineStart = -1.0f;
    int glyphsInLine = 0;

    // Moves the finished word to the result; the next visible glyph then sets a new word start.
    auto endWord = [&]() {
        result.insert(result.end(), word.begin(), word.end());
        word.clear();
        wordStarted = false;
        wordStart = -1.0f;
    };
    auto breakLine = [&]() {
        cc_utf8_trim_ws(&word);
        word.push_back(kLineBreak);
        endWord();
        lineStarted = false;
        lineStart = -1.0f;
        glyphsInLine = 0;
    };

    for (int k = 0; k < length; ++k) {
        unsigned short c = text[static_cast<size_t>(k)];
        CCSprite* sprite = sprites[static_cast<size_t>(k)];
        if (sprite != NULL && !sprite->isVisible()) {
            sprite = NULL;
        }
        if (c == kLineBreak) {
            breakLine();
            continue;
        }
        // The character stays in the text although it takes no room. White space still ends the
        // word, so a font without a space glyph can wrap at spaces.
        if (sprite == NULL) {
            word.push_back(c);
            if (isspace_unicode(c)) {
                endWord();
            }
            continue;
        }
        if (!wordStarted) {
            wordStart = getLetterPosXLeft(sprite);
            wordStarted = true;
        }
        // After a word has moved down, wordStart still holds its left edge, so the new line is
        // measured from the word's first glyph and not from the current one.
        if (!lineStarted) {
            lineStart = wordStart;
            lineStarted = true;
        }
        if (isspace_unicode(c)) {
            word.push_back(c);
            endWord();
            ++glyphsInLine;
            continue;
        }
        // With a width of 100, a line start of 0 and a word running from 90 to 130, the glyph that
        // passes 100 triggers the break. The rest is then measured from 90.
        if (getLetterPosXRight(sprite) - lineStart > m_fWidth) {
            if (!m_bLineBreakWithoutSpaces) {
                // the word moves to the next line
                word.push_back(c);
                // Only spaces precede the word, so they are dropped and no blank first line
                // appears.
                if (cc_utf8_find_last_not_char(result, ' ') == -1) {
                    result.clear();
                } else {
                    // trailing spaces go; line breaks already made stay
                    while (!result.empty() && result.back() != kLineBreak && isspace_unicode(result.back())) {
                        result.pop_back();
                    }
                }
                // No break is added at the start of the text or directly after another one. A word
                // wider than the width therefore passes here repeatedly without making empty
                // lines, and stays whole.
                if (!result.empty() && result.back() != kLineBreak) {
                    result.push_back(kLineBreak);
                }
                lineStarted = false;
                lineStart = -1.0f;
                glyphsInLine = 0;
                continue;
            }
            if (glyphsInLine > 0) {
                // the new line starts with this character
                breakLine();
                // The same character is handled again as the first of the new line. breakLine has
                // set glyphsInLine to zero, so it cannot break a second time and the loop moves
                // on.
                --k;
                continue;
            }
            // a character wider than the width stays alone on its line
        }
        word.push_back(c);
        ++glyphsInLine;
    }
    result.insert(result.end(), word.begin(), word.end());
    // The terminator is required because setString measures the text with cc_wcslen.
    result.push_back(0);
    // Passing false leaves m_sInitialString without the inserted breaks. The breaks shift the
    // indices, so the sprites are assigned and placed afresh; the sprite list above no longer
    // matches the text after this.
    setString(result.data(), false);
}

// Alignment: each line's glyph sprites move so that the line's right edge (its last glyph's)
// lies centred or at the right of the label's width. Lines without glyphs stay as they are.
void CCLabelBMFont::alignLines() {
    const int length = m_sString != NULL ? cc_wcslen(m_sString) : 0;
    std::vector<CCSprite*> sprites = spritesByTag(m_pChildren, static_cast<size_t>(length));
    const float labelWidth = getContentSize().width;

    int lineStart = 0;
    // p runs up to length itself, so the last line is handled although no break ends it.
    for (int p = 0; p <= length; ++p) {
        if (p < length && m_sString[p] != kLineBreak) {
            continue;
        }
        CCSprite* last = NULL;
        // Searches backwards for the last visible glyph, passing over characters that have no
        // sprite or a hidden one.
        for (int q = p - 1; q >= lineStart && last == NULL; --q) {
            CCSprite* sprite = sprites[static_cast<size_t>(q)];
            if (sprite != NULL && sprite->isVisible()) {
                last = sprite;
            }
        }
        if (last != NULL) {
            // Lines start at zero, so the right edge of the last glyph serves as the line's width.
            // In a label 200 wide, a line of 120 shifts by 100 - 60 = 40 when centred and by 80
            // when aligned right.
            float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            float shift =
                m_pAlignment == kCCTextAlignmentCenter ? labelWidth / 2.0f - lineWidth / 2.0f : labelWidth - lineWidth;
            if (shift != 0.0f) {
                for (int q = lineStart; q < p; ++q) {
                    CCSprite* sprite = sprites[static_cast<size_t>(q)];
                    if (sprite != NULL && sprite->isVisible()) {
                        sprite->setPosition(ccpAdd(sprite->getPosition(), CCPoint(shift, 0)));
                    }
                }
            }
        }
        lineStart = p + 1;
    }
}

// The whole layout is redone because alignLines shifts sprites from their left-aligned places; run
// on sprites already shifted, it would measure the wrong widths.
void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

// The limit applies to the text after scaling. Zero or a negative value turns wrapping off.
void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

// Wrapping compares scaled glyph edges with the width, so at twice the scale about half as much
// text fits on a line and the breaks must be found anew.
void CCLabelBMFont::setScale(float scale) {
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    // An unchanged anchor point skips the cost of a full layout.
    if (!point.equals(m_obAnchorPoint)) {
        CCSpriteBatchNode::setAnchorPoint(point);
        updateLabel();
    }
}

// font -----------------------------------------------------------------------------------------

void CCLabelBMFont::setFntFile(const char* fntFile) {
    if (fntFile == NULL || m_sFntFile == fntFile) {
        return;
    }
    CCBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
    // A null texture stands for either failure, description or image. Nothing has been changed by
    // then, so the label goes on showing the old font.
    CCTexture2D* texture = configuration != NULL ? pageTextureOf(configuration) : NULL;
    if (texture == NULL) {
        CCLog("CCLabelBMFont: cannot load the font \"%s\" or its page image; the font stays", fntFile);
        return;
    }
    m_sFntFile = fntFile;
    configuration->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = configuration;
    setTexture(texture);
    createFontChars();
}

const char* CCLabelBMFont::getFntFile() { return m_sFntFile.c_str(); }

// colour and opacity ---------------------------------------------------------------------------

const ccColor3B& CCLabelBMFont::getColor() { return m_tRealColor; }

const ccColor3B& CCLabelBMFont::getDisplayedColor() { return m_tDisplayedColor; }

// The real colour is what the caller asked for; the displayed one is that colour multiplied by the
// parent's. A missing parent, or one that does not cascade, counts as white and leaves the colour
// unchanged.
void CCLabelBMFont::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) {
        ccColor3B parentColor = ccWHITE;
        CCRGBAProtocol* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
        if (parent != NULL && parent->isCascadeColorEnabled()) {
            parentColor = parent->getDisplayedColor();
        }
        updateDisplayedColor(parentColor);
    }
}

GLubyte CCLabelBMFont::getOpacity() { return m_cRealOpacity; }

GLubyte CCLabelBMFont::getDisplayedOpacity() { return m_cDisplayedOpacity; }

// Works like setColor, with 255 as the neutral parent value.
void CCLabelBMFont::setOpacity(GLubyte opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) {
        GLubyte parentOpacity = 255;
        CCRGBAProtocol* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
        if (parent != NULL && parent->isCascadeOpacityEnabled()) {
            parentOpacity = parent->getDisplayedOpacity();
        }
        updateDisplayedOpacity(parentOpacity);
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    CCObject* object = NULL;
    // Hidden sprites get the flag too, since createFontChars sets it only on new ones.
    CCARRAY_FOREACH(m_pChildren, object) {
        CCRGBAProtocol* child = dynamic_cast<CCRGBAProtocol*>(object);
        if (child != NULL) {
            child->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
        }
    }
}

bool CCLabelBMFont::isOpacityModifyRGB() { return m_bIsOpacityModifyRGB; }

void CCLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Computed from the real opacity each time, so repeated updates do not fade the label further.
    // A real value of 128 under a parent of 128 gives 64.25, cut to 64.
    m_cDisplayedOpacity = static_cast<GLubyte>(m_cRealOpacity * parentOpacity / 255.0);
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(object);
        if (sprite != NULL) {
            sprite->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
    }
}

void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    // Each channel is scaled by the parent's and cut to a whole number: 200 under a parent value
    // of 100 gives 78.
    m_tDisplayedColor.r = static_cast<GLubyte>(m_tRealColor.r * parentColor.r / 255.0);
    m_tDisplayedColor.g = static_cast<GLubyte>(m_tRealColor.g * parentColor.g / 255.0);
    m_tDisplayedColor.b = static_cast<GLubyte>(m_tRealColor.b * parentColor.b / 255.0);
    CCObject* object = NULL;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(object);
        if (sprite != NULL) {
            sprite->updateDisplayedColor(m_tDisplayedColor);
        }
    }
}

// Answers false whatever the flag holds. The glyph sprites get their colour from
// updateDisplayedColor instead; the flag only decides whether setColor calls it.
bool CCLabelBMFont::isCascadeColorEnabled() { return false; }

void CCLabelBMFont::setCascadeColorEnabled(bool cascadeColorEnabled) { m_bCascadeColorEnabled = cascadeColorEnabled; }

// As with colour, the stored flag is not reported here; setOpacity reads it directly.
bool CCLabelBMFont::isCascadeOpacityEnabled() { return false; }

void CCLabelBMFont::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

NS_CC_END
