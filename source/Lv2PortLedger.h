#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace lv2ports
{
// The rule by which the LV2 host's control ports and the plug-in's parameters stay one setting.
//
// The parameters are what plays; a port is the host's view of one. A port is taken up only when
// the host moves it: its value is a change when it differs from what the port held when the
// plug-in last looked, and is none of the values the plug-in knows the host is about to put there:
//   - the value the plug-in last wrote to the port itself, through its UI: the host's copy of an
//     editor's move, a preset loaded in the editor, an undo, arriving a block or so later;
//   - the value the port held when the state being restored was saved, until the block after the
//     restore: hosts save their ports beside the state and replay them after it (lilv, jalv), or
//     before it into a copy they hand over at the next block (Ardour).
// So a host that restores a state and replays its ports, in either order, changes nothing the
// state set; a port the host leaves as it was changes nothing; a port the host or its automation
// moves sets its parameter. Whatever the plug-in changes itself, the UI writes to the port, and
// opening the UI writes each parameter whose port holds something else: from then on the host
// shows, saves and automates what plays.
//
// Each port is touched by the audio thread (takeUp, endOfBlock), the UI's thread (wrote) and the
// thread a host restores on (restored), any of them while another runs.
class PortLedger
{
public:
    // Before the first block each port counts as holding its default.
    explicit PortLedger (const std::vector<float>& defaults);

    size_t size() const noexcept { return numPorts; }

    // Audio thread, before each block, for each connected port: the value its parameter is to take,
    // if the port moved. NaN is no value.
    std::optional<float> takeUp (size_t port, float value) noexcept;

    // Audio thread, after the ports of a block were taken up.
    void endOfBlock() noexcept;

    // The plug-in is writing `value` to the port through the host.
    void wrote (size_t port, float value) noexcept;

    // A state was restored while the port held `valueNow`. `valueAtSave` is what the port held when
    // the state was saved (NaN when the state does not say: it was saved before the ports existed).
    void restored (size_t port, float valueNow, float valueAtSave) noexcept;

    // What the port held when the plug-in last looked: saved with a state, and what the UI writes
    // a parameter over when it opens.
    float held (size_t port) const noexcept;

private:
    struct Port
    {
        std::atomic<float> held{ 0.0f };
        std::atomic<float> fromUi{ 0.0f };
        std::atomic<float> fromState{ 0.0f };
    };

    size_t numPorts;
    std::unique_ptr<Port[]> ports;
    // Blocks left in which a restored state's port values arrive as the host's replay of it.
    std::atomic<int> replayBlocksLeft{ 0 };
};

// The port values a state was saved against, as text kept beside the state: a line per port,
// its symbol and its value. Keyed by symbol, so that a state read by a version with more or fewer
// ports finds the ones it knows.
juce::String writePortValues (const juce::StringArray& symbols, const std::vector<float>& values);

// The value of each of `symbols` in `text`, NaN for each the text does not give.
std::vector<float> readPortValues (const juce::String& text, const juce::StringArray& symbols);
} // namespace lv2ports
