#ifndef PEL2D_CCPLATFORMMACROS_H
#define PEL2D_CCPLATFORMMACROS_H

// Macros shared by every engine header: namespace markers, export marker, property
// helpers and compiler attributes.

#define NS_CC_BEGIN namespace pel2d {
#define NS_CC_END }
#define USING_NS_CC using namespace pel2d

// The engine is linked statically into the application; nothing is exported.
#define CC_DLL

// printf-style argument checking for functions that take a format string. The
// arguments are the 1-based positions of the format and of the first variadic
// argument (for non-static member functions, position 1 is the object itself).
#if defined(__GNUC__) || defined(__clang__)
#define CC_FORMAT_PRINTF(formatPos, argPos) __attribute__((format(printf, formatPos, argPos)))
#define CC_REQUIRES_NULL_TERMINATION __attribute__((sentinel))
#else
#define CC_FORMAT_PRINTF(formatPos, argPos)
#define CC_REQUIRES_NULL_TERMINATION
#endif

#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

// A protected member with a virtual getter.
#define CC_PROPERTY_READONLY(varType, varName, funName) \
protected:                                              \
    varType varName;                                    \
                                                        \
public:                                                 \
    virtual varType get##funName(void);

// A protected member with a virtual getter and setter, both defined by the class.
#define CC_PROPERTY(varType, varName, funName) \
protected:                                     \
    varType varName;                           \
                                               \
public:                                        \
    virtual varType get##funName(void);        \
                                               \
public:                                        \
    virtual void set##funName(varType var);

// A protected member with an inline virtual getter.
#define CC_SYNTHESIZE_READONLY(varType, varName, funName) \
protected:                                                \
    varType varName;                                      \
                                                          \
public:                                                   \
    virtual varType get##funName(void) const { return varName; }

// A protected member with inline virtual getter and setter.
#define CC_SYNTHESIZE(varType, varName, funName)                 \
protected:                                                       \
    varType varName;                                             \
                                                                 \
public:                                                          \
    virtual varType get##funName(void) const { return varName; } \
                                                                 \
public:                                                          \
    virtual void set##funName(varType var) { varName = var; }

// A protected object member whose setter retains the new value and releases the old.
#define CC_SYNTHESIZE_RETAIN(varType, varName, funName)          \
private:                                                         \
    varType varName;                                             \
                                                                 \
public:                                                          \
    virtual varType get##funName(void) const { return varName; } \
                                                                 \
public:                                                          \
    virtual void set##funName(varType var) {                     \
        if (varName != var) {                                    \
            CC_SAFE_RETAIN(var);                                 \
            CC_SAFE_RELEASE(varName);                            \
            varName = var;                                       \
        }                                                        \
    }

#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = 0;          \
    } while (0)
#define CC_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[](p);            \
        (p) = 0;                \
    } while (0)
#define CC_SAFE_FREE(p) \
    do {                \
        if (p) {        \
            free(p);    \
            (p) = 0;    \
        }               \
    } while (0)
#define CC_SAFE_RELEASE(p)  \
    do {                    \
        if (p) {            \
            (p)->release(); \
        }                   \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = 0;            \
        }                       \
    } while (0)
#define CC_SAFE_RETAIN(p)  \
    do {                   \
        if (p) {           \
            (p)->retain(); \
        }                  \
    } while (0)
#define CC_BREAK_IF(cond) \
    if (cond) break

#endif  // PEL2D_CCPLATFORMMACROS_H
