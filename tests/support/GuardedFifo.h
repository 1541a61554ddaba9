// A FIFO for tests of code that must never wait on one. The code that reads it runs under the
// guard, which tells a reader that waits from one that looks by whether the read returns: a
// reader that opens the FIFO without blocking, looks and closes it returns however loaded the
// machine is, while one that waits in the open for a writer never does. Only when the read has
// not returned within the tests' wait limit does the guard take it as waiting; it then opens
// the FIFO for writing without blocking (and closes it) until the read returns, so that the
// reader gets an empty file and the test fails instead of hanging.
#pragma once

#include <functional>
#include <string>

namespace pelorin_test {

class GuardedFifo {
public:
    /// Makes a FIFO at path.
    explicit GuardedFifo(const std::string& path);
    ~GuardedFifo();
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool made() const { return fifo_ >= 0; }

    /// Runs read on this thread: true when it waited on the FIFO, that is when it had not
    /// returned by the time the guard gave up on it and let it go.
    bool readerWaited(const std::function<void()>& read);

private:
    // Opens the FIFO for writing without blocking and closes it: a reader waiting in its open
    // goes on with an empty file. The FIFO is reached by what was made, wherever the code under
    // test has moved it since.
    void release() const;

    int fifo_ = -1;  // the FIFO (O_PATH)
};

/// Runs read under the guard when there is one (fifo not null), else as it is: whether it
/// waited on the FIFO.
bool ReaderWaitedOn(GuardedFifo* fifo, const std::function<void()>& read);

}  // namespace pelorin_test
