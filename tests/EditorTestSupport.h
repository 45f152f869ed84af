#pragma once

#include "MouseEvents.h"
#include "PluginEditor.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Where each child of the window lies in its stacking order (first lowest).
namespace Stack
{
inline constexpr int firstSlider = 0;
inline constexpr int driveGlow = 16;
inline constexpr int presetBox = 17;
inline constexpr int saveButton = 18;
inline constexpr int deleteButton = 19;
inline constexpr int previousPresetButton = 20;
inline constexpr int nextPresetButton = 21;
inline constexpr int firstSwitch = 22;
inline constexpr int oversamplingBox = 31;
inline constexpr int undoButton = 32;
inline constexpr int redoButton = 33;
inline constexpr int slotAButton = 34;
inline constexpr int slotBButton = 35;
inline constexpr int copySlotButton = 36;
inline constexpr int copyButton = 37;
inline constexpr int pasteButton = 38;
inline constexpr int messageLine = 39;
inline constexpr int makersMark = 40;
// Every control placed on the canvas lies below the exact-value field, which is hidden until a
// value is typed.
inline constexpr int exactValueField = 41;
inline constexpr int cornerGrip = 42;
inline constexpr int numChildren = 43;
} // namespace Stack

// Window shapes and where the faceplate goes in them: the largest 2:1 scale that fits, up to one
// and a half times the canvas, centred on whole pixels; in a window smaller than the grip's half
// size too. A window half a pixel short of 2:1 (an odd width, the height truncated) keeps the
// width's scale.
struct FittedWindow
{
    int width;
    int height;
    float scale;
    juce::Point<int> faceplateOrigin;
};

inline constexpr FittedWindow windowsOfOtherShapes[] = {
    { 1400, 500, 500.0f / 550.0f, { 200, 0 } },
    { 600, 500, 600.0f / 1100.0f, { 0, 100 } },
    { 825, 412, 0.75f, { 0, 0 } },
    { 1650, 600, 600.0f / 550.0f, { 225, 0 } },
    { 540, 270, 540.0f / 1100.0f, { 0, 0 } },
    { 500, 200, 200.0f / 550.0f, { 50, 0 } },
    { 300, 400, 300.0f / 1100.0f, { 0, 125 } },
};

inline constexpr FittedWindow windowsBeyondTheScaleLimits[] = {
    { 2200, 1100, 1.5f, { 275, 137 } },
};

inline juce::AffineTransform faceplateTransformOf (const FittedWindow& window)
{
    return juce::AffineTransform::scale (window.scale).translated (window.faceplateOrigin.toFloat());
}

// One processor on a fresh preset folder, whose editors keep their settings file in a temporary
// folder of the test's own.
class EditorTest : public PresetTest
{
protected:
    ~EditorTest() override
    {
        close();
        settingsFolder.deleteRecursively();
    }

    RodarororAudioProcessorEditor& open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
        auto* ours = dynamic_cast<RodarororAudioProcessorEditor*> (created.get());
        EXPECT_NE (ours, nullptr) << "createEditor returned another kind of editor";
        created.release();
        editor.reset (ours);
        editor->setVisible (true); // as the host's window shows it
        return *editor;
    }

    // As the host's wrapper closes the window.
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::File settingsFile() const { return settingsFolder.getChildFile ("Sombrix2.settings"); }

    // The "sizeRatio" the settings file holds, read as another program would read the file.
    std::optional<double> storedRatio() const
    {
        const auto document = juce::parseXML (settingsFile());
        if (document == nullptr || !document->hasTagName ("PROPERTIES"))
            return std::nullopt;

        const auto* entry = document->getChildByAttribute ("name", "sizeRatio");
        if (entry == nullptr || !entry->hasAttribute ("val"))
            return std::nullopt;

        return entry->getDoubleAttribute ("val");
    }

    // A settings file as a user might leave it after editing it by hand.
    void storeRatioText (const juce::String& text) const
    {
        juce::XmlElement document ("PROPERTIES");
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", "sizeRatio");
        entry->setAttribute ("val", text);
        ASSERT_TRUE (settingsFolder.createDirectory());
        ASSERT_TRUE (document.writeTo (settingsFile()));
    }

    template <typename ComponentType> ComponentType& childAt (int index)
    {
        auto* child = dynamic_cast<ComponentType*> (editor->getChildComponent (index));
        if (child == nullptr)
            throw std::runtime_error ("unexpected child at index " + std::to_string (index));
        return *child;
    }

    juce::Slider& slider (int index) { return childAt<juce::Slider> (Stack::firstSlider + index); }

    juce::Button& childNamed (const juce::String& name)
    {
        for (auto* child : editor->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
                return *button;
        throw std::runtime_error ("no child named " + name.toStdString());
    }

    // The window's direct child under a point of the design canvas, found through the faceplate's
    // transform that every control shares.
    juce::Component* childAtCanvasPoint (juce::Point<float> canvasPoint)
    {
        const auto& faceplate = editor->getChildComponent (Stack::firstSlider)->getTransform();
        auto* hit = editor->getComponentAt (canvasPoint.transformedBy (faceplate).roundToInt());

        while (hit != nullptr && hit->getParentComponent() != editor.get())
            hit = hit->getParentComponent();

        return hit;
    }

    float plainValue (const char* parameterId)
    {
        return processor.valueTreeState->getRawParameterValue (parameterId)->load();
    }

    // Unique per fixture even when ctest runs several test processes at once.
    juce::File settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("sombrix2-settings-" + juce::Uuid().toString());
    EditorSettings::ScopedFolder settingsOverride{ settingsFolder };
    std::unique_ptr<RodarororAudioProcessorEditor> editor;
};
