/*
 * Compares points, sizes and rectangles within a small tolerance, tests rectangles for containment
 * and overlap, and parses them from brace texts. Each parser relies on splitWithForm to cut one
 * brace pair into two components and on cc_atof to turn those into numbers. CCRectFromString first
 * divides its text into a point part and a size part and passes each to that helper. A text that
 * fails a structural check gives the zero value.
 */
#include "CCGeometry.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "CCCLocale.h"

NS_CC_BEGIN

constexpr CCPoint CCPointZero = CCPoint(0.0f, 0.0f);
// As constexpr objects these are set before dynamic initialisation starts, so static objects in
// other units can use them in their constructors.
constexpr CCSize CCSizeZero = CCSize(0.0f, 0.0f);
constexpr CCRect CCRectZero = CCRect(0.0f, 0.0f, 0.0f, 0.0f);

// The difference is formed in single precision and compared in double precision.
static bool fuzzyEqual(float a, float b) {
    // The tolerance is absolute, about 1.19e-7. Near 1000 neighbouring floats lie about 6e-5
    // apart, so there only identical values pass. A NaN equals nothing.
    float diff = a - b;
    return fabs(static_cast<double>(diff)) < FLT_EPSILON;
}

bool CCPoint::equals(const CCPoint& target) const { return fuzzyEqual(x, target.x) && fuzzyEqual(y, target.y); }

bool CCSize::equals(const CCSize& target) const {
    return fuzzyEqual(width, target.width) && fuzzyEqual(height, target.height);
}

bool CCRect::equals(const CCRect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

float CCRect::getMidX() const { return static_cast<float>(origin.x + size.width / 2.0); }

float CCRect::getMidY() const { return static_cast<float>(origin.y + size.height / 2.0); }

bool CCRect::containsPoint(const CCPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const {
    // Negates the four ways of lying apart. For spans 0 to 10 and 10 to 20 the test 10 < 10 is
    // false, so they count as touching.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

// Geometry text parsing ------------------------------------------------------------------

typedef std::vector<std::string> strArray;

// The texts between the separators; empty ones count.
static void split(const std::string& src, char token, strArray& vect) {
    // Yields one more text than there are separators: "a," gives "a" and "", and an empty source
    // gives one empty text.
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type pos = src.find(token, start);
        if (pos == std::string::npos) {
            vect.push_back(src.substr(start));
            return;
        }
        vect.push_back(src.substr(start, pos - start));
        start = pos + 1;
    }
}

// The two components of "{a,b}" (text around the braces is ignored).
static bool splitWithForm(const char* pStr, strArray& strs) {
    // strs must come in empty, because split appends to it and the size check below counts
    // everything in it.
    if (pStr == NULL || *pStr == '\0') {
        return false;
    }
    std::string content = pStr;
    std::string::size_type nPosLeft = content.find('{');
    std::string::size_type nPosRight = content.find('}');
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosLeft > nPosRight) {
        return false;
    }
    std::string pointStr = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    if (pointStr.empty()) {
        return false;
    }
    // The cut ends at the first closing brace, so "{{1,2}" leaves "{1,2" and is refused here.
    if (pointStr.find('{') != std::string::npos || pointStr.find('}') != std::string::npos) {
        return false;
    }
    split(pointStr, ',', strs);
    // "{1,2,3}" gives three components and "{1,}" an empty one; both fail. Only emptiness is
    // tested, so a component without a number passes and later reads as 0.
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

CCRect CCRectFromString(const char* pszContent) {
    if (pszContent == NULL) {
        return CCRectZero;
    }
    std::string content = pszContent;

    std::string::size_type nPosLeft = content.find('{');
    std::string::size_type nPosRight = content.find('}');
    // Moves on to the third closing brace, the outer one. In "{{1,2},{3,4}}" the closing braces
    // stand at 5, 11 and 12, so nPosRight ends at 12; with fewer than three it becomes npos.
    for (int i = 1; i < 3 && nPosRight != std::string::npos; ++i) {
        nPosRight = content.find('}', nPosRight + 1);
    }
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosRight < nPosLeft) {
        return CCRectZero;
    }

    content = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    std::string::size_type nPointEnd = content.find('}');
    if (nPointEnd == std::string::npos) {
        return CCRectZero;
    }
    // Searching from the first closing brace skips the comma inside the point. In "{1,2},{3,4}"
    // that brace is at 4 and the comma found is at 5, which leaves "{1,2}" and "{3,4}".
    nPointEnd = content.find(',', nPointEnd);
    if (nPointEnd == std::string::npos) {
        return CCRectZero;
    }

    std::string pointStr = content.substr(0, nPointEnd);
    std::string sizeStr = content.substr(nPointEnd + 1);

    strArray pointInfo;
    if (!splitWithForm(pointStr.c_str(), pointInfo)) {
        return CCRectZero;
    }
    strArray sizeInfo;
    if (!splitWithForm(sizeStr.c_str(), sizeInfo)) {
        return CCRectZero;
    }

    float x = static_cast<float>(cc_atof(pointInfo[0].c_str()));
    float y = static_cast<float>(cc_atof(pointInfo[1].c_str()));
    float width = static_cast<float>(cc_atof(sizeInfo[0].c_str()));
    float height = static_cast<float>(cc_atof(sizeInfo[1].c_str()));
    return CCRect(x, y, width, height);
}

CCPoint CCPointFromString(const char* pszContent) {
    strArray strs;
    if (!splitWithForm(pszContent, strs)) {
        return CCPointZero;
    }
    return CCPoint(static_cast<float>(cc_atof(strs[0].c_str())), static_cast<float>(cc_atof(strs[1].c_str())));
}

CCSize CCSizeFromString(const char* pszContent) {
    strArray strs;
    if (!splitWithForm(pszContent, strs)) {
        return CCSizeZero;
    }
    return CCSize(static_cast<float>(cc_atof(strs[0].c_str())), static_cast<float>(cc_atof(strs[1].c_str())));
}

NS_CC_END
