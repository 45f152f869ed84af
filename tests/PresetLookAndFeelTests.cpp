// The preset look-and-feel: transparent boxes, black menus, rows drawn white with a grey
// highlight only where a choice can be made, and the embedded display font.
#include "RetroButtons.h"

#include <gtest/gtest.h>

namespace
{
// Pure black: the colour the drawn menu background is expected to have, and what every untouched
// pixel is compared with.
const auto menuBlack = juce::Colour (0, 0, 0);

juce::Image drawRow (PresetLookAndFeel& lookAndFeel,
                     juce::Rectangle<int> area,
                     bool isSeparator,
                     bool isActive,
                     bool isHighlighted,
                     bool isTicked = false,
                     bool hasSubMenu = false,
                     const juce::Colour* textColour = nullptr)
{
    // Sized to reach the area's right and bottom edges, so an area offset from the origin still
    // fits. The background is painted first, so untouched pixels read as black.
    juce::Image image (juce::Image::RGB, area.getRight(), area.getBottom(), true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
    // A fixed row text with no shortcut and no icon. textColour is passed through unchanged.
    lookAndFeel.drawPopupMenuItem (
        g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, "Warm Vocal", {}, nullptr, textColour);
    return image;
}

// Scans the area row by row and stops at the first match; an empty area gives false.
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;
    return false;
}

struct RowCase
{
    const char* what;
    bool active;
    bool highlighted;
    // Whether pixel (1, 1), just inside the row, should be the grey highlight.
    bool greyBehind;
};

TEST (PresetLookAndFeel, OnlyActiveHighlightedRowsAreGreyAndAllTextIsWhite)
{
    PresetLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    const auto red = juce::Colours::red;

    // Only an active row under the pointer is grey; an inactive one stays black even when
    // highlighted.
    const RowCase cases[] = {
        { "plain row", true, false, false },
        { "highlighted row", true, true, true },
        { "inactive row", false, false, false },
        { "inactive row under the pointer", false, true, false },
    };

    for (const auto& c : cases)
    {
        const auto image = drawRow (lookAndFeel, area, false, c.active, c.highlighted, false, false, &red);

        // The corner stays black, so the highlight is inset by at least one pixel.
        EXPECT_EQ (image.getPixelAt (0, 0), menuBlack) << c.what << ": the row's outer pixel is left alone";
        EXPECT_EQ (image.getPixelAt (1, 1), c.greyBehind ? juce::Colour (128, 128, 128) : menuBlack) << c.what;
        // Red is passed as the text colour, yet every pixel must have equal red, green and blue,
        // so the passed colour is not used.
        EXPECT_FALSE (anyPixel (image,
                                image.getBounds(),
                                [] (juce::Colour p)
                                { return p.getRed() != p.getGreen() || p.getGreen() != p.getBlue(); }))
            << c.what << ": no colour other than white, grey and black, whatever colour is passed in";
        // All pixels are neutral, so a red channel above 240 anywhere means near-white text.
        EXPECT_TRUE (anyPixel (image, image.getBounds(), [] (juce::Colour p) { return p.getRed() > 240; }))
            << c.what << ": the text is drawn in white";
    }
}

TEST (PresetLookAndFeel, SeparatorIsOneFaintLineFourPixelsIntoANinePixelRow)
{
    PresetLookAndFeel lookAndFeel;
    // A 9-pixel row starting at y 10, so the line at y 14 is four pixels in.
    const juce::Rectangle<int> area (0, 10, 100, 9);
    const auto image = drawRow (lookAndFeel, area, true, false, false);

    for (int y = 10; y < 19; ++y)
    {
        const auto lit = y == 14;
        EXPECT_EQ (image.getPixelAt (50, y) != menuBlack, lit) << "row " << y;
    }

    const auto line = image.getPixelAt (50, 14);
    // White at 0.3 alpha over black gives 0.3 x 255 = 76.5, hence 76 within 1.
    EXPECT_NEAR (line.getRed(), 76, 1) << "white at 0.3 alpha over black";
    // The line spans x 5 to 94, five pixels short of each end of the 100-wide row.
    EXPECT_EQ (image.getPixelAt (4, 14), menuBlack);
    EXPECT_NE (image.getPixelAt (5, 14), menuBlack);
    EXPECT_NE (image.getPixelAt (94, 14), menuBlack);
    EXPECT_EQ (image.getPixelAt (95, 14), menuBlack);
}

TEST (PresetLookAndFeel, TickSitsAtTheLeftAndTheSubMenuArrowAtTheRight)
{
    PresetLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    const auto lit = [] (juce::Colour p) { return p.getRed() > 100; };
    // The leftmost 20 columns and rightmost 19 columns inside a one-pixel border. Plain text must
    // reach neither.
    const juce::Rectangle<int> tickColumn (1, 1, 20, 22);
    const juce::Rectangle<int> arrowColumn (180, 1, 19, 22);

    const auto plain = drawRow (lookAndFeel, area, false, true, false);
    EXPECT_FALSE (anyPixel (plain, tickColumn, lit));
    EXPECT_FALSE (anyPixel (plain, arrowColumn, lit));

    EXPECT_TRUE (anyPixel (drawRow (lookAndFeel, area, false, true, false, true), tickColumn, lit));
    EXPECT_TRUE (anyPixel (drawRow (lookAndFeel, area, false, true, false, false, true), arrowColumn, lit));
}

TEST (PresetLookAndFeel, BoxesAreTransparentOverBlackMenusInTheEmbeddedFont)
{
    PresetLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0u);
    // The menu's colour id is a dark grey, yet the painted background below must be near black at
    // all four corners and the centre of a white image.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (62, 64, 66));

