// The process's helper threads (see HelperThreads.h).
#include "kestrum/store/HelperThreads.h"

#include <algorithm>

namespace kestrum_store {

namespace {
const unsigned kMaxHelpers = 3;
}  // namespace

// hardware_concurrency may return 0 when the count is unknown; the floor of 2 keeps the
// subtraction from wrapping and leaves one helper, while 8 cores give min(3, 7) = 3.
HelperThreads& HelperThreads::Shared() {
    // Never destroyed: its threads wait for work until the process ends.
    static HelperThreads* shared =
        new HelperThreads(std::min(kMaxHelpers, std::max(2u, std::thread::hardware_concurrency()) - 1));
    return *shared;
}

HelperThreads::HelperThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) m_threads.emplace_back(&HelperThreads::Serve, this, i);
    for (std::thread& t : m_threads) t.detach();
}

void HelperThreads::Serve(unsigned index) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lk(m_mutex);
    for (;;) {
        m_wake.wait(lk, [&] { return m_generation != seen; });
        seen = m_generation;
        // With m_wanted at 2, helpers 0 and 1 run work(1) and work(2); helper 2 waits again
        // without adding to m_finished, which must stop exactly at m_wanted.
        if (index >= m_wanted) continue;
        const std::function<void(unsigned)>* work = m_work;
        lk.unlock();
        (*work)(index + 1);
        lk.lock();
        if (++m_finished == m_wanted) m_done.notify_all();
    }
}

void HelperThreads::Run(unsigned helpers, const std::function<void(unsigned)>& work) {
    std::unique_lock<std::mutex> running(m_running, std::try_to_lock);
    helpers = std::min(helpers, Count());
    if (!running.owns_lock() || helpers == 0) {
        work(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_work = &work;
        m_wanted = helpers;
        m_finished = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    work(0);
    std::unique_lock<std::mutex> lk(m_mutex);
    // m_work points at the caller's function object, so Run must not return while a helper may
    // still be inside it.
    m_done.wait(lk, [&] { return m_finished == m_wanted; });
    m_work = nullptr;
    // A helper left out of this round that wakes only now fails the index test and never touches
    // the null m_work.
    m_wanted = 0;
}

}  // namespace kestrum_store
