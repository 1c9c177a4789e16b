// The trace switch: off, standard output (the default) or a receiver. Each
// text is formatted into a buffer of its own and handed on in one piece, so
// that texts of concurrent calls never split or interleave: standard output
// takes it in one stdio call, a receiver is called under a lock.
#include "trace/trace_lines.h"
#include "orvalis.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int> g_mode{ORVALIS_TRACE_PRINT};
std::mutex g_lock; // guards the receiver, its context and their calls
orvalis_trace_receiver g_receiver = nullptr;
void* g_context = nullptr;

// Longest text: a conversion line whose three %17.6f fields hold numbers
// near the largest double (about 320 characters each).
constexpr int kTextLength = 2048;

} // namespace

bool trace_wanted()
{
    return g_mode.load(std::memory_order_acquire) != ORVALIS_TRACE_OFF;
}

void trace_printf(const char* format, ...)
{
    const int mode = g_mode.load(std::memory_order_acquire);
    if (mode == ORVALIS_TRACE_OFF) return;
    char text[kTextLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (mode == ORVALIS_TRACE_PRINT) {
        std::fputs(text, stdout);
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_receiver != nullptr) g_receiver(text, g_context);
}

extern "C" int orvalis_set_trace(int mode, orvalis_trace_receiver receiver, void* context)
{
    if (mode != ORVALIS_TRACE_PRINT && mode != ORVALIS_TRACE_OFF && mode != ORVALIS_TRACE_RECEIVER)
        return ORVALIS_E_ARGUMENT;
    if (mode == ORVALIS_TRACE_RECEIVER && receiver == nullptr) return ORVALIS_E_ARGUMENT;
    std::lock_guard<std::mutex> hold(g_lock);
    g_receiver = mode == ORVALIS_TRACE_RECEIVER ? receiver : nullptr;
    g_context = mode == ORVALIS_TRACE_RECEIVER ? context : nullptr;
    g_mode.store(mode, std::memory_order_release);
    return ORVALIS_OK;
}

extern "C" int orvalis_trace_mode(void)
{
    return g_mode.load(std::memory_order_acquire);
}
