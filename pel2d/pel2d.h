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

// scripting hooks
#include "script_support/CCScriptSupport.h"

// director, scheduler and platform-free platform pieces
#include "CCCamera.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCProtocols.h"
#include "CCScheduler.h"
#include "ccTypes.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCApplicationProtocol.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCFileUtils.h"
#include "platform/CCThread.h"
#include "platform/CCTime.h"

// nodes, layers and scenes
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "layers_scenes_transitions_nodes/CCTransitionFadeTiles.h"
#include "layers_scenes_transitions_nodes/CCTransitionMotion.h"

// grids
#include "effects/CCGrabber.h"
#include "effects/CCGrid.h"

// input
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "text_input_node/CCIMEDelegate.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

// actions
#include "actions/CCAction.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionSprite.h"
#include "actions/CCActionTiledGrid.h"
#include "actions/CCActionTransform.h"
#include "actions/CCActionTween.h"

// GL programs and state
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"

// textures and sprites
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"
#include "textures/CCTexturePixels.h"
#include "textures/CCTextureProtocol.h"

#endif  // PEL2D_PEL2D_H
