#pragma once

// Block times as shares of the block period, kept as a log-spaced histogram so that an hour of
// blocks from dozens of instances costs a fixed few kilobytes and no allocation on the audio
// thread. Percentiles are read as the upper edge of their bin (0.5 % resolution).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace soak
{
class ShareHistogram
{
public:
    void add (double share) noexcept
    {
        ++total;
        sum += share;
        largest = std::max (largest, share);
        const auto position = std::log10 (std::max (share, lowest) / lowest) * binsPerDecade;
        ++bins[(size_t) std::min<double> ((double) bins.size() - 1.0, std::floor (position))];
    }

    std::uint64_t count() const noexcept { return total; }
    double mean() const noexcept { return total == 0 ? 0.0 : sum / (double) total; }
    double worst() const noexcept { return largest; }

    // The smallest share that at least `fraction` of the blocks stayed within.
    double percentile (double fraction) const noexcept
    {
        if (total == 0)
            return 0.0;
        const auto needed = (std::uint64_t) std::ceil (fraction * (double) total);
        std::uint64_t seen = 0;
        for (size_t bin = 0; bin < bins.size(); ++bin)
        {
            seen += bins[bin];
            if (seen >= needed)
                return std::min (largest, lowest * std::pow (10.0, (double) (bin + 1) / binsPerDecade));
        }
        return largest;
    }

private:
    static constexpr double lowest = 1e-6;
    static constexpr int binsPerDecade = 200;
    static constexpr int decades = 10; // up to 10^4 periods: anything longer shares the last bin

    std::array<std::uint64_t, (size_t) (decades* binsPerDecade + 1)> bins{};
    std::uint64_t total = 0;
    double sum = 0.0, largest = 0.0;
};
} // namespace soak
