/*
 * Answers whether an array fits under the cap and words the refusal when it does not, both through
 * result_cap, which looks the cap up afresh on each call. The only state is set_cap, one atomic
 * value shared by the whole process. The refusal does not look for the argument to blame: the
 * caller passes its number, such as the one size_argument finds.
 */
#include "catalog/result_cap.h"

#include "orvalis.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orvalis {

namespace {

// The cap set by orvalis_set_result_cap; 0: none set.
std::atomic<long long> set_cap{0};

// A positive whole number of elements from the environment, or 0.
long long environment_cap()
{
    const char* text = std::getenv("ORVALIS_MAX_RESULT_ELEMENTS");
    if (text == nullptr || *text == '\0') return 0;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The whole text must be consumed: "2e9" stops at the e and counts as no cap given.
    if (errno != 0 || end == text || *end != '\0' || value <= 0) return 0;
    return value;
}

double gibibytes(long long elements)
{
    return static_cast<double>(elements) * static_cast<double>(sizeof(double)) / 1073741824.0;
}

} // namespace

long long result_cap()
{
    const long long chosen = set_cap.load(std::memory_order_relaxed);
    if (chosen > 0) return chosen;
    const long long from_environment = environment_cap();
    return from_environment > 0 ? from_environment : ORVALIS_DEFAULT_RESULT_CAP;
}

bool within_result_cap(long long rows, long long cols)
{
    if (rows <= 0 || cols <= 0) return true;
    const long long cap = result_cap();
    // Dividing the cap avoids a product that could overflow: with a cap of 10 and 3 columns, 10 /
    // 3 = 3, so 3 rows pass and 4 do not.
    return rows <= cap / cols;
}

int size_argument(const FunctionDescription& f, int r)
{
    if (f.size_input > 0) return f.size_input;
    const SizeRule& rows = f.results[r].rows;
    // Size rules number inputs from 0 and messages from 1; the rows' rule is tried before the
    // columns'.
    if (rows.kind != SizeRule::fixed) return rows.value + 1;
    const SizeRule& cols = f.results[r].cols;
    if (cols.kind != SizeRule::fixed) return cols.value + 1;
    return 0;
}

std::string over_cap_refusal(const char* name, int input, const char* what, long long rows, long long cols,
                             const char* raise)
{
    const long long cap = result_cap();
    char text[512];
    // Multiplied as doubles, since a refused rows * cols may not fit in a long long.
    const double asked = static_cast<double>(rows) * static_cast<double>(cols) * sizeof(double) / 1073741824.0;
    char argument[64] = "the input arguments";
    if (input > 0) std::snprintf(argument, sizeof argument, "input argument #%d", input);
    std::snprintf(text, sizeof text,
                  "%s: Wrong value for %s: %s of %lld-by-%lld (%.1f GiB) is over the cap of %lld elements "
                  "(%.1f GiB) per array; %s.",
                  name, argument, what, rows, cols, asked, cap, gibibytes(cap), raise);
    return text;
}

} // namespace orvalis

extern "C" long long orvalis_set_result_cap(long long elements)
{
    // The value returned is the cap that was in force, which may have come from the environment or
    // the default.
    const long long before = orvalis::result_cap();
    orvalis::set_cap.store(elements > 0 ? elements : 0, std::memory_order_relaxed);
    return before;
}

extern "C" long long orvalis_result_cap(void)
{
    return orvalis::result_cap();
}
