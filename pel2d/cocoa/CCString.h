#ifndef PEL2D_CCSTRING_H
#define PEL2D_CCSTRING_H

#include <cstdarg>
#include <cstring>
#include <string>

#include "CCObject.h"

NS_CC_BEGIN

/// A reference-counted byte string.
class CC_DLL CCString : public CCObject {
public:
    CCString();
    CCString(const char* str);
    CCString(const std::string& str);
    /// A new object whose text is the other's text up to its first zero byte.
    CCString(const CCString& str);

    virtual ~CCString();

    /// Copies the whole text; identity and counts stay as they are.
    CCString& operator=(const CCString& other);

    /// Replaces the text with a printf-style result of at most 102399 bytes. Numbers are
    /// formatted in the C locale.
    bool initWithFormat(const char* format, ...) CC_FORMAT_PRINTF(2, 3);
    bool initWithFormatAndValist(const char* format, va_list ap) CC_FORMAT_PRINTF(2, 0);

    /// 0 for an empty text, otherwise the number at the start of the text (C locale).
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    /// False for an empty text, "0" and "false"; true for every other text.
    bool boolValue() const;

    const char* getCString() const;
    unsigned int length() const;
    int compare(const char* str) const;

    /// A new string owned by the caller. The zone is ignored.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// True for a CCString with byte-for-byte the same text.
    virtual bool isEqual(const CCObject* pObject);

    static CCString* create(const std::string& str);
    /// Always returns an autoreleased string, whatever the formatting gave.
    static CCString* createWithFormat(const char* format, ...) CC_FORMAT_PRINTF(1, 2);
    /// The bytes up to the first zero byte; null for null data.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    /// The whole file up to its first zero byte; null when it cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);

public:
    std::string m_sString;
};

struct CCStringCompare {
    bool operator()(CCString* a, CCString* b) const { return strcmp(a->getCString(), b->getCString()) < 0; }
};

#define CCStringMake(str) ::pel2d::CCString::create(str)
#define ccs CCStringMake

NS_CC_END

#endif  // PEL2D_CCSTRING_H
