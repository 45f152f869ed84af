#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures whose frames are told apart by colour alone, so a test can read off which frame a
// control drew by looking at one pixel.
namespace PictureTestHelpers
{
// Frame k is filled with red k, green 255 - k, blue 64; rows below the last whole frame are
// filled with pure magenta, a colour no frame has.
inline juce::Image makeColourCodedStrip (int width, int frameHeight, int numFrames, int extraRows = 0)
{
    juce::Image strip (juce::Image::ARGB, width, frameHeight * numFrames + extraRows, true);
    juce::Graphics g (strip);

    for (int k = 0; k < numFrames; ++k)
    {
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 64));
        g.fillRect (0, k * frameHeight, width, frameHeight);
    }

    g.setColour (juce::Colours::magenta);
    g.fillRect (0, frameHeight * numFrames, width, extraRows);
    return strip;
}

// The frame a colour-coded strip shows at a pixel, -1 for an empty pixel, -2 for a pixel that
// no frame has (the leftover rows).
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto colour = image.getPixelAt (x, y);

    if (colour.getAlpha() == 0)
        return -1;

    if (colour.getGreen() != 255 - colour.getRed() || colour.getBlue() != 64)
        return -2;

    return colour.getRed();
}

// Everything the component paints, children included, at scale 1 on a transparent image.
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace PictureTestHelpers
