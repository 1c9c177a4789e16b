// Calibration of many catchments at once: one problem at a time per
// thread, taken in order from a shared counter. Each problem is solved
// exactly as orvalis_calibrate solves it alone, so results do not depend on
// the number of threads.
#include "orvalis.h"

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <thread>

extern "C" int orvalis_calibrate_many(int count, const orvalis_calibration* problems,
                                      orvalis_calibration_result* results, int threads)
{
    if (count < 0 || (count > 0 && (!problems || !results)) || threads < 0) return ORVALIS_E_ARGUMENT;
    if (count == 0) return ORVALIS_OK;
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    if (threads > count) threads = count;

    std::atomic<int> next{0};
    auto worker = [&]() {
        // Scratch flows, grown to the longest series this thread meets.
        std::unique_ptr<double[]> work;
        int capacity = 0;
        for (int i = next++; i < count; i = next++) {
            const int n = problems[i].n > 0 ? problems[i].n : 1;
            if (n > capacity) {
                work.reset(new (std::nothrow) double[static_cast<std::size_t>(n)]);
                capacity = work ? n : 0;
            }
            if (!work) {
                results[i].status = ORVALIS_E_MEMORY;
                continue;
            }
            orvalis_calibrate(&problems[i], work.get(), &results[i]);
        }
    };
    // Threads that cannot be started leave their share to the others; the
    // calling thread works too.
    // (A plain array: container instantiations would be exported with the
    // library's routines.)
    std::unique_ptr<std::thread[]> pool(new (std::nothrow) std::thread[threads - 1]);
    int started = 0;
    for (int t = 0; pool && t < threads - 1; ++t) {
        try {
            pool[t] = std::thread(worker);
            started = t + 1;
        } catch (const std::exception&) {
            break;
        }
    }
    worker();
    for (int t = 0; t < started; ++t) pool[t].join();
    return ORVALIS_OK;
}
