#pragma once

#include "Painters.h"

#include <functional>
#include <memory>

// A picture of equal frames drawn by code. Each frame is drawn with the pixels the screen shows
// it with, whatever the window's and the display's scale, and kept for the next paint: a picture
// is as sharp in a large window on a high-resolution screen as at its own size, and a frame is
// drawn once, not at every paint.
class FramedPicture
{
public:
    // Draws one frame with scaleX by scaleY pixels to each pixel of the picture's own size.
    using Drawer = std::function<juce::Image (int frame, float scaleX, float scaleY)>;

    FramedPicture() = default;

    // A picture of numFrames frames of width x frameHeight that keeps the last framesKept frames
    // it drew, at whatever scales.
    FramedPicture (int width, int frameHeight, int numFrames, int framesKept, Drawer drawer);

    bool isValid() const { return source != nullptr; }
    int getWidth() const;
    int getFrameHeight() const;
    int getNumFrames() const;

    // Draws the frame to fill the destination: its pixels drawn for the scale at which the
    // context shows the destination, and laid on whole pixels of the device, one to one. Draws
    // nothing without a picture, for a frame out of range or an empty destination.
    void drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const;

    // The frame at the scale, kept from an earlier paint or drawn now.
    juce::Image frameAt (int frame, float scaleX, float scaleY) const;

    // While one lives, a frame not yet drawn at the scale asked for is shown stretched from the
    // same frame drawn at another scale, where one is kept: a window dragged through many sizes
    // stays fluid, and is drawn sharp once, at the size it is left at, when the last one goes.
    class ScopedLiveResize
    {
    public:
        ScopedLiveResize();
        ~ScopedLiveResize();

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedLiveResize)
    };

    // Copies share their frames and count as the same picture.
    bool operator== (const FramedPicture& other) const { return source == other.source; }
    bool operator!= (const FramedPicture& other) const { return source != other.source; }

private:
    struct Source;
    std::shared_ptr<Source> source;

    // The frame most recently used at any scale, or none.
    juce::Image keptAtAnotherScale (int frame) const;
};

// One of the editor's pictures. A strip keeps 16 frames, enough for every control that shows it
// and the frames around a knob being turned; a switch or key keeps both frames at two scales, so
// that a resize and its way back draw nothing anew; the background keeps its one frame.
FramedPicture paintedPicture (artwork::Picture picture);
