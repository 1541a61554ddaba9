#ifndef PEL2D_CCBOOL_H
#define PEL2D_CCBOOL_H

#include "CCObject.h"

NS_CC_BEGIN

/// An immutable boxed bool (no copy; identity equality).
class CC_DLL CCBool : public CCObject {
public:
    CCBool(bool v) : m_bValue(v) {}
    bool getValue() const { return m_bValue; }

    static CCBool* create(bool v) {
        CCBool* pRet = new CCBool(v);
        pRet->autorelease();
        return pRet;
    }

private:
    bool m_bValue;
};

NS_CC_END

#endif  // PEL2D_CCBOOL_H
