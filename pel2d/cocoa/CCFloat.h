#ifndef PEL2D_CCFLOAT_H
#define PEL2D_CCFLOAT_H

#include "CCObject.h"

NS_CC_BEGIN

/// An immutable boxed float (no copy; identity equality).
class CC_DLL CCFloat : public CCObject {
public:
    CCFloat(float v) : m_fValue(v) {}
    float getValue() const { return m_fValue; }

    static CCFloat* create(float v) {
        CCFloat* pRet = new CCFloat(v);
        pRet->autorelease();
        return pRet;
    }

private:
    float m_fValue;
};

NS_CC_END

#endif  // PEL2D_CCFLOAT_H
