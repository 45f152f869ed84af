#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's artwork as drawing code: every picture of the faceplate, drawn for the pixels it
// is shown on, so that it is as sharp on a high-resolution screen or in a large window as at
// its own size.
namespace artwork
{
enum class Picture
{
    background,
    frequencyKnob,
    gainKnob,
    smallKnob,
    driveKnob,
    lowCutSlider,
    driveGlow,
    leverSwitch,
    powerLamp,
    smallLamp,
    saveKey,
    deleteKey,
    previousKey,
    nextKey,
    undoKey,
    redoKey,
    slotAKey,
    slotBKey,
    copySlotKey,
    copyKey,
    pasteKey,
};

// A knob, the low-cut slider and the glow have a frame for each of 129 positions of their travel,
// from the start at frame 0 to the end; a switch or key is off or resting at frame 0, on or pressed
// at frame 1; the background is one frame.
constexpr int stripFrames = 129;

// The size of one frame in canvas pixels, the faceplate being 1100 x 550, and how many there are.
struct FrameLayout
{
    int width;
    int height;
    int frames;
};

FrameLayout layoutOf (Picture picture);

// One frame drawn with scaleX by scaleY pixels to the canvas pixel: an image of the frame's size
// times the scale, rounded up to whole pixels. At a scale of 1 it is the frame at its own size.
juce::Image drawFrame (Picture picture, int frame, float scaleX, float scaleY);

// A drive knob on a square of the faceplate's metal with the power lamp lit, 256 pixels square,
// for desktop menus.
juce::Image applicationIcon();

// The display face embedded in the program, loaded once while anything holds it.
struct DisplayTypeface
{
    DisplayTypeface();
    juce::Typeface::Ptr typeface;
};
} // namespace artwork
