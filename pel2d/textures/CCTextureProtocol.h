#ifndef PEL2D_CCTEXTUREPROTOCOL_H
#define PEL2D_CCTEXTUREPROTOCOL_H

// The side of a node that draws from one texture: its blend function and the texture.

#include "CCProtocols.h"

NS_CC_BEGIN

class CCTexture2D;

class CC_DLL CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture(void) = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;

protected:
    // never destroyed through this interface
    ~CCTextureProtocol() {}
};

NS_CC_END

#endif  // PEL2D_CCTEXTUREPROTOCOL_H
