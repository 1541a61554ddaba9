// The table of image-filter algorithms and their parameter records.
//
// Every filter a layer can stack is described here once: its id, its name and its parameters
// with kind, default and range. Filter instances copy a record with its defaults, the host
// builds its controls from the table, and the filter lists stored in documents are checked
// against it. The table is built when the library is loaded and never changes afterwards, so
// it can be read from any thread.
#ifndef KESTRUM_KESTRUM_GL_IMAGEFILTER_H
#define KESTRUM_KESTRUM_GL_IMAGEFILTER_H

#ifdef __cplusplus
#include <string>
#include <vector>
#endif

#include "kestrum/common/FilterValues.h"

#ifdef __cplusplus
// One algorithm: its id, name, kind and parameters ("opacity" is always parameter 0).
struct _structAlgorithmItem {
    int nAlgorithm = -1;
    std::string Name;
    int nType = -1;
    std::vector<UNI_VARIABLE> vectorParam;
};

// The process-wide table, in table order. The position of an algorithm in it is the index the
// host enumerates filters by; its id is what layers and stored filter lists use.
class CImageFilterInfo {
public:
    CImageFilterInfo();

    static CImageFilterInfo* GetImageFilterInfoInstance();

    // Fills the table; the constructor calls it once.
    void Init();

    // The id of the first algorithm whose name equals name exactly, with its table index in
    // index; -1 (index untouched) when no algorithm has that name.
    int GetAlgorithmFromName(const std::string& name, int& index) const;
    // Copies the record with that id into out; -1 when the id is not in the table.
    int GetAlogorithmItem(ENUM_IMAGE_ALGORITHM id, _structAlgorithmItem& out) const;
    int GetAlogorithmItem(int id, _structAlgorithmItem& out) const {
        return GetAlogorithmItem(static_cast<ENUM_IMAGE_ALGORITHM>(id), out);
    }

    // Access by table index. An index outside the table gives -1, null or false.
    int GetSupportedCount() const { return static_cast<int>(m_Items.size()); }
    const _structAlgorithmItem* GetItemAt(int index) const;
    // The number of parameters of the algorithm at index, "opacity" included; -1 for a bad index.
    int GetParamCount(int index) const;
    // Copies parameter paramIndex ("opacity" being 0) of the algorithm at index into out.
    bool GetParamInfo(int index, int paramIndex, UNI_VARIABLE& out) const;

private:
    std::vector<_structAlgorithmItem> m_Items;
};

// Same kind, same name and the same value (floats within 1e-7).
bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b);
// Same id and pairwise equal parameters. Lists of different lengths are unequal.
bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b);
#endif  // __cplusplus

#endif  // KESTRUM_KESTRUM_GL_IMAGEFILTER_H
