// The brush parameter memory.
#include "BrushConfig.h"

#include "BrushDelegate.h"

// One table shared by the whole program keeps the slider values of each brush, found by a linear
// search on the exact name. A brush must be recorded before it can be read or modified; without a
// record, reading and modifying change nothing. Records are only appended, so an index stays
// valid.
BrushConfig* BrushConfig::sharedBrushConfig() {
    static BrushConfig config;
    return &config;
}

int BrushConfig::isBrushInVector(const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void BrushConfig::recordBrushParam(const char* name, float radius, float opacity, float pressure, float hardness) {
    // The checks keep names unique; a second call for a name does not refresh its values.
    if (name == nullptr || std::char_traits<char>::length(name) > kMaxNameLength || doesHaveRecord(name)) {
        return;
    }
    m_records.push_back(BRUSH_PARAM{name, radius, opacity, pressure, hardness});
}

void BrushConfig::readBrushParam(const char* name, float* radius, float* opacity, float* pressure,
                                 float* hardness) const {
    const int index = isBrushInVector(name);
    if (index < 0) {
        return;
    }
    // The four output pointers must not be null once the name has a record, as they are written
    // without a check.
    const BRUSH_PARAM& record = m_records[static_cast<size_t>(index)];
    *radius = record.radius;
    *opacity = record.opacity;
    *pressure = record.pressure;
    *hardness = record.hardness;
}

int BrushConfig::modifyBrushParam(const char* name, int tag, float value) {
    const int index = isBrushInVector(name);
    if (index < 0) {
        return -1;
    }
    BRUSH_PARAM& record = m_records[static_cast<size_t>(index)];
    // An unknown tag still returns the record's index, so the result tells that the record exists,
    // not that a value was stored.
    switch (tag) {
    case kBrushSettingOpacity:
        record.opacity = value;
        break;
    case kBrushSettingRadius:
        record.radius = value;
        break;
    case kBrushSettingHardness:
        record.hardness = value;
        break;
    case kBrushSettingPressure:
        record.pressure = value;
        break;
    default:
        break;
    }
    return index;
}
