// The pictures and the font as the program embeds them: sizes, frame layouts, and that the
// frames really differ where the controls rely on them to.
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
juce::Image embeddedPicture (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return data == nullptr ? juce::Image() : juce::ImageCache::getFromMemory (data, size);
}

bool framesDiffer (const juce::Image& picture, int frameHeight, int first, int second)
{
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, first * frameHeight + y) != picture.getPixelAt (x, second * frameHeight + y))
                return true;
    return false;
}

struct PictureCase
{
    const char* resource;
    int width;
    int height;
    int frames;
};

const PictureCase pictures[] = {
    { "background_png", 1100, 550, 1 },    { "frequency_knob_png", 132, 17028, 129 },
    { "gain_knob_png", 108, 13932, 129 },  { "small_knob_png", 59, 7611, 129 },
    { "drive_knob_png", 115, 14835, 129 }, { "low_cut_slider_png", 174, 6450, 129 },
    { "drive_glow_png", 141, 18318, 129 }, { "lever_switch_png", 53, 106, 2 },
    { "power_lamp_png", 74, 168, 2 },      { "small_lamp_png", 41, 82, 2 },
    { "save_button_png", 28, 56, 2 },      { "delete_button_png", 28, 56, 2 },
    { "previous_button_png", 28, 56, 2 },  { "next_button_png", 28, 56, 2 },
};

TEST (Artwork, EveryPictureHasItsSizeAndWholeFramesThatChangeFromFirstToLast)
{
    for (const auto& c : pictures)
    {
        const auto picture = embeddedPicture (c.resource);
        ASSERT_TRUE (picture.isValid()) << c.resource;
        EXPECT_EQ (picture.getWidth(), c.width) << c.resource;
        EXPECT_EQ (picture.getHeight(), c.height) << c.resource;
        EXPECT_EQ (picture.getHeight() % c.frames, 0) << c.resource;

        if (c.frames > 1)
        {
            EXPECT_TRUE (framesDiffer (picture, c.height / c.frames, 0, c.frames - 1)) << c.resource;
        }
    }
}

struct KnobCase
{
    const char* resource;
    int size;
};

// Frame 64 is the middle of the travel: its pointer stands straight up. Frame 0 points down to
// the left, so the same spot is dark there.
TEST (Artwork, KnobPointersTurnWithTheFrames)
{
    const KnobCase knobs[] = {
        { "frequency_knob_png", 132 },
        { "gain_knob_png", 108 },
        { "small_knob_png", 59 },
        { "drive_knob_png", 115 },
    };

    for (const auto& knob : knobs)
    {
        const auto strip = embeddedPicture (knob.resource);
        const auto centre = knob.size / 2;
        const auto above = centre - knob.size / 6;
        const auto brightness = [&] (int frame)
        { return strip.getPixelAt (centre, frame * knob.size + above).getBrightness(); };

        EXPECT_GT (brightness (64), 0.7f) << knob.resource;
        EXPECT_LT (brightness (0), 0.3f) << knob.resource;
    }
}

TEST (Artwork, DisplayFontIsEmbeddedKarmillaBold)
{
    const auto typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::KarmillaBold_ttf, BinaryData::KarmillaBold_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Karmilla");
    EXPECT_EQ (typeface->getStyle(), "Bold");
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("SOMBRIX2"), 0.0f);
}
} // namespace