    juce::Image background (juce::Image::RGB, 30, 20, false);
    background.clear (background.getBounds(), juce::Colours::white);
    {
        juce::Graphics g (background);
        lookAndFeel.drawPopupMenuBackground (g, 30, 20);
    }
    for (const auto& [x, y] : { std::pair{ 0, 0 }, { 29, 0 }, { 15, 10 }, { 0, 19 }, { 29, 19 } })
        EXPECT_LT (background.getPixelAt (x, y).getBrightness(), 0.02f) << x << ", " << y;

    juce::ComboBox box;
    const auto font = lookAndFeel.getComboBoxFont (box);
    EXPECT_EQ (font.getTypefaceName(), "Karmilla");
    EXPECT_EQ (font.getTypefaceStyle(), "Bold");
    // Height 14 with no horizontal squeeze.
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
}

juce::Image drawBox (PresetLookAndFeel& lookAndFeel, int width, const juce::String& text)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItemList ({ "off", "2x", "4x", "8x", "A Long Preset Name" }, 1);
    box.setBounds (0, 0, width, 21);
    box.setText (text, juce::dontSendNotification);
    juce::Image image (juce::Image::RGB, width, 21, true);
    {
        juce::Graphics g (image);
        box.paintEntireComponent (g, false);
    }
    // Detached before the box is destroyed, while the look-and-feel still outlives it.
    box.setLookAndFeel (nullptr);
    return image;
}

bool isInk (juce::Colour pixel)
{
    // On the black image, anything brighter than 0.4 counts as drawn text or arrow.
    return pixel.getBrightness() > 0.4f;
}

TEST (PresetLookAndFeel, ASmallBoxShowsItsWholeTextBesideASmallerArrow)
{
    PresetLookAndFeel lookAndFeel;
    for (const auto* text : { "off", "2x", "4x", "8x" })
    {
        SCOPED_TRACE (text);
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        box.addItemList ({ "off", "2x", "4x", "8x" }, 1);
        box.setBounds (0, 0, 40, 21);
        juce::Label label;
        lookAndFeel.positionComboBoxText (box, label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The font's width of each short label must fit the text area that is left after the
        // label's border.
        EXPECT_LE (lookAndFeel.getComboBoxFont (box).getStringWidthFloat (text), (float) textArea.getWidth());
        box.setLookAndFeel (nullptr);

        // The text's ink lies left of the arrow's space, the arrow's within it.
        const auto image = drawBox (lookAndFeel, 40, text);
        // arrowSpaceFor (40) is the arrow's width at the right edge. Text ink must lie left of it,
        // and arrow ink within it.
        const auto arrowStart = 40 - PresetLookAndFeel::arrowSpaceFor (40);
        EXPECT_TRUE (anyPixel (image, { 0, 0, arrowStart, 21 }, isInk));
        EXPECT_TRUE (anyPixel (image, { arrowStart, 0, 40 - arrowStart, 21 }, isInk));
    }
}

TEST (PresetLookAndFeel, AWideBoxIsLaidOutAsTheToolkitDoes)
{
    PresetLookAndFeel ours;
    juce::LookAndFeel_V4 toolkit;
    juce::ComboBox box;
    // Transparent colours on the box itself, so neither look-and-feel draws an outline or a fill,
    // and only the arrows are compared.
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour());
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour());
    box.setBounds (0, 0, 245, 30);
    juce::Label ourLabel, toolkitLabel;
    ours.positionComboBoxText (box, ourLabel);
    toolkit.positionComboBoxText (box, toolkitLabel);
    EXPECT_EQ (ourLabel.getBounds(), toolkitLabel.getBounds());
    EXPECT_EQ (ourLabel.getBorderSize(), toolkitLabel.getBorderSize());

    // The same arrow, pixel for pixel, with nothing else drawn on a transparent box.
    juce::Image ourArrow (juce::Image::ARGB, 245, 30, true), toolkitArrow (juce::Image::ARGB, 245, 30, true);
    {
        juce::Graphics g (ourArrow);
        ours.drawComboBox (g, 245, 30, false, 0, 0, 245, 30, box);
    }
    {
        juce::Graphics g (toolkitArrow);
        toolkit.drawComboBox (g, 245, 30, false, 0, 0, 245, 30, box);
    }
    // ASSERT stops at the first differing pixel and reports its coordinates.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 245; ++x)
            ASSERT_EQ (ourArrow.getPixelAt (x, y), toolkitArrow.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace
