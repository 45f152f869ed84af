/*
 * Checks the processor's parameters against a fixed table of IDs, names, labels, ranges, steps,
 * skews and defaults, in the order the host lists them, then checks how plain values are snapped,
 * clamped, skewed, printed and parsed. Each test gets a fresh fixture and so a fresh processor at
 * its defaults. The fixture's helpers find a parameter by ID through the value tree state, read
 * the plain value from the state's raw atomic, and set a plain value by converting it to 0..1 and
 * notifying the host, leaving snapping and clamping to the parameter itself.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected parameter: its ID, display name and label, the fields of its normalisable range,
// and its default as a plain value rather than a 0..1 position.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
    // A skew of 1.0 is a linear mapping between start and end; in the table only the two gains use
    // another skew, 1.8.
    float start, end, interval, skew, defaultValue;
};

// Index order is the host-visible parameter order. Switches and the choice use 0..1 and 0..3.
const ParameterRow parameterTable[] = {
    { "knob13", "Input Gain", "Knob13", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f },
    { "knob14", "Output Gain", "Knob14", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f },
    { "knob15", "Dry/Wet", "Knob15", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f },
    { "knob1", "LBandFreq", "Knob1", 50.0f, 200.0f, 1.0f, 1.0f, 50.0f },
    { "knob2", "MBandFreq", "Knob2", 100.0f, 820.0f, 1.0f, 1.0f, 100.0f },
    { "knob3", "HBandFreq", "Knob3", 1000.0f, 8000.0f, 1.0f, 1.0f, 1000.0f },
    { "knob4", "AirBandFreq", "Knob4", 8000.0f, 16000.0f, 1.0f, 1.0f, 8000.0f },
    { "knob5", "LBandGain", "Knob5", -10.0f, 10.0f, 0.1f, 1.0f, 0.0f },
    { "knob6", "MBandGain", "Knob6", -10.0f, 10.0f, 0.1f, 1.0f, 0.0f },
    { "knob7", "HBandGain", "Knob7", -10.0f, 10.0f, 0.1f, 1.0f, 0.0f },
    { "knob8", "AirBandGain", "Knob8", -10.0f, 10.0f, 0.1f, 1.0f, 0.0f },
    { "knob9", "LBandQ", "Knob9", 0.2f, 2.0f, 0.001f, 1.0f, 0.2f },
    { "knob10", "MBandQ", "Knob10", 0.2f, 2.0f, 0.001f, 1.0f, 0.2f },
    { "knob11", "HBandQ", "Knob11", 0.2f, 2.0f, 0.001f, 1.0f, 0.2f },
    { "knob12", "LoFreq Cut", "Knob12", 30.0f, 80.0f, 1.0f, 1.0f, 30.0f },
    { "knob16", "Heat", "Knob16", 1.0f, 2.0f, 0.01f, 1.0f, 1.0f },
    { "poweR power", "poweR  Power", "poweR  Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "driveType power", "driveType Power", "driveType Power", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "prePost power", "prePost Power", "prePost Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "dswitcH power", "dswitcH Power", "dswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "lcutswitcH power", "lcutswitcH Power", "lcutswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "lswitcH power", "lswitcH Power", "lswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "mswitcH power", "mswitcH Power", "mswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "hswitcH power", "hswitcH Power", "hswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "aswitcH power", "aswitcH Power", "aswitcH Power", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { "os", "OverSampling", "Oversampling Factor", 0.0f, 3.0f, 1.0f, 1.0f, 0.0f },
};

class Parameters : public ::testing::Test
{
protected:
    // Looks a parameter up by ID; the failure message names the ID that was not found.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.valueTreeState->getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the plain value the state holds for the ID, not the normalised 0..1 position.
    float plainValue (const char* id) { return processor.valueTreeState->getRawParameterValue (id)->load(); }

    // Converts the plain value to 0..1 with the parameter's own range; the stored result is then
    // snapped to the step and kept inside the range.
    void setPlain (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    RodarororAudioProcessor processor;
};
} // namespace

TEST_F (Parameters, TableMatchesIdsNamesLabelsRangesAndDefaultsInIndexOrder)
{
    const auto& all = processor.getParameters();
    // ASSERT rather than EXPECT, so that a count mismatch stops the test before the loop indexes
    // past the end of the table.
    ASSERT_EQ (all.size(), static_cast<int> (std::size (parameterTable)));

    for (int index = 0; index < all.size(); ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.id);
        // Every parameter must be ranged; a null here ends the test, because ASSERT returns from
        // the test body.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[index]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (1024), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is kept as a 0..1 position, so it is converted back before it is compared
        // with the table's plain default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        // Checks that the state really starts at the default, not only that the parameter reports
        // one.
        EXPECT_FLOAT_EQ (plainValue (row.id), row.defaultValue);
    }
}

TEST_F (Parameters, PlainValuesAreSnappedToTheStepAndClampedToTheRange)
{
    struct Case
    {
        const char* id;
        float requested, stored;
    };
    // Snapping follows the step and clamping follows the range: 137.4 with step 1 gives 137,
    // 0.70049 with step 0.001 gives 0.7, -60 below -48 gives -48, 2.5 above 2 gives 2, and 33.36
    // with step 0.1 gives 33.4.
    for (const auto& c : { Case{ "knob1", 137.4f, 137.0f },
                           Case{ "knob9", 0.70049f, 0.7f },
                           Case{ "knob13", -60.0f, -48.0f },
                           Case{ "knob16", 2.5f, 2.0f },
                           Case{ "knob15", 33.36f, 33.4f } })
    {
        SCOPED_TRACE (c.id);
        setPlain (c.id, c.requested);
        // The tolerance absorbs float rounding of values such as 0.7 and 33.4, which have no exact
        // float.
        EXPECT_NEAR (plainValue (c.id), c.stored, 1e-5f);
    }
}

// With skew 1.8 over -48..24, 0 dB sits at (48/72)^1.8, about 0.482, and the middle 0.5 maps back
// to -48 + 72 * 0.5^(1/1.8), about 0.99 dB; the quarter points give -14.67 and 13.37.
TEST_F (Parameters, SkewedGainsPutZeroDecibelsBelowTheMiddleOfTheTravel)
{
    auto& input = parameter (ParameterIds::inputGain);
    const auto& range = input.getNormalisableRange();
    EXPECT_NEAR (input.getDefaultValue(), 0.482f, 0.001f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 0.99f, 0.01f);
    EXPECT_NEAR (range.convertFrom0to1 (0.25f), -14.67f, 0.01f);
    EXPECT_NEAR (range.convertFrom0to1 (0.75f), 13.37f, 0.01f);

    // Moves the output gain away from its default first, so that going back to the default shows
    // the round trip lands on exactly 0 rather than merely near it.
    setPlain (ParameterIds::outputGain, 12.0f);
    auto& output = parameter (ParameterIds::outputGain);
    output.setValueNotifyingHost (output.getDefaultValue());
    EXPECT_EQ (plainValue (ParameterIds::outputGain), 0.0f);
}

TEST_F (Parameters, ValueTextsUseTheStepsDecimalsAndTheFrameworkParsers)
{
    struct TextCase
    {
        const char* id;
        float plain;
        const char* text;
    };
    // Decimals follow the step: 0.1 gives one place, 1 gives none, 0.01 gives two and 0.001 gives
    // three; the switches print On or Off and the choice prints its entries, such as "off" and
    // "8x".
    for (const auto& c : { TextCase{ "knob15", 100.0f, "100.0" },
                           TextCase{ "knob13", 0.0f, "0.0" },
                           TextCase{ "knob5", -3.5f, "-3.5" },
                           TextCase{ "knob2", 120.0f, "120" },
                           TextCase{ "knob16", 1.25f, "1.25" },
                           TextCase{ "knob9", 0.707f, "0.707" },
                           TextCase{ "dswitcH power", 1.0f, "On" },
                           TextCase{ "lswitcH power", 0.0f, "Off" },
                           TextCase{ "os", 0.0f, "off" },
                           TextCase{ "os", 3.0f, "8x" } })
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        // getText takes a 0..1 position, so the plain value is converted first.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 1024), c.text);
    }

    struct ParseCase
    {
        const char* id;
        const char* text;
        float plain;
    };
    // Parsing reads the leading number, so "6 dB" gives 6 and "Knob5" gives 0; "nonsense" gives 0,
    // which clamps to knob2's start of 100; switches take YES and false as words and other text as
    // an integer, so "0.5" is 0 and "2" is on; choice text must match an entry with its case, so
    // "4x" is index 2 and "4X" falls to index 0.
    for (const auto& c : { ParseCase{ "knob5", "6 dB", 6.0f },
                           ParseCase{ "knob5", "Knob5", 0.0f },
                           ParseCase{ "knob2", "nonsense", 100.0f },
                           ParseCase{ "dswitcH power", "YES", 1.0f },
                           ParseCase{ "dswitcH power", "0.5", 0.0f },
                           ParseCase{ "dswitcH power", "false", 0.0f },
                           ParseCase{ "dswitcH power", "2", 1.0f },
                           ParseCase{ "os", "4x", 2.0f },
                           ParseCase{ "os", "4X", 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.text);
        auto& p = parameter (c.id);
        // getValueForText returns a 0..1 position, converted back to plain for the comparison.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.plain);
    }
}
