// The chunks of the show command's work and their output: written in list
// order, and a chunk with a vast output written as it grows instead of held
// whole, by worker threads and by the main thread alike.
#include "capture_output.h"
#include "worker_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kItems = 64;
constexpr std::size_t kVastItem = 9;  // in the fifth chunk when four workers share 64 items
constexpr std::size_t kPiece = 256 * 1024;
constexpr std::size_t kPieces = 64;  // 16 MiB of output for the vast item

std::string Line(std::size_t item) { return "item " + std::to_string(item) + "\n"; }

std::string Expected() {
    std::string all;
    for (std::size_t i = 0; i < kItems; ++i)
        all += i == kVastItem ? std::string(kPiece * kPieces, 'v') : Line(i);
    return all;
}

// The job: a line per item, the vast item in pieces with a Spill after
// each; the first item is slow, so that later chunks are done before it.
// The most text a chunk held after a Spill is kept in *held.
ChunkJob Job(std::atomic<std::size_t> *held) {
    return [held](std::size_t begin, std::size_t end, FILEVERCONTEXT &, ChunkOutput &out) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (i != kVastItem) {
                out.text += Line(i);
                continue;
            }
            for (std::size_t p = 0; p < kPieces; ++p) {
                out.text.append(kPiece, 'v');
                out.Spill();
                std::size_t seen = held->load();
                while (out.text.size() > seen && !held->compare_exchange_weak(seen, out.text.size())) {
                }
            }
        }
        return 0;
    };
}

TEST(WorkerThreads, AVastChunkIsWrittenAsItGrowsAndInOrder) {
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::atomic<std::size_t> held{0};
        int status = -1;
        const Captured captured = CaptureOutput([&] { status = RunInThreads(kItems, workers, Job(&held)); });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(captured.out == Expected()) << "the output is not the items' in order";
        EXPECT_EQ(captured.err, "");
        // One worker writes whenever a spill is due; a worker whose chunk is
        // not next waits once it holds 4 MiB, until the chunks before it are
        // written.
        EXPECT_LT(held.load(), (workers == 1 ? 1 : 4) * ChunkOutput::kSpillBytes + kPiece);
    }
}

}  // namespace
