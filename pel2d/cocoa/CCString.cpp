/*
 * Wraps a std::string in a reference-counted object and converts it to and from C strings,
 * numbers, raw bytes and files. The static creators return autoreleased strings; file loading runs
 * through createWithData, and both formatting entries end in initWithFormatAndValist. Text that
 * arrives as a char pointer ends at its first zero byte, while text taken as a std::string is kept
 * whole.
 */
#include "CCString.h"

#include <cstdlib>
#include <cstring>

#include "CCCLocale.h"
#include "platform/CCFileUtils.h"

NS_CC_BEGIN

// Work buffer of the formatting initialisers: at most this many bytes minus the
// terminator are kept.
static const size_t kMaxStringLen = 1024 * 100;

CCString::CCString() : m_sString("") {}

CCString::CCString(const char* str) : m_sString(str) {}

CCString::CCString(const std::string& str) : m_sString(str) {}

CCString::CCString(const CCString& str) : CCObject(), m_sString(str.getCString()) {}

CCString::~CCString() { m_sString.clear(); }

CCString& CCString::operator=(const CCString& other) {
    m_sString = other.m_sString;
    return *this;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap) {
    char* pBuf = static_cast<char*>(malloc(kMaxStringLen));
    if (pBuf == NULL) {
        return false;
    }
    cc_vsnprintf(pBuf, kMaxStringLen, format, ap);
    m_sString = pBuf;
    free(pBuf);
    return true;
}

bool CCString::initWithFormat(const char* format, ...) {
    // Clearing first means that a failed buffer allocation leaves an empty text, not the previous
    // one.
    m_sString.clear();
    va_list ap;
    va_start(ap, format);
    bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

int CCString::intValue() const {
    if (length() == 0) {
        return 0;
    }
    return atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const {
    if (length() == 0) {
        return 0;
    }
    // The signed result is converted, so "-1" gives 4294967295 with a 32-bit int.
    return static_cast<unsigned int>(atoi(m_sString.c_str()));
}

float CCString::floatValue() const {
    if (length() == 0) {
        return 0.0f;
    }
    return static_cast<float>(cc_atof(m_sString.c_str()));
}

double CCString::doubleValue() const {
    if (length() == 0) {
        return 0.0;
    }
    return cc_atof(m_sString.c_str());
}

bool CCString::boolValue() const {
    if (length() == 0) {
        return false;
    }
    // Both comparisons are exact and case-sensitive: "False", "00" and " 0" all count as true.
    if (0 == strcmp(m_sString.c_str(), "0") || 0 == strcmp(m_sString.c_str(), "false")) {
        return false;
    }
    return true;
}

const char* CCString::getCString() const { return m_sString.c_str(); }

unsigned int CCString::length() const { return static_cast<unsigned int>(m_sString.length()); }

int CCString::compare(const char* pStr) const { return strcmp(getCString(), pStr); }

CCObject* CCString::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    return new CCString(m_sString.c_str());
}

bool CCString::isEqual(const CCObject* pObject) {
    const CCString* pStr = dynamic_cast<const CCString*>(pObject);
    // A null argument or another class fails the cast and compares unequal. Unlike compare(), this
    // also looks at bytes after an embedded zero.
    return pStr != NULL && m_sString == pStr->m_sString;
}

CCString* CCString::create(const std::string& str) {
    CCString* pRet = new CCString(str);
    pRet->autorelease();
    return pRet;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen) {
    if (pData == NULL) {
        return NULL;
    }
    // The data need not be terminated, so one more byte is reserved for the zero. A length of 0
    // gives an empty string, not null.
    char* pStr = static_cast<char*>(malloc(nLen + 1));
    if (pStr == NULL) {
        return NULL;
    }
    if (nLen > 0) {
        memcpy(pStr, pData, nLen);
    }
    pStr[nLen] = '\0';
    // The conversion from char pointer stops at the first zero: the bytes 'a', 'b', 0, 'c' give
    // "ab".
    CCString* pRet = CCString::create(pStr);
    free(pStr);
    return pRet;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    CCString* pRet = CCString::create("");
    va_list ap;
    va_start(ap, format);
    // The result is not checked; if the buffer cannot be allocated, the string stays empty.
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName) {
    if (pszFileName == NULL) {
        return NULL;
    }
    unsigned long size = 0;
    unsigned char* pData = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (pData == NULL) {
        return NULL;
    }
    CCString* pRet = CCString::createWithData(pData, size);
    // createWithData made its own copy, so the file buffer is freed here whether or not a string
    // came back.
    delete[] pData;
    return pRet;
}

NS_CC_END
