// Writes PNG pictures of the editor as a user sees it: a fresh instance at 0.5x, 0.75x and 1.5x,
// in a host window wider than 2:1, one with the bands and the drive switched on at a
// characteristic setting, and the undo, A/B and clipboard keys, the message line, the exact-value
// field in use at 0.5x, 0.75x, 1x and 1.5x. The editor paints
// itself and its controls onto an image, so no window is ever shown.
#include "ParameterIds.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <cstdlib>
#include <iostream>
#include <tuple>
#include <utility>

namespace juce
{
// JUCE's own message pump on Linux; plug-in builds compile the modal loops out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The instance gets a home of its own, so that it neither lists the user's presets nor writes
// its "Default" preset and the editor's settings among the user's files.
juce::File makePrivateHome()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sombrix2-screenshots-", "", false);
    home.createDirectory();
    for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv (variable, home.getFullPathName().toRawUTF8(), 1);
    return home;
}

// The editor in a window of width x height on a screen with `displayScale` pixels to each of the
// window's units, as a host at that scaling shows it.
bool writeSnapshot (
    RodarororAudioProcessor& processor, int width, int height, const juce::File& file, float displayScale = 1.0f)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);
    juce::Image image (juce::Image::RGB,
                       juce::roundToInt ((float) width * displayScale),
                       juce::roundToInt ((float) height * displayScale),
                       true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        editor->paintEntireComponent (g, true);
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    const auto written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << std::endl;
    return written;
}

void setPlain (RodarororAudioProcessor& processor, const char* parameterId, float plainValue)
{
    auto* parameter = processor.valueTreeState->getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A warm mastering curve: the drive after the equaliser, a gentle low lift under a cut of the
// rumble, a dip in the low mids, presence and air on top.
void dialInWarmCurve (RodarororAudioProcessor& processor)
{
    namespace id = ParameterIds;
    const std::pair<const char*, float> settings[] = {
        { id::driveOn, 1.0f },
        { id::driveAmount, 1.6f },
        { id::driveType, 1.0f },
        { id::lowCutOn, 1.0f },
        { id::lowCutFrequency, 40.0f },
        { id::lowFrequency, 90.0f },
        { id::lowGain, 4.0f },
        { id::lowQ, 0.7f },
        { id::midFrequency, 420.0f },
        { id::midGain, -2.5f },
        { id::midQ, 1.2f },
        { id::highFrequency, 3500.0f },
        { id::highGain, 3.0f },
        { id::highQ, 0.8f },
        { id::airFrequency, 12000.0f },
        { id::airGain, 4.5f },
        { id::outputGain, -2.0f },
        { id::mix, 85.0f },
        { id::oversampling, 1.0f },
    };

    for (const auto& [parameterId, value] : settings)
        setPlain (processor, parameterId, value);

    processor.presetManager->savePresetInternal (
        nullptr, processor.presetManager->presetFolder.getChildFile ("Warm Master.rcp"));
}
// The editor as the user has it while working: slot B in use after a paste that the message line
// reports on, a value being typed into the low band's frequency knob, and the focus mark.
bool writeWorkflowSnapshot (RodarororAudioProcessor& processor, int width, const juce::File& file)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, width / 2);

    const auto childNamed = [&editor] (const juce::String& name) -> juce::Component*
    {
        for (auto* child : editor->getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    };
    if (auto* paste = dynamic_cast<juce::Button*> (childNamed ("Paste Settings Button")))
    {
        juce::SystemClipboard::copyTextToClipboard ("knob1=110\nknob5=-3.5\nknob99=1\n");
        paste->triggerClick();
        // The click arrives by message.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    if (auto* knob = editor->getChildComponent (0))
    {
        const juce::MouseEvent rightClick (juce::Desktop::getInstance().getMainMouseSource(),
                                           { 20.0f, 20.0f },
                                           juce::ModifierKeys::rightButtonModifier,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           juce::MouseInputSource::defaultRotation,
                                           juce::MouseInputSource::defaultTiltX,
                                           juce::MouseInputSource::defaultTiltY,
                                           knob,
                                           knob,
                                           juce::Time::getCurrentTime(),
                                           { 20.0f, 20.0f },
                                           juce::Time::getCurrentTime(),
                                           1,
                                           false);
        knob->mouseDown (rightClick);
    }

    // The keyboard focus needs a window on the screen: the editor is told the drive knob has it,
    // as the desktop would tell it.
    if (auto* ours = dynamic_cast<juce::FocusChangeListener*> (editor.get()))
        ours->globalFocusChanged (editor->getChildComponent (15));
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    const auto written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << std::endl;
    return written;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: sombrix2-screenshots <output folder>" << std::endl;
        return 2;
    }

    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto home = makePrivateHome();
    bool allWritten = outputFolder.createDirectory();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        EditorSettings::ScopedFolder settings (home);
        {
            RodarororAudioProcessor processor;
            for (const auto& [width, height, name] : { std::tuple (550, 275, "editor-0.5x.png"),
                                                       std::tuple (825, 412, "editor-0.75x.png"),
                                                       std::tuple (1650, 825, "editor-1.5x.png"),
                                                       std::tuple (1400, 500, "editor-1400x500.png") })
                allWritten = writeSnapshot (processor, width, height, outputFolder.getChildFile (name)) && allWritten;
            // The first window on a high-resolution screen at a host's 200 % scaling.
            allWritten = writeSnapshot (
                             processor, 825, 412, outputFolder.getChildFile ("editor-0.75x-on-2x-screen.png"), 2.0f) &&
                         allWritten;

            dialInWarmCurve (processor);
            allWritten =
                writeSnapshot (processor, 1100, 550, outputFolder.getChildFile ("editor-characteristic.png")) &&
                allWritten;

            processor.switchCompareSlot();
            for (const auto& [width, scale] : { std::pair (550, "0.5x"),
                                                std::pair (825, "0.75x"),
                                                std::pair (1100, "1x"),
                                                std::pair (1650, "1.5x") })
                allWritten = writeWorkflowSnapshot (
                                 processor,
                                 width,
                                 outputFolder.getChildFile (juce::String ("editor-workflow-") + scale + ".png")) &&
                             allWritten;
        }
    }
    home.deleteRecursively();
    return allWritten ? 0 : 1;
}
