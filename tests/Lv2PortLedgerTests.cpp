// The rule that keeps an LV2 host's control ports and the plug-in's parameters one setting, driven
// as hosts drive it: a port is taken up when the host moves it, and only then, whatever the host
// restores and in whichever order it replays its ports.
#include "Lv2PortLedger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

// One port of a host: what it holds, and the plug-in's parameter that the ledger drives.
struct OnePort
{
    explicit OnePort (float defaultValue)
        : ledger ({ defaultValue })
        , port (defaultValue)
        , parameter (defaultValue)
    {
    }

    void block()
    {
        if (const auto taken = ledger.takeUp (0, port))
            parameter = *taken;
        ledger.endOfBlock();
    }

    lv2ports::PortLedger ledger;
    float port;
    float parameter;
};

TEST (Lv2PortLedger, APortIsTakenUpWhenTheHostMovesItAndOnlyThen)
{
    OnePort host (0.0f);
    host.block();
    EXPECT_EQ (host.parameter, 0.0f);

    host.port = 4.0f;
    host.block();
    EXPECT_EQ (host.parameter, 4.0f);

    // The plug-in changed itself (its editor with no UI open to tell the host): the port, left
    // where it was, does not pull it back, block after block.
    host.parameter = -2.0f;
    host.block();
    host.block();
    EXPECT_EQ (host.parameter, -2.0f);

    // NaN is no value.
    host.port = nan;
    host.block();
    EXPECT_EQ (host.parameter, -2.0f);

    host.port = 1.0f;
    host.block();
    EXPECT_EQ (host.parameter, 1.0f);
}

TEST (Lv2PortLedger, TheHostsCopyOfWhatTheUiWroteIsNoChangeButTheHostsNextMoveIs)
{
    OnePort host (0.0f);
    host.port = 3.0f;
    host.block();

    // The editor sets 5 and the UI writes it; blocks may run before the host's copy arrives.
    host.parameter = 5.0f;
    host.ledger.wrote (0, 5.0f);
    host.block();
    EXPECT_EQ (host.parameter, 5.0f);
    host.port = 5.0f;
    host.block();
    EXPECT_EQ (host.parameter, 5.0f);

    // The host's automation moves it on.
    host.port = 3.0f;
    host.block();
    EXPECT_EQ (host.parameter, 3.0f);
    EXPECT_EQ (host.ledger.held (0), 3.0f);
}

// What the state set must stay set however the host brings its ports along.
struct RestoreCase
{
    const char* name;
    const char* host;
    float portBefore;    // what the host's port holds when the state is restored
    float portAtSave;    // what the port held when the state was saved (NaN: a state from before ports)
    bool replays;        // the host puts the saved port values back
    bool replayIntoCopy; // ... into a copy it hands over at the next block, set before the state
};

class Lv2PortLedgerRestore : public ::testing::TestWithParam<RestoreCase>
{
};

TEST_P (Lv2PortLedgerRestore, TheStatesSettingStaysAndTheHostsNextMoveApplies)
{
    const auto& restore = GetParam();
    constexpr auto stateSetting = -3.0f;

    OnePort host (0.0f);
    host.port = restore.portBefore;
    host.block();

    std::optional<float> copy;
    if (restore.replays && restore.replayIntoCopy)
        copy = restore.portAtSave;
    host.parameter = stateSetting;
    host.ledger.restored (0, host.port, restore.portAtSave);
    if (restore.replays && !restore.replayIntoCopy)
        host.port = restore.portAtSave;
    if (copy)
        host.port = *copy;

    for (int block = 0; block < 3; ++block)
        host.block();
    EXPECT_EQ (host.parameter, stateSetting) << restore.host;

    // Any value the host then moves its port to applies, the value the state was saved
    // against included (a switch turned back).
    for (const auto moved : { 7.0f, restore.portAtSave, restore.portBefore })
    {
        if (std::isnan (moved) || moved == host.port)
            continue;
        host.port = moved;
        host.block();
        EXPECT_EQ (host.parameter, moved) << restore.host;
    }
}

INSTANTIATE_TEST_SUITE_P (
    HostsOrders,
    Lv2PortLedgerRestore,
    ::testing::Values (
        RestoreCase{ "Lilv", "lilv: the state, then the ports", 0.0f, 6.0f, true, false },
        RestoreCase{
            "Ardour", "Ardour: the ports into a copy, the state, the copy at the block", 0.0f, 6.0f, true, true },
        RestoreCase{ "PortsMovedThenStateAndPorts",
                     "the ports moved first, then the state and its ports",
                     2.0f,
                     6.0f,
                     true,
                     false },
        RestoreCase{
            "PortsMovedThenStateAlone", "the ports moved first, then the state alone", 2.0f, 6.0f, false, false },
        RestoreCase{
            "StateFromBeforePorts", "a state saved before the parameters were ports", 2.0f, nan, false, false },
        RestoreCase{ "StateWithAgreeingPorts", "a state saved with its ports agreeing", 0.0f, -3.0f, true, false }),
    [] (const auto& restoreCase) { return std::string (restoreCase.param.name); });

TEST (Lv2PortLedger, ARestoreForgetsWhatTheUiWroteBeforeIt)
{
    OnePort host (0.0f);
    host.ledger.wrote (0, 5.0f);
    host.parameter = -3.0f;
    host.ledger.restored (0, 0.0f, nan);

    // The host's copy of the old write arriving late is a move of the host's now.
    host.port = 5.0f;
    host.block();
    EXPECT_EQ (host.parameter, 5.0f);
}

TEST (Lv2PortLedger, PortValuesTravelWithAStateByTheirSymbolsExactly)
{
    const juce::StringArray symbols{ "knob5", "os", "lcutswitcH_power" };
    const std::vector<float> values{ 0.1f, 2.0f, -1.0e-7f };
    const auto text = lv2ports::writePortValues (symbols, values);

    const auto read = lv2ports::readPortValues (text, symbols);
    ASSERT_EQ (read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (read[i], values[i]) << symbols[(int) i];

    // A later version's text: a port this one lacks, one missing, one unreadable, a non-finite.
    const auto fromLater = lv2ports::readPortValues ("knob99 1.5\nknob5 2.5\nos two\nlcutswitcH_power inf\n", symbols);
    EXPECT_EQ (fromLater[0], 2.5f);
    EXPECT_TRUE (std::isnan (fromLater[1]));
    EXPECT_TRUE (std::isnan (fromLater[2]));
    EXPECT_TRUE (std::isnan (lv2ports::readPortValues ({}, symbols)[0]));
}
} // namespace
