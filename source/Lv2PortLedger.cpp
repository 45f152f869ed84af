#include "Lv2PortLedger.h"

#include "Lv2Ports.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lv2ports
{
namespace
{
    constexpr auto none = std::numeric_limits<float>::quiet_NaN();
    constexpr auto relaxed = std::memory_order_relaxed;

    // The block after a restore is the one whose ports a host replays (Ardour hands its copy over
    // at the next block); a restore on another thread may land while a block runs, so that one
    // does not count.
    constexpr auto blocksForAReplay = 2;
} // namespace

PortLedger::PortLedger (const std::vector<float>& defaults)
    : numPorts (defaults.size())
    , ports (std::make_unique<Port[]> (defaults.size()))
{
    for (size_t i = 0; i < numPorts; ++i)
    {
        ports[i].held.store (defaults[i]);
        ports[i].fromUi.store (none);
        ports[i].fromState.store (none);
    }
}

std::optional<float> PortLedger::takeUp (size_t port, float value) noexcept
{
    auto& entry = ports[port];
    if (std::isnan (value) || value == entry.held.load (relaxed))
        return std::nullopt;

    entry.held.store (value, relaxed);
    if (value == entry.fromUi.load (relaxed) || value == entry.fromState.load (relaxed))
        return std::nullopt;

    // The host moved the port: what the plug-in wrote there before is history.
    entry.fromUi.store (none, relaxed);
    return value;
}

void PortLedger::endOfBlock() noexcept
{
    if (replayBlocksLeft.load (relaxed) <= 0 || replayBlocksLeft.fetch_sub (1, relaxed) != 1)
        return;
    for (size_t i = 0; i < numPorts; ++i)
        ports[i].fromState.store (none, relaxed);
}

void PortLedger::wrote (size_t port, float value) noexcept
{
    ports[port].fromUi.store (value, relaxed);
}

void PortLedger::restored (size_t port, float valueNow, float valueAtSave) noexcept
{
    auto& entry = ports[port];
    if (!std::isnan (valueNow))
        entry.held.store (valueNow, relaxed);
    entry.fromState.store (valueAtSave, relaxed);
    // The state replaced whatever the UI wrote before it.
    entry.fromUi.store (none, relaxed);
    replayBlocksLeft.store (blocksForAReplay, relaxed);
}

float PortLedger::held (size_t port) const noexcept
{
    return ports[port].held.load (relaxed);
}

juce::String writePortValues (const juce::StringArray& symbols, const std::vector<float>& values)
{
    juce::String text;
    for (size_t i = 0; i < values.size() && (int) i < symbols.size(); ++i)
        text << symbols[(int) i] << ' ' << turtleNumber (values[i]) << '\n';
    return text;
}

std::vector<float> readPortValues (const juce::String& text, const juce::StringArray& symbols)
{
    std::vector<float> values (static_cast<size_t> (symbols.size()), none);
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto symbol = line.upToFirstOccurrenceOf (" ", false, false);
        const auto number = line.fromFirstOccurrenceOf (" ", false, false).trim().toStdString();
        const auto index = symbols.indexOf (symbol);
        if (index < 0 || number.empty())
            continue;

        float value = none;
        const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);
        if (error == std::errc() && end == number.data() + number.size() && std::isfinite (value))
            values[(size_t) index] = value;
    }
    return values;
}
} // namespace lv2ports
