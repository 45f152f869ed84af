// Settings pasted as text: what each kind of clipboard text changes, and what the editor's message
// line says about it. The copied text is also what sombrix2-render's --set takes.
#include "ParameterIds.h"
#include "PresetTestSupport.h"
#include "Render.h"

#include <map>
#include <string>

namespace
{
namespace id = ParameterIds;

// One clipboard text and what pasting it must do: the parameters it changes with their plain
// values, how many problems the read reports, and the exact message line.
struct PasteCase
{
    const char* name;
    juce::String text;
    std::map<std::string, float> changed; // every other parameter keeps its value
    int problems;
    const char* message;
};

// 4096 pseudo-random bytes from the fixed seed 29, so every run pastes the same data, turned into
// a string the way the framework reads raw data.
juce::String binaryText()
{
    juce::MemoryOutputStream bytes;
    juce::Random random (29);
    for (int i = 0; i < 4096; ++i)
        bytes.writeByte ((char) random.nextInt (256));
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getDataSize());
}

class Paste : public PresetTest
{
protected:
    // Maps each parameter ID to its plain value, so two whole states can be compared with == and a
    // single entry looked up by ID.
    std::map<std::string, float> allValues (RodarororAudioProcessor& target)
    {
        std::map<std::string, float> values;
        for (auto* each : target.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each);
            values[parameter->getParameterID().toStdString()] = parameter->convertFrom0to1 (parameter->getValue());
        }
        return values;
    }
};

// Each case starts from a fresh target; the expected map begins as that target's own values with
// only the listed IDs overwritten, so any change the case does not list fails.
TEST_F (Paste, EachTextChangesWhatItCanReadAndSaysWhatItCouldNot)
{
    // A line with an unknown ID is skipped while the good lines are still pasted, but when every
    // line is out of range, unreadable or not ID=value nothing is pasted; the message quotes the
    // first problem and counts the rest as "and N more".
    const PasteCase cases[] = {
        { "partial",
          "knob5=3\nknob6=-2.5\n",
          { { id::lowGain, 3.0f }, { id::midGain, -2.5f } },
          0,
          "Pasted 2 settings" },
        { "hand-edited: spaces, CRLF, units, blank lines",
          "  knob1 = 110 Hz \r\n\r\nos=8x\r\nlswitcH power=off\r\nknob3=1.2k",
          { { id::lowFrequency, 110.0f },
            { id::oversampling, 3.0f },
            { id::lowOn, 0.0f },
            { id::highFrequency, 1200.0f } },
          0,
          "Pasted 4 settings" },
        { "unknown ID",
          "knob99=3\nknob5=3",
          { { id::lowGain, 3.0f } },
          1,
          "Pasted 1 setting; not read: unknown ID 'knob99'" },
        { "out of range", "knob5=30\nknob15=-1", {}, 2, "Nothing pasted: 'knob5=30' is outside -10 to 10 and 1 more" },
        { "not a value of its parameter",
          "knob5=loud\nos=16x",
          {},
          2,
          "Nothing pasted: 'knob5=loud' has no value of knob5 and 1 more" },
        { "not settings",
          "Dear diary,\ntoday I mixed.",
          {},
          2,
          "Nothing pasted: 'Dear diary,' is not ID=value and 1 more" },
        { "empty", "", {}, 0, "The clipboard holds no settings" },
        { "blank lines only", "\n \n\t\n", {}, 0, "The clipboard holds no settings" },
        { "oversized",
          juce::String::repeatedString ("knob5=3\n", 200000),
          {},
          1,
          "Nothing pasted: the text is far too long to be settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RodarororAudioProcessor target;
        auto expected = allValues (target);
        for (const auto& [parameterId, value] : c.changed)
            expected[parameterId] = value;

        const auto read = target.pasteSettings (c.text);

        const auto actual = allValues (target);
        for (const auto& [parameterId, value] : expected)
            EXPECT_FLOAT_EQ (actual.at (parameterId), value) << parameterId;
        // The problem count and the message both come from the one read result that pasteSettings
        // returns.
        EXPECT_EQ (read.problems.size(), c.problems);
        EXPECT_EQ (settingstext::describePaste (read), c.message);
    }
}

// Random bytes must read as no values at all, leave every parameter as it was and record no undo
// step.
TEST_F (Paste, BinaryClipboardContentChangesNothing)
{
    const auto before = allValues (processor);
    const auto read = processor.pasteSettings (binaryText());
    EXPECT_TRUE (read.values.empty());
    EXPECT_EQ (allValues (processor), before);
    EXPECT_FALSE (processor.editHistory->canUndo());
}

// Another instance, another track: every parameter arrives exactly, as one step.
TEST_F (Paste, WhatOneInstanceCopiesAnotherPastesExactly)
{
    // Every parameter is moved to 0.37 of its travel, so each one differs from its default before
    // copying.
    RodarororAudioProcessor source;
    for (auto* each : source.getParameters())
        each->setValueNotifyingHost (0.37f);
    const auto text = source.copySettings();
    // trimEnd drops the trailing newline, so the copied text has exactly one line per parameter.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), source.getParameters().size());

    const auto read = processor.pasteSettings (text);
    EXPECT_TRUE (read.problems.isEmpty());
    EXPECT_EQ (allValues (processor), allValues (source));

    // One undo reverts the paste and leaves nothing further to undo, which shows the whole paste
    // was recorded as a single step.
    ASSERT_TRUE (processor.editHistory->undo());
    EXPECT_FALSE (processor.editHistory->canUndo());
}

TEST_F (Paste, TheCopiedLinesAreSettingsForTheRenderCommand)
{
    RodarororAudioProcessor source;
    for (auto* each : source.getParameters())
        each->setValueNotifyingHost (0.61f);

    render::Options options;
    // The copied lines are used unchanged as the render command's settings, and configuring with
    // them must give the same state as the source.
    options.settings = juce::StringArray::fromLines (source.copySettings().trimEnd());
    ASSERT_TRUE (render::configure (processor, options).wasOk());
    EXPECT_EQ (allValues (processor), allValues (source));
}
} // namespace
