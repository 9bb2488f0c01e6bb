#pragma once
// Counts heap allocations made on this thread while an instance is alive, to show that a code
// path never allocates. The replacement operator new lives in its own file so that the compiler
// never sees it together with the code it counts.

namespace dino::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// Allocations on this thread since construction.
    int Count() const;
};

} // namespace dino::test
