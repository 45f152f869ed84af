#pragma once

#include "ExactValueField.h"
#include "FadeingPopupSlider.h"
#include "FilmStripComponent.h"
#include "MessageLine.h"
#include "PluginProcessor.h"
#include "PresetBox.h"
#include "RetroButtons.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The window remembers its scale in a small properties file that every instance on the machine
// shares.
namespace EditorSettings
{
inline constexpr auto sizeRatioKey = "sizeRatio";
inline constexpr double defaultSizeRatio = 0.75;

// The options the editor opens its settings with. While a ScopedFolder lives, both the
// machine-wide and the per-user copy are kept in its folder instead of the platform's places.
juce::PropertiesFile::Options storageOptions();

// Keeps every editor opened during its lifetime away from the real settings files; tests and
// tools that open editors use it.
class ScopedFolder
{
public:
    explicit ScopedFolder (const juce::File& folder);
    ~ScopedFolder();

private:
    juce::File previousFolder;

    JUCE_DECLARE_NON_COPYABLE (ScopedFolder)
};
} // namespace EditorSettings

// Keeps the window at 2:1 within its size limits. The one exception is an LV2 host's window: the
// LV2 wrapper hands the editor the size of the host's window without asking what fits, and the
// editor takes it as it stands and draws the faceplate fitted inside, rather than growing past the
// window and being cut off.
// Nor does it let a drag make the window larger than the screen it is on.
// It also tells whether a size is the user's to keep. An LV2 host's window may be a pixel or more
// short of the size the editor asked for, and is handed over on every opening: there only a drag
// of the grip sets the size the next window opens at, or each reopening would walk it down.
class WindowSizeConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    explicit WindowSizeConstrainer (bool takeHostWindowSizesAsTheyStand);

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop,
                      bool isStretchingLeft,
                      bool isStretchingBottom,
                      bool isStretchingRight) override;

    void resizeStart() override;
    void resizeEnd() override;

    bool isSizeToRemember() const;

    // Once the window is on a screen, no drag takes it past that screen's usable area: its grip
    // and the host's buttons would go out of reach, and the size be kept for every later window.
    // While the grip is dragged its pictures are stretched, and drawn sharp when it is let go.
    void keepWithinScreenOf (juce::Component& window);

    // Bounds no wider or taller than a screen of that size allows at 2:1, if they were.
    static juce::Rectangle<int> fittedToScreen (
        juce::Rectangle<int> bounds, int screenWidth, int screenHeight, bool isStretchingTop, bool isStretchingLeft);

private:
    const bool takeHostWindowSizes;
    bool gripIsDragged = false;
    juce::Component::SafePointer<juce::Component> windowOnScreen;
    std::unique_ptr<FramedPicture::ScopedLiveResize> liveResize;

    // The usable area of the screen the window is on, less what surrounds the window there, in the
    // window's own units; empty while it is on none.
    juce::Rectangle<int> screenArea() const;
};

// The plug-in's window: one background picture on an 1100 x 550 canvas with every control placed
// on it, the whole scaled uniformly from half to one and a half times that size.
class RodarororAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                            public juce::FocusChangeListener,
                                            private juce::ChangeListener
{
public:
    explicit RodarororAudioProcessorEditor (RodarororAudioProcessor& processorToEdit);
    ~RodarororAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, whichever control has the focus.
    bool keyPressed (const juce::KeyPress& key) override;

    // The mark round the control that has the keyboard focus: a thin amber frame on the
    // faceplate, in the lamps' colour. Only the frame that goes and the one that comes are
    // repainted, as the focus moves.
    void globalFocusChanged (juce::Component* focusedComponent) override;
    static constexpr juce::uint32 focusMarkArgb = 0xffffa733;
    static void paintFocusMark (juce::Graphics& g, const juce::Component& control);
    // The window's pixels that the mark round `control` can touch.
    static juce::Rectangle<int> focusMarkArea (const juce::Component& control);

    // The message line at the top reads in the cream of the panel's engraved legends.
    static constexpr juce::uint32 messageTextArgb = legendCreamArgb;

    // What a window of another shape shows around the faceplate: the dark frame line just inside
    // the faceplate's edge, so the plate sits in the window as in a rack.
    static constexpr juce::uint32 faceplateEdgeArgb = 0xff212224;

private:
    // Declaration order is construction order: the controls come before the attachments that
    // drive them, so the attachments go first when the window closes.
    FramedPicture background = paintedPicture (artwork::Picture::background);
    RodarororAudioProcessor& audioProcessor;
    WindowSizeConstrainer windowSizeConstrainer;
    PresetBox presetBox;
    FilmStripLookAndFeel frequencyKnobLookAndFeel;
    FilmStripLookAndFeel smallKnobLookAndFeel;
    FilmStripLookAndFeel driveKnobLookAndFeel;
    FilmStripLookAndFeel lowCutLookAndFeel;
    FilmStripLookAndFeel gainKnobLookAndFeel;
    PresetLookAndFeel presetLookAndFeel;
    CornerGripLookAndFeel cornerGripLookAndFeel;
    RezuzErevideSimpleButton saveButton{ "Save Button" };
    RezuzErevideSimpleButton deleteButton{ "Delete Button" };
    RezuzErevideSimpleButton previousPresetButton{ "Previous Preset Button" };
    RezuzErevideSimpleButton nextPresetButton{ "Next Preset Button" };
    Retrotogglebutton driveTypeButton{ "drivetype Button" };
    Retrotogglebutton prePostButton{ "prePost Button" };
    Retrotogglebutton powerButton{ "poweR Button" };
    Retrotogglebutton lowBandButton{ "lswitcH Button" };
    Retrotogglebutton midBandButton{ "mswitcH Button" };
    Retrotogglebutton highBandButton{ "hswitcH Button" };
    Retrotogglebutton airBandButton{ "aswitcH Button" };
    Retrotogglebutton lowCutButton{ "lcutswitcH Button" };
    Retrotogglebutton driveButton{ "dswitcH Button" };
    juce::ComboBox oversamplingBox;
    RezuzErevideSimpleButton undoButton{ "Undo Button" };
    RezuzErevideSimpleButton redoButton{ "Redo Button" };
    Retrotogglebutton slotAButton{ "A Button" };
    Retrotogglebutton slotBButton{ "B Button" };
    RezuzErevideSimpleButton copySlotButton{ "Copy To Other Slot Button" };
    RezuzErevideSimpleButton copyButton{ "Copy Settings Button" };
    RezuzErevideSimpleButton pasteButton{ "Paste Settings Button" };
    MessageLine messageLine;
    // The maker's name engraved on the faceplate: hovering over it tells the version.
    struct MakersMark final : public juce::Component, public juce::SettableTooltipClient
    {
    } makersMark;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    ExactValueField exactValueField;
    std::array<std::unique_ptr<FadeinPopupSlider>, 16> sliders;
    std::unique_ptr<FilmStripDisplay> driveGlow;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 16> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 9> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> oversamplingAttachment;
    juce::ApplicationProperties appProperties;
    juce::AffineTransform faceplateTransform;
    juce::Component::SafePointer<juce::Component> markedControl;
    juce::Rectangle<int> markedArea;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::ResizableCornerComponent* cornerGrip() const;
    void endEverySweep();
    void undo();
    void redo();
    void showCompareSlot();
    void copySettingsToClipboard();
    void pasteSettingsFromClipboard();
    void openExactValueField (size_t sliderIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RodarororAudioProcessorEditor)
};
