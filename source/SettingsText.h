#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
#include <vector>

// Settings as text a person can read, edit and type: one "ID=value" line per parameter, values in
// plain units. The same texts are what `sombrix2-render --set` takes, what the editor copies to
// and pastes from the clipboard, and what the exact-value field of a knob accepts.
namespace settingstext
{
// Longer texts are no value: reading them would only cost time.
constexpr int maximumValueLength = 64;
// A whole paste of settings is some 500 characters; a clipboard holding more than this is refused
// unread, as the state reader refuses what could exhaust memory.
constexpr int maximumSettingsLength = 64 * 1024;

// A decimal number as people write it: "110", "-3.5", "+.5", "1e3". Nothing else, and nothing
// infinite or NaN.
std::optional<double> readNumber (const juce::String& text);

// A value for `parameter` as a user types it: a number with or without the parameter's unit
// ("110", "110 Hz", "1.2k", "1.2 kHz", "-3.5 dB", "40 %"), or one of the parameter's own texts
// ("8x", "on"). Gives the plain value, not clamped to the range; nothing for text that is not a
// value of this parameter.
std::optional<float> readValue (const juce::RangedAudioParameter& parameter, const juce::String& text);

// Why readValue reads no value from `text`, as a short sentence for the user ("'loud' is not a
// number"); empty when it reads one.
juce::String whyNoValue (const juce::RangedAudioParameter& parameter, const juce::String& text);

// The parameter's current value as readValue reads it back: the number at the parameter's own
// resolution without a unit, or the text of a choice or switch ("4x", "on").
juce::String valueText (const juce::RangedAudioParameter& parameter);

// Every parameter of the processor as "ID=value", one per line, in the processor's order.
juce::String writeSettings (juce::AudioProcessor& processor);

struct ReadSettings
{
    // Plain values, each within its parameter's range.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    // What could not be read, one short sentence each, in the text's order.
    juce::StringArray problems;
};

// Reads "ID=value" lines (blank lines are skipped). A line with an unknown ID, a value that is not
// one of that parameter's, or a value outside its range gives a problem and no value; the others
// are read. A text longer than maximumSettingsLength is not read at all.
ReadSettings readSettings (juce::AudioProcessor& processor, const juce::String& text);

// One line for the editor's message line: how many settings were pasted, and the first thing
// that could not be read, with how many more there were.
juce::String describePaste (const ReadSettings& read);
} // namespace settingstext
