// A set of whole numbers kept as its runs of consecutive values, in order: the indexes of a
// drawing's events, which are one run however many there are unless rows were taken out between.
#pragma once

#include <utility>
#include <vector>

namespace kestrum_store {

class IndexRuns {
public:
    // The values first..last (none when last < first).
    static IndexRuns Range(long long first, long long last);
    // The values of values, in any order, each as often as it comes.
    static IndexRuns Of(std::vector<long long>&& values);

    // Adds other's values: in one pass over both sets, or, for values after every one held (a
    // history written on), at the end.
    void Add(const IndexRuns& other);
    bool Empty() const { return m_runs.empty(); }
    // The first value of this set that other lacks; false when it lacks none.
    bool FirstLackedBy(const IndexRuns& other, long long& value) const;

    bool operator==(const IndexRuns& o) const { return m_runs == o.m_runs; }
    bool operator!=(const IndexRuns& o) const { return !(*this == o); }

private:
    using Run = std::pair<long long, long long>;
    // Appends run to runs, whose last run begins no later: joined to that run where they meet.
    static void Append(std::vector<Run>& runs, const Run& run);

    // Disjoint and apart (a gap of at least one value between runs), in order: so one set has one
    // form, and two sets are equal when their runs are.
    std::vector<Run> m_runs;  // first, last
};

}  // namespace kestrum_store
