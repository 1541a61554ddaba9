#ifndef PEL2D_EXTENSIONS_CCTABLEVIEWCELL_H
#define PEL2D_EXTENSIONS_CCTABLEVIEWCELL_H

// A row node of a table view. Its index is its object id; the table sets it before the cell is
// shown and resets it to the invalid index when the cell is recycled. Applications subclass it.

#include "CCSorting.h"
#include "base_nodes/CCNode.h"

NS_CC_EXT_BEGIN

class CC_DLL CCTableViewCell : public CCNode, public CCSortableObject {
public:
    CCTableViewCell() : m_uIdx(CC_INVALID_INDEX) {}

    unsigned int getIdx() { return m_uIdx; }
    void setIdx(unsigned int uIdx) { m_uIdx = uIdx; }
    /// The index becomes invalid.
    void reset() { m_uIdx = CC_INVALID_INDEX; }

    virtual void setObjectID(unsigned int uIdx) { m_uIdx = uIdx; }
    virtual unsigned int getObjectID() { return m_uIdx; }

private:
    unsigned int m_uIdx;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCTABLEVIEWCELL_H
