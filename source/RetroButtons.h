#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A momentary push button drawn from a two-frame picture: resting frame on top, pressed frame
// below. The frame fills the upper half of the button; the lower half is clickable but blank.
class RezuzErevideSimpleButton : public juce::Button
{
public:
    explicit RezuzErevideSimpleButton (const juce::String& buttonName);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image buttonImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RezuzErevideSimpleButton)
};

// An on/off switch drawn from a two-frame picture: off frame on top, on frame below, always at
// the picture's own size from the top-left corner, so bounds smaller than a frame crop it.
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& buttonName);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image buttonImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Retrotogglebutton)
};

// Transparent combo boxes over the painted panel, and black pop-up menus, both in the
// faceplate's display font.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();

    // The embedded display face at the toolkit's default height of 14.
    static juce::Font getDisplayFont();

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;

private:
    float cornerSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};
