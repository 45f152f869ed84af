#pragma once

#include "artwork/FramedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// Pictures whose frames are told apart by colour alone, so a test can read off which frame a
// control drew by looking at one pixel.
namespace PictureTestHelpers
{
// Frame k is filled with red k, green 255 - k, blue 64 at whatever scale it is drawn.
inline FramedPicture makeColourCodedStrip (int width, int frameHeight, int numFrames)
{
    return { width,
             frameHeight,
             numFrames,
             1,
             [width, frameHeight] (int frame, float scaleX, float scaleY)
             {
                 juce::Image image (juce::Image::ARGB,
                                    juce::roundToInt ((float) width * scaleX),
                                    juce::roundToInt ((float) frameHeight * scaleY),
                                    true);
                 image.clear (image.getBounds(),
                              juce::Colour ((juce::uint8) frame, (juce::uint8) (255 - frame), (juce::uint8) 64));
                 return image;
             } };
}

// The frame a colour-coded strip shows at a pixel, -1 for an empty pixel, -2 for a pixel that
// no frame has.
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto colour = image.getPixelAt (x, y);

    if (colour.getAlpha() == 0)
        return -1;

    if (colour.getGreen() != 255 - colour.getRed() || colour.getBlue() != 64)
        return -2;

    return colour.getRed();
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Whether a control's picture is the editor's picture `expected`: its layout, and its first,
// middle and last frames pixel for pixel.
inline bool isPainted (const FramedPicture& picture, artwork::Picture expected)
{
    const auto layout = artwork::layoutOf (expected);
    if (picture.getWidth() != layout.width || picture.getFrameHeight() != layout.height ||
        picture.getNumFrames() != layout.frames)
        return false;

    for (const auto frame : { 0, layout.frames / 2, layout.frames - 1 })
        if (!samePixels (picture.frameAt (frame, 1.0f, 1.0f), artwork::drawFrame (expected, frame, 1.0f, 1.0f)))
            return false;
    return true;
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
