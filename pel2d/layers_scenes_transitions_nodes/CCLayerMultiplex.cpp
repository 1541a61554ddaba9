// The layer that shows one of several layers.
#include "CCLayer.h"

// Keeps a retained list of layers and has the one at m_nEnabledLayer as its child. The init
// methods fill the list and add its first layer; switchTo then swaps the child by index. The
// list's own reference keeps a hidden layer alive until it is shown again or the list lets go of
// it.
NS_CC_BEGIN

CCLayerMultiplex::CCLayerMultiplex() : m_nEnabledLayer(0), m_pLayers(NULL) {}

CCLayerMultiplex::~CCLayerMultiplex() { CC_SAFE_RELEASE(m_pLayers); }

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...) {
    va_list args;
    va_start(args, layer);

    CCLayerMultiplex* pMultiplexLayer = new CCLayerMultiplex();
    if (pMultiplexLayer->initWithLayers(layer, args)) {
        pMultiplexLayer->autorelease();
        va_end(args);
        return pMultiplexLayer;
    }
    va_end(args);
    CC_SAFE_DELETE(pMultiplexLayer);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer) { return CCLayerMultiplex::create(layer, NULL); }

CCLayerMultiplex* CCLayerMultiplex::create() {
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* arrayOfLayers) {
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    if (pRet->initWithArray(arrayOfLayers)) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

void CCLayerMultiplex::addLayer(CCLayer* layer) {
    if (m_pLayers != NULL && layer != NULL) {
        m_pLayers->addObject(layer);
    }
}

bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params) {
    if (layer == NULL || !CCLayer::init()) {
        return false;
    }
    // The array comes back autoreleased, so it must be retained to outlive the current pool; the
    // destructor gives that reference back.
    m_pLayers = CCArray::createWithCapacity(5);
    m_pLayers->retain();
    m_pLayers->addObject(layer);

    CCLayer* l = va_arg(params, CCLayer*);
    // Reads arguments until the null, so a call without a closing null would read past its
    // arguments.
    while (l != NULL) {
        m_pLayers->addObject(l);
        l = va_arg(params, CCLayer*);
    }

    m_nEnabledLayer = 0;
    addChild(layer);
    return true;
}

bool CCLayerMultiplex::initWithArray(CCArray* arrayOfLayers) {
    if (arrayOfLayers == NULL || arrayOfLayers->count() == 0 || !CCLayer::init()) {
        return false;
    }
    m_pLayers = CCArray::createWithCapacity(arrayOfLayers->count());
    // The entries are copied, so later changes to the caller's array do not alter this list. They
    // must all be CCLayer objects, because layerAt casts them without a check.
    m_pLayers->addObjectsFromArray(arrayOfLayers);
    m_pLayers->retain();

    m_nEnabledLayer = 0;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(m_nEnabledLayer)));
    return true;
}

CCLayer* CCLayerMultiplex::layerAt(unsigned int n) {
    if (m_pLayers == NULL || n >= m_pLayers->count()) {
        return NULL;
    }
    return static_cast<CCLayer*>(m_pLayers->objectAtIndex(n));
}

void CCLayerMultiplex::switchTo(unsigned int n) { switchTo(n, false); }

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) { switchTo(n, true); }

void CCLayerMultiplex::switchTo(unsigned int n, bool releaseLeaving) {
    // Looked up before anything is removed, so a bad index leaves the current layer in place.
    CCLayer* next = layerAt(n);
    if (next == NULL) {
        return;
    }
    CCLayer* current = layerAt(m_nEnabledLayer);
    if (current != NULL) {
        removeChild(current, true);
        // The list's reference is dropped only after removeChild has finished with the layer. With
        // layers A, B, C and A shown, switching to 2 this way leaves NULL, B, C; a later
        // switchTo(0) then does nothing.
        if (releaseLeaving) {
            // the entry stays, empty, so that the other layers keep their indices
            current->release();
            m_pLayers->data->arr[m_nEnabledLayer] = NULL;
        }
    }
    m_nEnabledLayer = n;
    addChild(next);
}

NS_CC_END
