#include "io/ordered_work.h"

#include <condition_variable>
#include <mutex>
#include <queue>

namespace orvalis::io {

namespace {

class Workers {
public:
    explicit Workers(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            std::thread([this] { work(); }).detach();
    }
    void add(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            jobs_.push(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop();
            }
            job(); // a packaged task: what it throws stays in its future
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::queue<std::function<void()>> jobs_;
};

} // namespace

void run_on_workers(std::function<void()> job)
{
    // Never destroyed: the workers wait for jobs until the process ends, and
    // nothing they use goes away before them.
    static Workers* const workers = new Workers(format_threads());
    workers->add(std::move(job));
}

} // namespace orvalis::io
