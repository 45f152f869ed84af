// What a typed value gives for each kind of parameter: numbers with or without the unit, kilo for
// frequencies, the choices' and switches' own texts; and nothing for text that is no value.
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "SettingsText.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct TypedCase
{
    const char* parameterId;
    const char* typed;
    std::optional<float> expected;
};

namespace id = ParameterIds;
constexpr std::nullopt_t none = std::nullopt;

const TypedCase typedCases[] = {
    // Frequencies, in Hz, with k for kilo.
    { id::lowFrequency, "110", 110.0f },
    { id::lowFrequency, "110 Hz", 110.0f },
    { id::lowFrequency, " 110hz ", 110.0f },
    { id::lowFrequency, "110.5", 110.5f },
    { id::highFrequency, "1.2k", 1200.0f },
    { id::highFrequency, "1.2 kHz", 1200.0f },
    { id::highFrequency, "1e3", 1000.0f },
    { id::lowFrequency, "500", 500.0f }, // beyond the range: clamped where it is set
    { id::lowFrequency, "110 dB", none },
    { id::lowFrequency, "110 Hz Hz", none },
    { id::lowFrequency, "k", none },
    // Gains, in dB.
    { id::lowGain, "-3.5", -3.5f },
    { id::lowGain, "-3.5 dB", -3.5f },
    { id::lowGain, "-3.5dB", -3.5f },
    { id::outputGain, "+6", 6.0f },
    { id::inputGain, ".5", 0.5f },
    { id::lowGain, "3 Hz", none },
    { id::lowGain, "1k", none },
    { id::lowGain, "--3", none },
    { id::lowGain, "3-", none },
    // Q: a plain number.
    { id::lowQ, "0.7", 0.7f },
    { id::midQ, "2", 2.0f },
    { id::lowQ, "0.7 dB", none },
    { id::lowQ, "0,7", none },
    // The mix, in per cent.
    { id::mix, "40", 40.0f },
    { id::mix, "40 %", 40.0f },
    { id::mix, "40%", 40.0f },
    { id::mix, "40 dB", none },
    // The drive amount: a plain number.
    { id::driveAmount, "1.5", 1.5f },
    { id::driveAmount, "1.5 %", none },
    // The oversampling factor: its own texts, 1x for off, or its index as --set always took it.
    { id::oversampling, "8x", 3.0f },
    { id::oversampling, "2X", 1.0f },
    { id::oversampling, "off", 0.0f },
    { id::oversampling, "1x", 0.0f },
    { id::oversampling, "2", 2.0f },
    { id::oversampling, "16x", none },
    // Switches.
    { id::lowOn, "on", 1.0f },
    { id::lowOn, "OFF", 0.0f },
    { id::power, "yes", 1.0f },
    { id::power, "maybe", none },
};

// Nothing that is no finite number of sensible length is a value of any parameter.
const char* const noValues[] = {
    "",    " ",    "abc", "nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999",       "1..2",
    "1 2", "0x10", "1/2", "e3",  "+",   "-",   ".",    "1e",       "\t\n",  "\xe2\x80\x8b",
};

class TypedValue : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const juce::String& parameterId)
    {
        return *processor.valueTreeState->getParameter (parameterId);
    }

    RodarororAudioProcessor processor;
};

TEST_F (TypedValue, EachKindReadsItsUnitsAndTexts)
{
    for (const auto& c : typedCases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " <- '" + c.typed + "'");
        const auto read = settingstext::readValue (parameter (c.parameterId), juce::String::fromUTF8 (c.typed));
        ASSERT_EQ (read.has_value(), c.expected.has_value());
        EXPECT_FLOAT_EQ (read.value_or (0.0f), c.expected.value_or (0.0f));
        // A reason is given exactly where there is no value.
        EXPECT_EQ (settingstext::whyNoValue (parameter (c.parameterId), juce::String::fromUTF8 (c.typed)).isEmpty(),
                   c.expected.has_value());
    }
}

struct ProblemCase
{
    const char* parameterId;
    juce::String typed;
    const char* problem;
};

TEST_F (TypedValue, TextThatIsNoValueIsToldWhatIsWrongWithIt)
{
    const ProblemCase cases[] = {
        { id::lowGain, "", "no value was typed" },
        { id::lowGain, "   ", "no value was typed" },
        { id::lowGain, "loud", "'loud' is not a number" },
        { id::lowGain, "nan", "'nan' is not a number" },
        { id::lowGain, "3 Hz", "the unit here is dB, not 'Hz'" },
        { id::lowFrequency, "110 dB", "the unit here is Hz, not 'dB'" },
        { id::mix, "40 dB", "the unit here is %, not 'dB'" },
        { id::lowQ, "0.7 Hz", "this setting takes no unit, not 'Hz'" },
        { id::lowGain, "1e999", "'1e999' is too large a number" },
        { id::highFrequency, "1e38k", "'1e38k' is too large a number" },
        { id::oversampling, "16x", "'16x' is none of off, 2x, 4x, 8x" },
        { id::oversampling, "fast", "'fast' is none of off, 2x, 4x, 8x" },
        { id::lowOn, "maybe", "'maybe' is neither on nor off" },
        { id::lowOn, "2 dB", "'2 dB' is neither on nor off" },
        { id::lowGain,
          juce::String::repeatedString ("1", settingstext::maximumValueLength + 1),
          "the text is too long to be a value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " <- '" + c.typed + "'");
        EXPECT_FALSE (settingstext::readValue (parameter (c.parameterId), c.typed).has_value());
        EXPECT_EQ (settingstext::whyNoValue (parameter (c.parameterId), c.typed), c.problem);
    }
}

TEST_F (TypedValue, TextThatIsNoFiniteNumberIsNoValueOfAnyParameter)
{
    auto longNumber = juce::String::repeatedString ("1", settingstext::maximumValueLength + 1);
    for (auto* each : processor.getParameters())
    {
        auto& target = *dynamic_cast<juce::RangedAudioParameter*> (each);
        SCOPED_TRACE (target.getParameterID());
        for (const auto* text : noValues)
            EXPECT_FALSE (settingstext::readValue (target, juce::String::fromUTF8 (text)).has_value()) << text;
        EXPECT_FALSE (settingstext::readValue (target, longNumber).has_value());
    }
}

// What the editor copies is what it reads back, for every parameter at several points of its range.
TEST_F (TypedValue, EveryParametersOwnTextReadsBackAsItsValue)
{
    for (auto* each : processor.getParameters())
    {
        auto& target = *dynamic_cast<juce::RangedAudioParameter*> (each);
        for (const auto proportion : { 0.0f, 0.37f, 0.5f, 1.0f })
        {
            target.setValueNotifyingHost (proportion);
            const auto text = settingstext::valueText (target);
            SCOPED_TRACE (target.getParameterID() + " = " + text);
            const auto read = settingstext::readValue (target, text);
            ASSERT_TRUE (read.has_value());
            EXPECT_FLOAT_EQ (*read, target.convertFrom0to1 (target.getValue()));
        }
    }
}
} // namespace
