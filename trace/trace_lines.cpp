// The trace switch: off, standard output (the default) or a receiver. Each
// text is formatted into a buffer of its own and handed on in one piece, so
// that texts of concurrent calls never split or interleave: standard output
// takes it in one stdio call, a receiver is called under a lock.
#include "trace/trace_lines.h"
#include "orvalis.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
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
    if (!trace_wanted()) return;
    char text[kTextLength];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    trace_emit(text);
}

void trace_emit(const char* text)
{
    const int mode = g_mode.load(std::memory_order_acquire);
    if (mode == ORVALIS_TRACE_OFF) return;
    if (mode == ORVALIS_TRACE_PRINT) {
        std::fputs(text, stdout);
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_receiver != nullptr) g_receiver(text, g_context);
}

TraceLine& TraceLine::text(const char* s)
{
    const std::size_t n = std::strlen(s);
    std::memcpy(text_ + length_, s, n);
    length_ += static_cast<int>(n);
    return *this;
}

TraceLine& TraceLine::pad_from(char* start, int width)
{
    char* const end = text_ + length_;
    const int written = static_cast<int>(end - start);
    if (written < width) {
        const int pad = width - written;
        std::memmove(start + pad, start, static_cast<std::size_t>(written));
        std::memset(start, ' ', static_cast<std::size_t>(pad));
        length_ += pad;
    }
    return *this;
}

TraceLine& TraceLine::integer(int value, int width)
{
    // Digits from the last, in unsigned arithmetic so that INT_MIN has its
    // magnitude. (std::to_chars on integers would export its digit table
    // from the library.)
    char digits[16];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    char* const start = text_ + length_;
    char* at = start;
    if (value < 0) *at++ = '-';
    while (n > 0) *at++ = digits[--n];
    length_ = static_cast<int>(at - text_);
    return pad_from(start, width);
}

TraceLine& TraceLine::fixed(double value, int width, int precision)
{
    char* const start = text_ + length_;
    char* at = start;
    if (std::isnan(value)) {
        // printf shows the sign of a NaN; to_chars need not.
        if (std::signbit(value)) *at++ = '-';
        std::memcpy(at, "nan", 3);
        at += 3;
    } else {
        at = std::to_chars(start, text_ + kLength, value, std::chars_format::fixed, precision).ptr;
    }
    length_ = static_cast<int>(at - text_);
    return pad_from(start, width);
}

void TraceLine::emit()
{
    text_[length_] = '\0';
    trace_emit(text_);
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
