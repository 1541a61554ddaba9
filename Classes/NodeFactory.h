// The engine's two-phase creation for the application's nodes: construct, init, autorelease;
// null (the object deleted) when init fails.
#ifndef PELORIN_CLASSES_NODEFACTORY_H
#define PELORIN_CLASSES_NODEFACTORY_H

#include <utility>

template <typename T, typename... Args>
T* createAutoreleased(Args&&... args) {
    T* node = new T(std::forward<Args>(args)...);
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

#endif  // PELORIN_CLASSES_NODEFACTORY_H
