// The runs of a set of whole numbers (see IndexRuns.h).
#include "kestrum/IndexRuns.h"

#include <algorithm>
#include <climits>

namespace kestrum_store {

namespace {

// value comes right after run's last (no value after LLONG_MAX).
bool Follows(long long value, const std::pair<long long, long long>& run) {
    return run.second != LLONG_MAX && value == run.second + 1;
}

}  // namespace

IndexRuns IndexRuns::Range(long long first, long long last) {
    IndexRuns runs;
    if (first <= last) runs.m_runs.emplace_back(first, last);
    return runs;
}

IndexRuns IndexRuns::Of(std::vector<long long>&& values) {
    if (!std::is_sorted(values.begin(), values.end())) std::sort(values.begin(), values.end());
    IndexRuns runs;
    for (long long v : values) Append(runs.m_runs, {v, v});
    return runs;
}

void IndexRuns::Append(std::vector<Run>& runs, const Run& run) {
    if (!runs.empty() && (run.first <= runs.back().second || Follows(run.first, runs.back())))
        runs.back().second = std::max(runs.back().second, run.second);
    else
        runs.push_back(run);
}

void IndexRuns::Add(const IndexRuns& other) {
    if (other.m_runs.empty()) return;
    if (m_runs.empty() || other.m_runs.front().first >= m_runs.back().first) {
        for (const Run& run : other.m_runs) Append(m_runs, run);
        return;
    }
    std::vector<Run> merged;
    merged.reserve(m_runs.size() + other.m_runs.size());
    auto a = m_runs.cbegin(), b = other.m_runs.cbegin();
    while (a != m_runs.cend() || b != other.m_runs.cend()) {
        const bool fromA = b == other.m_runs.cend() || (a != m_runs.cend() && a->first <= b->first);
        Append(merged, fromA ? *a++ : *b++);
    }
    m_runs.swap(merged);
}

bool IndexRuns::FirstLackedBy(const IndexRuns& other, long long& value) const {
    // other's runs are apart, so a run of this set is held only when one run of other holds it.
    auto o = other.m_runs.begin();
    for (const auto& run : m_runs) {
        while (o != other.m_runs.end() && o->second < run.first) ++o;
        if (o == other.m_runs.end() || o->first > run.first) {
            value = run.first;
            return true;
        }
        if (o->second < run.second) {
            value = o->second + 1;
            return true;
        }
    }
    return false;
}

}  // namespace kestrum_store
