// Work over a list cut into chunks that worker threads take in turn, each
// thread with a library context of its own; the chunks' outputs are written
// to standard output in list order, so the output is byte for byte that of
// one thread doing all.
#ifndef FILEVER_COMMAND_WORKER_THREADS_H
#define FILEVER_COMMAND_WORKER_THREADS_H

#include <filever.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

// Where the output of a chunk of items goes: its lines are appended to
// text, and Spill is called now and then. Spill hands the text gathered so
// far on to standard output once every chunk before this one has been
// written, so that an item with a vast output (every text of a file that
// holds millions) is not kept whole; past a bound, it waits until then.
class ChunkOutput {
public:
    // Bytes gathered before Spill hands them on.
    static constexpr std::size_t kSpillBytes = std::size_t{1} << 20;

    explicit ChunkOutput(std::function<void(std::string &text)> spill) : spill_(std::move(spill)) {}

    std::string text;

    void Spill() {
        if (text.size() >= kSpillBytes)
            spill_(text);
    }

private:
    std::function<void(std::string &text)> spill_;
};

// Does items [begin, end) in the context given, appending their output to
// out; returns their most serious status (0, 1 or 3).
using ChunkJob = std::function<int(std::size_t begin, std::size_t end, FILEVERCONTEXT &context, ChunkOutput &out)>;

// Runs job over count items in at most `workers` threads, none for a list
// too short to gain from them (then job runs here, in the main thread's
// context). Returns the most serious status of all chunks; a failure to
// write standard output is reported, ends the work and gives status 3.
int RunInThreads(std::size_t count, unsigned workers, const ChunkJob &job);

// The default number of workers: the processors this process may run on,
// at most 8.
unsigned DefaultWorkers();

#endif  // FILEVER_COMMAND_WORKER_THREADS_H
