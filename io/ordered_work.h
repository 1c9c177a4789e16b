// Blocks of rows computed or formatted on worker threads while the caller
// reads and runs the next ones, their texts written in the order the blocks
// came. The text of a block is the same whichever thread makes it, so the
// output is byte for byte that of one thread.
#ifndef ORVALIS_IO_ORDERED_WORK_H
#define ORVALIS_IO_ORDERED_WORK_H

#include "io/text_io.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace orvalis::io {

// Threads that format at once: those of the machine, from 1 to 8.
inline std::size_t format_threads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(n, 1, 8);
}

// Runs job on one of format_threads() threads kept for the whole run (made
// at the first call), jobs taken in the order given. Keeping the threads
// keeps their memory: the buffers of one block serve the next.
void run_on_workers(std::function<void()> job);

// The text of a block: rows written from data() up to end, at most the room
// asked for.
class BlockText {
public:
    BlockText() = default;
    explicit BlockText(std::size_t room) : data_(new char[room]) {}
    char* data() { return data_.get(); }
    void set_end(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view view() const { return std::string_view(data_.get(), size_); }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// n rows of at most row_room characters each, row(i, at) writing row i at
// at and returning its end.
template <class Row>
BlockText format_rows(std::size_t n, std::size_t row_room, Row row)
{
    BlockText text(n * row_room + 1);
    char* at = text.data();
    for (std::size_t i = 0; i < n; ++i)
        at = row(i, at);
    text.set_end(at);
    return text;
}

// Tasks giving a BlockText each, run on the worker threads, at most
// in_flight at once; each writes its text to out once the task before it has
// written its own, so the texts go out in the order submitted and the
// caller's thread never waits on a write. A task's exception (a write error
// included) comes out of the submit() or finish() that collects it; the
// tasks after a failed one write nothing. The destructor waits for the tasks
// still to run. Once a task is submitted, out is the tasks' until finish().
//
// A task only waits for the one before it, and the workers take tasks in
// the order given: the earliest task not done is always running, so tasks
// never wait on each other in a circle, however few workers there are.
class OrderedOutput {
public:
    explicit OrderedOutput(OutputFile& out, std::size_t in_flight = format_threads())
        : out_(out), in_flight_(std::max<std::size_t>(in_flight, 1))
    {
    }
    ~OrderedOutput()
    {
        for (const std::shared_future<void>& f : pending_)
            f.wait();
    }
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    template <class Task>
    void submit(Task task)
    {
        if (pending_.size() >= in_flight_)
            collect_first();
        auto job = std::make_shared<std::packaged_task<void()>>([this, task = std::move(task),
                                                                 before = last_]() mutable {
            // The task and the link to the one before are let go here: the
            // state of a finished task outlives it, and must not keep the
            // blocks of every task before alive.
            const BlockText text = Task(std::move(task))();
            if (before.valid())
                std::exchange(before, {}).get(); // rethrows the failure of a task before
            out_.put(text.view());
            out_.flush_if_full();
        });
        last_ = job->get_future().share();
        pending_.push_back(last_);
        run_on_workers([job] { (*job)(); });
    }
    // Waits until every text is written.
    void finish()
    {
        while (!pending_.empty())
            collect_first();
    }

private:
    void collect_first()
    {
        const std::shared_future<void> first = std::move(pending_.front());
        pending_.pop_front();
        first.get();
    }

    OutputFile& out_;
    std::size_t in_flight_;
    std::deque<std::shared_future<void>> pending_;
    std::shared_future<void> last_;
};

} // namespace orvalis::io

#endif
