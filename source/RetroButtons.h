#pragma once

#include "artwork/FramedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A momentary push button drawn from a two-frame picture: the resting frame, then the pressed
// one. The frame fills the upper half of the button; the lower half is clickable but blank.
class RezuzErevideSimpleButton : public juce::Button
{
public:
    explicit RezuzErevideSimpleButton (const juce::String& buttonName);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    FramedPicture picture;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RezuzErevideSimpleButton)
};

// An on/off switch drawn from a two-frame picture: the off frame, then the on one, always at the
// picture's own size from the top-left corner, so bounds smaller than a frame crop it.
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& buttonName);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    FramedPicture picture;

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

    // The toolkit keeps 30 pixels at the right of every box for its arrow, which leaves a small
    // box such as the oversampling one (40 wide) no room for its text. Here the arrow's space
    // shrinks with the box; boxes from 75 pixels wide look exactly as the toolkit draws them.
    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    // Pixels at the right of a box of this width that belong to the arrow.
    static int arrowSpaceFor (int boxWidth) noexcept { return juce::jmin (30, boxWidth * 2 / 5); }

private:
    // The embedded face, made once for every look-and-feel and picture alive: each face made from
    // memory keeps its own copy of the font and its own glyphs in the renderer's caches.
    juce::SharedResourcePointer<artwork::DisplayTypeface> displayTypeface;

    float cornerSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};

// The cream of the panel's engraved legends, for what the editor draws over the faceplate in words
// or lines.
inline constexpr juce::uint32 legendCreamArgb = 0xffeadfc2;

// The window's corner grip. The faceplate's bottom-right screw lies under the inner half of the
// grip at every size the grip allows, so its ridges keep to the outer corner, beyond the screw.
class CornerGripLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    void drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDragging) override;

    // Where the ridges start, as a share of the grip's size from its top-left corner along each edge.
    static constexpr float firstRidge = 0.7f;
};
