// An allocator put in place of the report driver's for one report.
#ifndef FILEVER_TESTS_TEST_ALLOCATOR_H
#define FILEVER_TESTS_TEST_ALLOCATOR_H

#include "report_driver.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

// Puts an allocator in place of the driver's for one report: it records the
// sizes asked for, fails the allocations chosen (counted from 1), and frees
// at the end what it handed out.
class TestAllocator {
public:
    explicit TestAllocator(std::set<std::size_t> failing) : failing_(std::move(failing)) {
        current_ = this;
        previous_ = SetBufferAllocator(Allocate);
    }
    ~TestAllocator() {
        SetBufferAllocator(previous_);
        current_ = nullptr;
        for (void *block : blocks_)
            std::free(block);
    }
    TestAllocator(const TestAllocator &) = delete;
    TestAllocator &operator=(const TestAllocator &) = delete;

    const std::vector<std::size_t> &Asked() const { return asked_; }

private:
    static void *Allocate(std::size_t size) {
        TestAllocator &self = *current_;
        self.asked_.push_back(size);
        if (self.failing_.count(self.asked_.size()) != 0)
            return nullptr;
        void *block = std::malloc(size);  // exactly the size asked, so an overrun is caught
        self.blocks_.push_back(block);
        return block;
    }

    static inline TestAllocator *current_ = nullptr;
    std::set<std::size_t> failing_;
    std::vector<std::size_t> asked_;
    std::vector<void *> blocks_;
    BufferAllocator previous_;
};

#endif  // FILEVER_TESTS_TEST_ALLOCATOR_H
