#ifndef PEL2D_CCLABELBMFONT_H
#define PEL2D_CCLABELBMFONT_H

// A label in a bitmap font: a sprite batch node over the font's page texture with one sprite per
// shown character, cut out by the glyph's rectangle, placed by the glyph's metrics and kerned
// against the character before it. The sprite of the character at index k carries the tag k;
// changing the text re-uses the sprites by index, hides those no longer needed and makes the
// missing ones. Lines can be wrapped at a width (at spaces, or anywhere) and aligned left,
// centred or right; colour and opacity are pushed down to every character sprite.
//
// Wrapping pairs each text position with the sprite of the same index, so characters the font
// does not define, line breaks in a row and sprites left hidden by an earlier, longer text never
// shift one against the other.

#include <string>

#include "CCProtocols.h"
#include "ccTypes.h"
#include "label_nodes/CCBMFontConfiguration.h"
#include "sprite_nodes/CCSpriteBatchNode.h"

NS_CC_BEGIN

class CCSprite;

class CC_DLL CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    CCLabelBMFont();
    virtual ~CCLabelBMFont();

    /// Empties the cache of font configurations.
    static void purgeCachedData();

    static CCLabelBMFont* create();
    /// No wrapping, left aligned. Null when the font or its page image cannot be loaded.
    static CCLabelBMFont* create(const char* str, const char* fntFile);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);

    /// No text and no font: a font must be set before a non-empty text.
    virtual bool init();
    /// False when the font's configuration or its page image cannot be loaded.
    bool initWithString(const char* str, const char* fntFile, float width = -1.0f,
                        CCTextAlignment alignment = kCCTextAlignmentLeft, CCPoint imageOffset = CCPointZero);

    /// Lays out the text that setString left (no wrapping, no alignment).
    void createFontChars();

    // node overrides: each re-runs the layout
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setAnchorPoint(const CCPoint& var);

    virtual void setString(const char* newString);
    virtual void setString(const char* newString, bool needUpdateLabel);
    virtual const char* getString(void);
    virtual void setCString(const char* label);
    /// Lays the caller's text out again, wrapped at the width and aligned.
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    /// The wrapping width in the parent's units; 0 or less wraps nothing.
    virtual void setWidth(float width);
    /// Wraps inside words rather than at spaces.
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // colour and opacity, pushed down to every character sprite
    virtual bool isOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool isOpacityModifyRGB);
    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    /// Always false: children combine their own values with 255 and white.
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const ccColor3B& getColor(void);
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    /// Changes the font and lays the current text out in it (without wrapping or alignment);
    /// nothing when the name is null, the same, or its font or page image cannot be loaded.
    void setFntFile(const char* fntFile);
    const char* getFntFile();

    /// The kerning of the pair, 0 when the font has none for it.
    int kerningAmountForFirst(unsigned short first, unsigned short second);
    /// The left and right edges of a character sprite in the parent's units.
    float getLetterPosXLeft(CCSprite* characterSprite);
    float getLetterPosXRight(CCSprite* characterSprite);

protected:
    /// Replaces the laid-out text (needUpdateLabel false) or the caller's text (true) and lays it
    /// out again.
    virtual void setString(unsigned short* newString, bool needUpdateLabel);
    void wrapLines();
    void alignLines();
    void hideAllCharacters();

    unsigned short* m_sString;  // owned, the laid-out text
    std::string m_sFntFile;
    unsigned short* m_sInitialString;  // owned, the caller's text before wrapping
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment;
    float m_fWidth;
    CCBMFontConfiguration* m_pConfiguration;  // retained
    bool m_bLineBreakWithoutSpaces;
    CCPoint m_tImageOffset;
    CCSprite* m_pReusedChar;  // owned, never laid out

    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
    bool m_bIsOpacityModifyRGB;
};

NS_CC_END

#endif  // PEL2D_CCLABELBMFONT_H
