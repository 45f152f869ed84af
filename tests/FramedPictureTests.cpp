// Pictures drawn for the pixels they are shown with: one image pixel on one device pixel at any
// scale and placement, frames drawn once and kept within a bound, and a live resize that stretches
// what is kept instead of drawing every size it passes through.
#include "artwork/FramedPicture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A picture whose every frame is a checkerboard of single pixels at whatever scale it is drawn,
// counting the frames it draws.
struct Checkerboard
{
    std::shared_ptr<int> drawn = std::make_shared<int> (0);

    FramedPicture picture (int framesKept) const
    {
        return { 20,
                 10,
                 3,
                 framesKept,
                 [count = drawn] (int, float scaleX, float scaleY)
                 {
                     ++*count;
                     juce::Image image (juce::Image::ARGB,
                                        juce::roundToInt (20.0f * scaleX),
                                        juce::roundToInt (10.0f * scaleY),
                                        false);
                     for (int y = 0; y < image.getHeight(); ++y)
                         for (int x = 0; x < image.getWidth(); ++x)
                             image.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colours::white : juce::Colours::black);
                     return image;
                 } };
    }
};

TEST (FramedPicture, KeepsTheFramesItDrewAndDrawsAgainOnlyWhatItLetGo)
{
    const Checkerboard board;
    const auto picture = board.picture (2);
    const auto draws = [&board] { return *board.drawn; };

    picture.frameAt (0, 1.0f, 1.0f);
    picture.frameAt (0, 1.0f, 1.0f);
    EXPECT_EQ (draws(), 1) << "a frame shown again is not drawn again";

    picture.frameAt (1, 1.0f, 1.0f);
    picture.frameAt (0, 1.0f, 1.0f);
    EXPECT_EQ (draws(), 2);

    picture.frameAt (0, 2.0f, 2.0f);
    EXPECT_EQ (draws(), 3) << "another scale is another drawing";

    // Two are kept: the least recently shown, frame 1 at 1x, went to make room.
    picture.frameAt (0, 1.0f, 1.0f);
    EXPECT_EQ (draws(), 3);
    picture.frameAt (1, 1.0f, 1.0f);
    EXPECT_EQ (draws(), 4);

    EXPECT_FALSE (picture.frameAt (3, 1.0f, 1.0f).isValid()) << "no frame past the last";
    EXPECT_FALSE (picture.frameAt (-1, 1.0f, 1.0f).isValid());
    EXPECT_EQ (draws(), 4);
}

struct PlacementCase
{
    float scale;
    int x;
    int y;
};

// The context's scale puts the destination's corner between device pixels; the picture's pixels
// still land one to one, with no grey from resampling anywhere in the checkerboard.
TEST (FramedPicture, LaysEachPixelOnOneDevicePixelAtAnyScaleAndPlace)
{
    const PlacementCase cases[] = { { 1.0f, 3, 2 }, { 1.25f, 3, 1 }, { 1.5f, 1, 3 },
                                    { 2.0f, 5, 5 }, { 0.75f, 7, 3 }, { 3.0f, 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + "x at " + juce::String (c.x) + ", " + juce::String (c.y));
        const Checkerboard board;
        juce::Image device (juce::Image::ARGB, 100, 60, true);
        {
            juce::Graphics g (device);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            board.picture (1).drawFrame (g, 0, { c.x, c.y, 20, 10 });
        }

        const auto covered = juce::Rectangle<float> ((float) c.x, (float) c.y, 20.0f, 10.0f) * c.scale;
        const auto inside = covered.reduced (1.0f).getSmallestIntegerContainer().reduced (1);
        int grey = 0, sameAsNext = 0, pixels = 0;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
            {
                const auto pixel = device.getPixelAt (x, y);
                grey += pixel != juce::Colours::white && pixel != juce::Colours::black ? 1 : 0;
                sameAsNext += pixel == device.getPixelAt (x + 1, y) ? 1 : 0;
                ++pixels;
            }
        EXPECT_GT (pixels, 0);
        EXPECT_EQ (grey, 0);
        EXPECT_EQ (sameAsNext, 0) << "every pixel differs from the next: none doubled or dropped";
    }
}

TEST (FramedPicture, WhileAWindowIsResizedLiveAKeptFrameIsStretchedInsteadOfDrawn)
{
    const Checkerboard board;
    const auto picture = board.picture (4);
    juce::Image device (juce::Image::ARGB, 60, 30, true);
    const auto paintAt = [&] (float scale)
    {
        device.clear (device.getBounds());
        juce::Graphics g (device);
        g.addTransform (juce::AffineTransform::scale (scale));
        picture.drawFrame (g, 0, { 0, 0, 20, 10 });
    };

    paintAt (1.0f);
    EXPECT_EQ (*board.drawn, 1);

    {
        const FramedPicture::ScopedLiveResize resizing;
        paintAt (1.5f);
        paintAt (2.0f);
        EXPECT_EQ (*board.drawn, 1) << "the sizes passed through are not drawn";
        EXPECT_NE (device.getPixelAt (39, 19), juce::Colour()) << "the kept frame fills the new size";

        juce::Graphics g (device);
        picture.drawFrame (g, 1, { 0, 0, 20, 10 });
        EXPECT_EQ (*board.drawn, 2) << "a frame never drawn at any scale is drawn";
    }

    paintAt (2.0f);
    EXPECT_EQ (*board.drawn, 3) << "once the resize ends, the size it ended at is drawn sharp";
}
} // namespace
