// A gate for the canvas tests of a failing write: holds the store's save thread in the batch it
// took (through its test hooks) until the test opens it, or the tests' wait limit passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "WaitLimit.h"

namespace canvas_test {

// Holds the save thread in the batch it took until it is opened (or the tests' wait limit passes).
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_changed.wait_for(lk, std::chrono::milliseconds(pelorin_test::kWaitLimitMs), [this] { return m_open; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace canvas_test
