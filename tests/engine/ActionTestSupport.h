#ifndef PELORIN_TESTS_ENGINE_ACTION_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_ACTION_TEST_SUPPORT_H

// Frames for action tests: the real director runs a scene on the fake clock, so every frame's
// delta time is exactly what the test says. Also a recording interval action and a recorder of
// callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

namespace pel2d_test {

// A director with a running scene, stepped one frame at a time on the fake clock; on
// DirectorGLTest for actions on nodes that need GL (sprites).
template <typename Base>
class ActionTestOn : public Base {
protected:
    using Base::director;
    using Base::frame;

    void SetUp() override {
        Base::SetUp();
        scene = pel2d::CCScene::create();
        director->runWithScene(scene);
        frame(0);  // the scene becomes the running scene
    }

    void frames(int count, double dt) {
        for (int i = 0; i < count; ++i) {
            frame(dt);
        }
    }

    // A plain node in the running scene.
    pel2d::CCNode* addNode() {
        pel2d::CCNode* node = pel2d::CCNode::create();
        scene->addChild(node);
        return node;
    }

    // A node with colour and opacity in the running scene.
    pel2d::CCNodeRGBA* addColourNode() {
        pel2d::CCNodeRGBA* node = new pel2d::CCNodeRGBA();
        node->init();
        node->autorelease();
        scene->addChild(node);
        return node;
    }

    pel2d::CCScene* scene = nullptr;
};

using ActionTest = ActionTestOn<DirectorTest>;
using ActionGLTest = ActionTestOn<DirectorGLTest>;

// What a recording action saw: every update's t and the starts and stops.
struct ActionLog {
    std::vector<float> updates;
    int starts = 0;
    int stops = 0;
};

// An interval action that records its updates, starts and stops.
class RecordingAction : public pel2d::CCActionInterval {
public:
    static RecordingAction* create(float duration, ActionLog* log) {
        RecordingAction* action = new RecordingAction();
        action->initWithDuration(duration);
        action->m_log = log;
        action->autorelease();
        return action;
    }

    void startWithTarget(pel2d::CCNode* target) override {
        pel2d::CCActionInterval::startWithTarget(target);
        ++m_log->starts;
    }
    void update(float t) override { m_log->updates.push_back(t); }
    void stop() override {
        ++m_log->stops;
        pel2d::CCActionInterval::stop();
    }

private:
    ActionLog* m_log = nullptr;
};

// A callback target for call actions: writes each call's name into a shared list.
class CallRecorder : public pel2d::CCObject {
public:
    explicit CallRecorder(std::vector<std::string>* calls) : m_calls(calls) {}

    void a() { m_calls->push_back("a"); }
    void b() { m_calls->push_back("b"); }
    void c() { m_calls->push_back("c"); }
    void withNode(pel2d::CCNode* node) {
        m_calls->push_back("node");
        lastNode = node;
    }
    void withData(pel2d::CCNode* node, void* data) {
        m_calls->push_back("data");
        lastNode = node;
        lastData = data;
    }
    void withObject(pel2d::CCObject* object) {
        m_calls->push_back("object");
        lastObject = object;
    }

    pel2d::CCNode* lastNode = nullptr;
    void* lastData = nullptr;
    pel2d::CCObject* lastObject = nullptr;

private:
    std::vector<std::string>* m_calls;
};

}  // namespace pel2d_test

#endif
