// The one limit of the tests' waits. A test waits for a condition, never for a time; the limit
// only says when a condition that has not come is taken as never coming, and is generous enough
// for a machine with every core busy.
#pragma once

namespace pelorin_test {

constexpr int kWaitLimitMs = 120000;

}  // namespace pelorin_test
