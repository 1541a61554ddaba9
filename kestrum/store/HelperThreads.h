// A few threads the process keeps for work that one thread shares out for a moment: the save
// thread compressing a batch of cells, a layer decoding the cells it loads at once. Kept rather
// than started for each batch: a new thread pays for its stack, its heap and its codec state
// in page faults on every batch.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrum_store {

class HelperThreads {
public:
    // The process's helpers (up to three, fewer on a machine of fewer cores), started on first
    // use; they live as long as the process.
    static HelperThreads& Shared();

    // Runs work(0) on the calling thread and work(1) ... work(n) on n helpers at once, n at most
    // `helpers`, and returns when every one has returned. n is 0 when the helpers are busy with
    // another caller's work: each call of work must therefore take its share of the work as it
    // goes (from a counter, say) until none is left, so that any number of them does it all.
    // The argument tells a call its own scratch space.
    void Run(unsigned helpers, const std::function<void(unsigned)>& work);

    unsigned Count() const { return unsigned(m_threads.size()); }

private:
    explicit HelperThreads(unsigned count);
    void Serve(unsigned index);

    std::mutex m_running;  // held by the caller whose work the helpers do
    std::mutex m_mutex;    // guards the four below
    std::condition_variable m_wake, m_done;
    const std::function<void(unsigned)>* m_work = nullptr;
    unsigned m_generation = 0;  // counts Run calls that hand out work
    unsigned m_wanted = 0;      // helpers that take part in this one
    unsigned m_finished = 0;    // helpers that are done with it
    std::vector<std::thread> m_threads;
};

}  // namespace kestrum_store
