// The brush parameter memory: for every brush or eraser selected since the application started,
// the radius, opacity, pressure and hardness last shown on the brush and eraser bars, so that
// the bars restore them when the user comes back to it. In memory only; one table for brushes
// and erasers, keyed by name, records in the order they were made.
#ifndef PELORIN_CLASSES_BRUSHCONFIG_H
#define PELORIN_CLASSES_BRUSHCONFIG_H

#include <string>
#include <vector>

struct BRUSH_PARAM {
    std::string name;  // the brush or eraser name, without ".bru"
    float radius;      // brush setting 3
    float opacity;     // brush setting 0
    float pressure;    // the stroke pressure the canvas view keeps
    float hardness;    // brush setting 4
};

class BrushConfig {
public:
    /// Longest name a record takes (the record's name field held 63 bytes and a NUL).
    static constexpr size_t kMaxNameLength = 63;

    static BrushConfig* sharedBrushConfig();

    /// Index of the record with the name, -1 when none.
    int isBrushInVector(const char* name) const;
    bool doesHaveRecord(const char* name) const { return isBrushInVector(name) >= 0; }
    /// Appends a record unless the name has one already (the first values win); names longer
    /// than kMaxNameLength are refused.
    void recordBrushParam(const char* name, float radius, float opacity, float pressure, float hardness);
    /// The record's four values; the outputs stay untouched without a record.
    void readBrushParam(const char* name, float* radius, float* opacity, float* pressure, float* hardness) const;
    /// Stores the value into the field of the slider tag (0 opacity, 3 radius, 4 hardness,
    /// 5 pressure; other tags change nothing): the record's index, -1 without a record.
    int modifyBrushParam(const char* name, int tag, float value);
    size_t size() const { return m_records.size(); }

private:
    BrushConfig() = default;
    std::vector<BRUSH_PARAM> m_records;
};

#endif  // PELORIN_CLASSES_BRUSHCONFIG_H
