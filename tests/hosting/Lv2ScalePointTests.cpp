// The labels an LV2 host shows for a stepped parameter (its dropdown, an automation lane) are the
// bundle's scale points: each point's value must set the plug-in as the plug-in's own text of that
// label sets it. The VST3, which parses the text in the plug-in, is the reference.
#include "HostingSupport.h"

namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// The VST3's latency reaches the host with a message its wrapper posts: polls, with blocks and the
// message queue turning, until it is the one expected or a bound keeps a wrong one from hanging.
int deliveredLatency (juce::AudioPluginInstance& plugin, int expected)
{
    plugin.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int attempt = 0; attempt < 400 && plugin.getLatencySamples() != expected; ++attempt)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
    plugin.releaseResources();
    return plugin.getLatencySamples();
}
} // namespace

TEST (Lv2ScalePoints, EachScalePointSetsThePluginAsThePluginsOwnTextOfItsLabel)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto listing = load (formats[1], manager);
    ASSERT_NE (listing, nullptr);

    juce::StringArray labelled;
    for (auto* listed : listing->getParameters())
    {
        // The framework's LV2 host lists a parameter's scale points as its value texts.
        if (listed == listing->getBypassParameter() || !listed->isDiscrete() || listed->getNumSteps() < 2)
            continue;
        const auto name = listed->getName (64);
        labelled.add (name);

        // One label a step.
        const auto labels = listed->getAllValueStrings();
        auto distinct = labels;
        distinct.removeDuplicates (false);
        EXPECT_EQ (distinct, labels) << name;

        for (const auto& label : labels)
        {
            SCOPED_TRACE ((name + ": " + label).toStdString());
            auto lv2 = load (formats[1], manager);
            auto vst3 = load (formats[0], manager);
            ASSERT_NE (lv2, nullptr);
            ASSERT_NE (vst3, nullptr);
            auto* lv2Parameter = parameterNamed (*lv2, name);
            auto* vst3Parameter = parameterNamed (*vst3, name);
            ASSERT_NE (lv2Parameter, nullptr);
            ASSERT_NE (vst3Parameter, nullptr);

            lv2Parameter->setValueNotifyingHost (lv2Parameter->getValueForText (label));
            vst3Parameter->setValueNotifyingHost (vst3Parameter->getValueForText (label));
            ASSERT_EQ (vst3Parameter->getCurrentValueAsText(), label) << "the plug-in has no value with this text";
            settle (*lv2);
            settle (*vst3);

            const auto fromScalePoint = pluginStateOfLv2 (*lv2);
            const auto fromText = parseState (componentStateOfVst3 (*vst3));
            ASSERT_TRUE (fromScalePoint.isValid());
            ASSERT_TRUE (fromText.isValid());
            for (const auto& parameter : fromText)
            {
                const auto id = parameter["id"].toString();
                EXPECT_EQ ((double) fromScalePoint.getChildWithProperty ("id", id)["value"],
                           (double) parameter["value"])
                    << id;
            }

            // The LV2's latency port is read with every block.
            const auto lv2Latency = lv2->getLatencySamples();
            EXPECT_EQ (deliveredLatency (*vst3, lv2Latency), lv2Latency);
        }
    }
    // The oversampling factor and the switches are the plug-in's stepped parameters.
    EXPECT_TRUE (labelled.contains ("OverSampling")) << labelled.joinIntoString (", ");
    EXPECT_TRUE (labelled.contains ("poweR  Power")) << labelled.joinIntoString (", ");
}
