#ifndef PEL2D_CCINTEGER_H
#define PEL2D_CCINTEGER_H

#include "CCObject.h"

NS_CC_BEGIN

/// An immutable boxed int (no copy; identity equality).
class CC_DLL CCInteger : public CCObject {
public:
    CCInteger(int v) : m_nValue(v) {}
    int getValue() const { return m_nValue; }

    static CCInteger* create(int v) {
        CCInteger* pRet = new CCInteger(v);
        pRet->autorelease();
        return pRet;
    }

private:
    int m_nValue;
};

NS_CC_END

#endif  // PEL2D_CCINTEGER_H
