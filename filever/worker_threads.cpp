#include "worker_threads.h"

#include "library_answers.h"
#include "output.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Fewer items than this per worker do not pay for the worker's context.
constexpr std::size_t kMinItemsPerWorker = 16;
// Bounds the threads one command starts, whatever -j asks.
constexpr unsigned kMaxWorkers = 256;
constexpr unsigned kMaxDefaultWorkers = 8;
// Items per chunk: small enough that the workers share a list of files of
// unequal sizes evenly, large enough that taking a chunk costs nothing.
constexpr std::size_t kMaxChunkItems = 64;
// Chunks done ahead of the one being written, per worker: bounds the output
// kept in memory.
constexpr std::size_t kChunksAheadPerWorker = 8;
// A chunk whose output has grown to this waits until it may be written.
constexpr std::size_t kHeldBytes = 4 * ChunkOutput::kSpillBytes;
constexpr std::size_t kNoChunk = SIZE_MAX;

struct Chunk {
    std::string out;
    int status = kStatusOk;
    bool done = false;
};

// The chunks, and what the threads share about them. Guarded by mutex.
class ChunkTable {
public:
    ChunkTable(std::size_t count, std::size_t chunkItems, std::size_t ahead)
        : count_(count), chunkItems_(chunkItems), chunks_((count + chunkItems - 1) / chunkItems), ahead_(ahead) {}

    std::size_t Chunks() const { return chunks_.size(); }

    // A worker's loop: takes the next chunk while there is one and room
    // ahead of the writer, and does it in the worker's own context.
    void Work(const ChunkJob &job, FILEVERCONTEXT &context) {
        std::unique_lock lock(mutex_);
        for (;;) {
            room_.wait(lock, [&] { return stop_ || next_ >= chunks_.size() || next_ < written_ + ahead_; });
            if (stop_ || next_ >= chunks_.size())
                return;
            const std::size_t k = next_++;
            lock.unlock();
            ChunkOutput out([this, k](std::string &text) { Spill(k, text); });
            const std::size_t begin = k * chunkItems_;
            const int status = job(begin, std::min(count_, begin + chunkItems_), context, out);
            lock.lock();
            chunks_[k].out = std::move(out.text);
            chunks_[k].status = status;
            chunks_[k].done = true;
            if (k == written_)
                ready_.notify_one();
        }
    }

    // The writer's loop: the chunks' outputs in order, as each is done.
    // While it waits for chunk k, every chunk before it is written, and the
    // worker of chunk k may write through it (Spill).
    int Write() {
        Output writer(STDOUT_FILENO);
        int status = kStatusOk;
        {
            const std::lock_guard lock(mutex_);
            writer_ = &writer;
        }
        for (std::size_t k = 0; k < chunks_.size() && !writer.Failed(); ++k) {
            std::string out;
            {
                std::unique_lock lock(mutex_);
                waiting_ = k;
                head_.notify_all();
                ready_.wait(lock, [&] { return chunks_[k].done; });
                waiting_ = kNoChunk;
                out = std::move(chunks_[k].out);
                status = WorseStatus(status, chunks_[k].status);
                written_ = k + 1;
            }
            room_.notify_all();
            writer.Buffer() += out;
            writer.Gathered();
        }
        const int finished = FinishStandardOutput(writer);
        {
            const std::lock_guard lock(mutex_);
            writer_ = nullptr;
        }
        if (finished != kStatusOk) {
            Stop();
            return kStatusUnreadable;
        }
        return status;
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        head_.notify_all();
    }

    // Chunk k's worker offers its output so far: it is written when the
    // writer waits for chunk k; past kHeldBytes the worker waits for that.
    // Once the work has stopped, nothing more will be written.
    void Spill(std::size_t k, std::string &text) {
        std::unique_lock lock(mutex_);
        if (text.size() >= kHeldBytes)
            head_.wait(lock, [&] { return stop_ || waiting_ == k; });
        if (stop_) {
            text.clear();
            return;
        }
        if (waiting_ != k || writer_ == nullptr)
            return;
        writer_->Buffer() += text;
        text.clear();
        writer_->Gathered();
    }

private:
    const std::size_t count_;
    const std::size_t chunkItems_;
    std::vector<Chunk> chunks_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable ready_;  // the chunk the writer waits for is done
    std::condition_variable room_;   // a chunk was written, or the work ends
    std::condition_variable head_;   // the writer waits for another chunk, or the work ends
    std::size_t next_ = 0;           // the next chunk to take
    std::size_t written_ = 0;        // chunks written out
    std::size_t waiting_ = kNoChunk;  // the chunk the writer waits for, all before it written
    Output *writer_ = nullptr;        // the writer's output while it writes
    bool stop_ = false;
};

// All items here, in the main thread's context.
int RunHere(std::size_t count, const ChunkJob &job) {
    Output writer(STDOUT_FILENO);
    const auto write = [&writer](std::string &text) {
        writer.Buffer() += text;
        text.clear();
        writer.Gathered();
    };
    int status = kStatusOk;
    for (std::size_t begin = 0; begin < count && !writer.Failed(); begin += kMaxChunkItems) {
        ChunkOutput out(write);
        status = WorseStatus(status, job(begin, std::min(count, begin + kMaxChunkItems), MainContext(), out));
        write(out.text);
    }
    return WorseStatus(status, FinishStandardOutput(writer));
}

}  // namespace

// The processors this process may run on, which a CPU set (taskset, a
// container's quota of processors) may make fewer than those online.
unsigned DefaultWorkers() {
    long usable = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        usable = CPU_COUNT(&set);
    if (usable < 1)
        usable = sysconf(_SC_NPROCESSORS_ONLN);
    if (usable < 1)
        return 1;
    return static_cast<unsigned>(std::min<long>(usable, kMaxDefaultWorkers));
}

int RunInThreads(std::size_t count, unsigned workers, const ChunkJob &job) {
    const std::size_t useful = std::max<std::size_t>(1, count / kMinItemsPerWorker);
    const std::size_t wanted = std::min<std::size_t>({workers, useful, kMaxWorkers});
    if (wanted <= 1)
        return RunHere(count, job);

    const std::size_t chunkItems = std::clamp<std::size_t>(count / (wanted * kChunksAheadPerWorker), 1, kMaxChunkItems);
    ChunkTable table(count, chunkItems, wanted * kChunksAheadPerWorker);
    std::vector<std::thread> threads;
    threads.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([&table, &job] {
                // Each worker's context lives on the heap: it is larger than
                // some thread stacks have room for.
                const std::unique_ptr<FILEVERCONTEXT> context(new FILEVERCONTEXT);
                (void)FileVerInitContext(context.get());
                table.Work(job, *context);
            });
        } catch (const std::system_error &) {
            break;  // the threads started do all
        }
    }
    if (threads.empty())
        return RunHere(count, job);
    const int status = table.Write();
    for (std::thread &thread : threads)
        thread.join();
    return status;
}
