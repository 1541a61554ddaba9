#ifndef PEL2D_EXTENSIONS_EXTENSIONMACROS_H
#define PEL2D_EXTENSIONS_EXTENSIONMACROS_H

// The namespace of the engine's extension library (controls, scroll and table views, edit box).

#include "CCPlatformMacros.h"

#define NS_CC_EXT_BEGIN \
    namespace pel2d {   \
    namespace extension {
#define NS_CC_EXT_END \
    }                 \
    }
#define USING_NS_CC_EXT using namespace pel2d::extension

#endif  // PEL2D_EXTENSIONS_EXTENSIONMACROS_H
