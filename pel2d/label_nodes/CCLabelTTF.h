#ifndef PEL2D_CCLABELTTF_H
#define PEL2D_CCLABELTTF_H

// A label in a system font: a sprite whose texture is a picture of the whole text, rendered
// again (through the image's text rendering) whenever the text or a layout setting changes.
// Cheap to draw, costly to change; unchanged values are detected and cost nothing. The text is
// drawn white, so the sprite's colour tints it.

#include <string>

#include "CCProtocols.h"
#include "ccTypes.h"
#include "sprite_nodes/CCSprite.h"

NS_CC_BEGIN

class CC_DLL CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    virtual ~CCLabelTTF();

    /// "<CCLabelTTF | FontName = name, FontSize = size>", the text of an autoreleased string.
    const char* description();

    /// Empty text in Helvetica at 12, left and top.
    static CCLabelTTF* create();
    /// Sized to the text, centred, top.
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    /// Sized to the text, left, top.
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    virtual bool init();

    /// A null text counts as empty. Renders again only when the text differs.
    virtual void setString(const char* label);
    virtual const char* getString(void);

    CCTextAlignment getHorizontalAlignment();
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment();
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    /// The box in points; 0 x 0 sizes the label to its text.
    CCSize getDimensions();
    void setDimensions(const CCSize& dim);
    float getFontSize();
    void setFontSize(float fontSize);
    /// The family name; empty before initialisation.
    const char* getFontName();
    void setFontName(const char* fontName);

protected:
    /// Renders the text into a new texture and shows it whole; false when no texture can be made.
    bool updateTexture();

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment;
    CCVerticalTextAlignment m_vAlignment;
    std::string* m_pFontName;  // owned, null before initialisation
    float m_fFontSize;
    std::string m_string;
};

NS_CC_END

#endif  // PEL2D_CCLABELTTF_H
