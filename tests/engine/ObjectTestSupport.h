#ifndef PELORIN_TESTS_ENGINE_OBJECT_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_OBJECT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCObject.h"

namespace pel2d_test {

// An engine object that counts its own destruction in a counter owned by the test.
class Probe : public pel2d::CCObject {
public:
    explicit Probe(int* deaths = nullptr, int tag = 0) : m_deaths(deaths), m_tag(tag) {}
    ~Probe() override {
        if (m_deaths) {
            ++*m_deaths;
        }
    }
    int tag() const { return m_tag; }

    static Probe* create(int* deaths = nullptr, int tag = 0) {
        Probe* p = new Probe(deaths, tag);
        p->autorelease();
        return p;
    }

private:
    int* m_deaths;
    int m_tag;
};

// Every test starts and ends without a pool manager, so whatever a test autoreleases is
// drained by the time it ends (and leaks show up under the sanitizers).
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { pel2d::CCPoolManager::purgePoolManager(); }
    void TearDown() override { pel2d::CCPoolManager::purgePoolManager(); }

    static void drain() { pel2d::CCPoolManager::sharedPoolManager()->pop(); }

    // Destruction counter for probes; a member, so that objects released after the test
    // body (when the pool is purged) still count into live memory.
    int deaths = 0;
};

}  // namespace pel2d_test

#endif
