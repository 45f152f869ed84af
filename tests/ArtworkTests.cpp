// The pictures as the painters draw them at their own size, and the embedded font: sizes, frame
// layouts, and that the frames really differ where the controls rely on them to.
#include "artwork/Painters.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using artwork::Picture;

// Scans row by row and returns at the first pixel whose colour differs, so a change anywhere in
// the frame is enough. It reads the second image at the first image's coordinates; both callers
// pass two frames of the same picture, which have the same size.
bool framesDiffer (const juce::Image& first, const juce::Image& second)
{
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            if (first.getPixelAt (x, y) != second.getPixelAt (x, y))
                return true;
    return false;
}

// One row of the table below: the size and frame count a picture must have, with `what` naming it
// in failure messages.
struct PictureCase
{
    const char* what;
    Picture picture;
    int width;
    int height;
    // One for a still picture, two for an off/on pair, 129 for a control's travel (frames 0 to
    // 128, with 64 in the middle).
    int frames;
};

const PictureCase pictures[] = {
    { "background", Picture::background, 1100, 550, 1 },
    { "frequency knob", Picture::frequencyKnob, 132, 132, 129 },
    { "gain knob", Picture::gainKnob, 108, 108, 129 },
    { "small knob", Picture::smallKnob, 59, 59, 129 },
    { "drive knob", Picture::driveKnob, 115, 115, 129 },
    { "low cut slider", Picture::lowCutSlider, 174, 50, 129 },
    { "drive glow", Picture::driveGlow, 141, 142, 129 },
    { "lever switch", Picture::leverSwitch, 53, 53, 2 },
    { "power lamp", Picture::powerLamp, 74, 84, 2 },
    { "small lamp", Picture::smallLamp, 41, 41, 2 },
    { "save key", Picture::saveKey, 28, 28, 2 },
    { "delete key", Picture::deleteKey, 28, 28, 2 },
    { "previous key", Picture::previousKey, 28, 28, 2 },
    { "next key", Picture::nextKey, 28, 28, 2 },
    { "undo key", Picture::undoKey, 28, 28, 2 },
    { "redo key", Picture::redoKey, 28, 28, 2 },
    { "A key", Picture::slotAKey, 28, 28, 2 },
    { "B key", Picture::slotBKey, 28, 28, 2 },
    { "copy-across key", Picture::copySlotKey, 28, 28, 2 },
    { "copy key", Picture::copyKey, 28, 28, 2 },
    { "paste key", Picture::pasteKey, 28, 28, 2 },
};

TEST (Artwork, EveryPictureHasItsSizeAndFramesThatChangeFromFirstToLast)
{
    // Checks each picture's layout first, then draws frame 0 with both trailing arguments at 1 and
    // checks that the image has exactly the layout's size.
    for (const auto& c : pictures)
    {
        const auto layout = artwork::layoutOf (c.picture);
        EXPECT_EQ (layout.width, c.width) << c.what;
        EXPECT_EQ (layout.height, c.height) << c.what;
        EXPECT_EQ (layout.frames, c.frames) << c.what;

        const auto first = artwork::drawFrame (c.picture, 0, 1.0f, 1.0f);
        // A rectangle built from a width and height alone sits at 0,0, as an image's bounds do.
        EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.what;

        // A single-frame picture has nothing to compare. For the others the last frame (128 for a
        // knob, 1 for a key) must differ from frame 0 somewhere.
        if (c.frames > 1)
        {
            EXPECT_TRUE (framesDiffer (first, artwork::drawFrame (c.picture, c.frames - 1, 1.0f, 1.0f))) << c.what;
        }
    }
}

struct KnobCase
{
    Picture picture;
    int size;
};

// Frame 64 is the middle of the travel: its pointer stands straight up. Frame 0 points down to
// the left, so the same spot is dark there.
TEST (Artwork, KnobPointersTurnWithTheFrames)
{
    const KnobCase knobs[] = {
        { Picture::frequencyKnob, 132 },
        { Picture::gainKnob, 108 },
        { Picture::smallKnob, 59 },
        { Picture::driveKnob, 115 },
    };

    for (const auto& knob : knobs)
    {
        // The sampled pixel is a sixth of the knob's size straight above its centre. For the
        // 132-pixel knob that is 66 - 22 = 44; for the 59-pixel knob, 29 - 9 = 20.
        const auto centre = knob.size / 2;
        const auto above = centre - knob.size / 6;
        const auto brightness = [&] (int frame)
        { return artwork::drawFrame (knob.picture, frame, 1.0f, 1.0f).getPixelAt (centre, above).getBrightness(); };

        // Brightness runs from 0 to 1. The pointer must be bright at the middle frame and dark at
        // frame 0.
        EXPECT_GT (brightness (64), 0.7f) << (int) knob.picture;
        EXPECT_LT (brightness (0), 0.3f) << (int) knob.picture;
    }
}

TEST (Artwork, DisplayFontIsEmbeddedKarmillaBold)
{
    // Builds the typeface from the font bytes compiled into the binary rather than from any
    // installed font. The null check must stop the test before the name and style are read, and a
    // non-zero width shows the glyphs actually measure.
    const auto typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::KarmillaBold_ttf, BinaryData::KarmillaBold_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Karmilla");
    EXPECT_EQ (typeface->getStyle(), "Bold");
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("SOMBRIX2"), 0.0f);
}
} // namespace
