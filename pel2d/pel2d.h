#ifndef PEL2D_PEL2D_H
#define PEL2D_PEL2D_H

// The engine's umbrella header.

#include "CCPlatformMacros.h"
#include "ccMacros.h"

// object model, containers and values
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"
#include "cocoa/TypeInfo.h"

// support
#include "support/CCNotificationCenter.h"
#include "support/CCPointExtension.h"
#include "support/ccUTF8.h"
#include "support/data_support/ccCArray.h"

// scripting hooks and timers
#include "CCScheduler.h"
#include "script_support/CCScriptSupport.h"

#endif // PEL2D_PEL2D_H
