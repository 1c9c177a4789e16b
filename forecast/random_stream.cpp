// The uniform numbers of the forecast members: a counter-based SplitMix64
// (Steele, Lea & Flood 2014, "Fast splittable pseudorandom number
// generators"). Draw i of the stream of (seed, day, member) is the mixing
// function of a counter derived from the four, so that a member's numbers
// do not depend on the order in which members, issue dates or threads take
// them.
#include "orvalis.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// SplitMix64's output function of a state.
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

extern "C" double orvalis_forecast_uniform(unsigned long long seed, long long day, long long member, long long draw)
{
    // The stream's key: seed, day and member folded in one after another,
    // each through the mixing function, so that neighbouring keys share no
    // counter values.
    std::uint64_t key = mix(static_cast<std::uint64_t>(seed) + kGolden);
    key = mix((key ^ static_cast<std::uint64_t>(day)) + kGolden);
    key = mix((key ^ static_cast<std::uint64_t>(member)) + kGolden);
    const std::uint64_t z = mix(key + (static_cast<std::uint64_t>(draw) + 1) * kGolden);
    // The top 53 bits, centred in their interval: in (0, 1), never 0 or 1.
    return (static_cast<double>(z >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}
