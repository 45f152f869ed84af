// The editor drawn with the pixels it is shown with: at every window scale and display scale the
// faceplate and its controls are the artwork drawn directly at that size, one pixel to one, and
// the engraved legends are as sharp on a high-resolution screen as at 1x.
#include "EditorTestSupport.h"
#include "PictureTestHelpers.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using artwork::Picture;

class CrispEditor : public EditorTest
{
protected:
    // The window as a screen with `displayScale` pixels to each of the window's units shows it,
    // the same scale across and down as a screen has. (The framework's snapshot stretches each
    // way to whole pixels, which no screen does.)
    juce::Image shownAt (float windowScale, float displayScale)
    {
        editor->setSize (juce::roundToInt (1100.0f * windowScale), juce::roundToInt (550.0f * windowScale));
        juce::Image shown (juce::Image::RGB,
                           juce::roundToInt ((float) editor->getWidth() * displayScale),
                           juce::roundToInt ((float) editor->getHeight() * displayScale),
                           true);
        juce::Graphics g (shown);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        editor->paintEntireComponent (g, true);
        return shown;
    }

    int frameShownBy (int sliderIndex)
    {
        auto& knob = slider (sliderIndex);
        return FilmStrip::frameIndexFor (FilmStrip::proportionOf (knob.getValue(), knob.getRange()),
                                         artwork::stripFrames);
    }
};

float channelDistance (juce::Colour a, juce::Colour b)
{
    return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                    std::abs (a.getBlue() - b.getBlue())) /
           3.0f;
}

// How far, on average over its opaque pixels, a picture differs from the shown image with its
// top-left corner at `at`.
float meanDistance (const juce::Image& shown, const juce::Image& picture, juce::Point<int> at)
{
    double total = 0.0;
    int counted = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto pixel = picture.getPixelAt (x, y);
            const auto target = at + juce::Point<int> (x, y);
            if (pixel.getAlpha() < 255 || !shown.getBounds().contains (target))
                continue;
            total += channelDistance (pixel, shown.getPixelAt (target.x, target.y));
            ++counted;
        }
    return counted > 0 ? (float) (total / counted) : 255.0f;
}

// The best match of a picture around where the canvas places it, within a pixel either way: the
// faceplate's scale puts a control's corner between pixels, and the picture lands on the nearest.
float bestDistanceNear (const juce::Image& shown,
                        const juce::Image& picture,
                        juce::Point<float> canvasCorner,
                        float scale)
{
    const auto nominal = (canvasCorner * scale).roundToInt();
    auto best = 255.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = std::min (best, meanDistance (shown, picture, nominal + juce::Point<int> (dx, dy)));
    return best;
}

struct PlacedPicture
{
    const char* what;
    Picture picture;
    juce::Point<float> canvasCorner;
};

TEST_F (CrispEditor, AtEveryWindowAndDisplayScaleThePicturesAreDrawnForThePixelsShown)
{
    open();
    for (const auto windowScale : { 0.5f, 0.75f, 1.0f, 1.5f })
        for (const auto displayScale : { 1.0f, 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (windowScale) + "x window on a " + juce::String (displayScale) + "x screen");
            const auto shown = shownAt (windowScale, displayScale);
            const auto scale = windowScale * displayScale;

            // The panel, where no control lies over it: the title, and the preset strip's legends.
            const auto background = artwork::drawFrame (Picture::background, 0, scale, scale);
            for (const auto canvasArea : { juce::Rectangle<float> (40, 18, 260, 42),
                                           juce::Rectangle<float> (300, 516, 98, 16),
                                           juce::Rectangle<float> (40, 540, 230, 8) })
            {
                const auto area = (canvasArea * scale)
                                      .getSmallestIntegerContainer()
                                      .getIntersection (shown.getBounds().getIntersection (background.getBounds()));
                ASSERT_FALSE (area.isEmpty());
                const auto picture = background.getClippedImage (area);
                EXPECT_LT (meanDistance (shown, picture, area.getPosition()), 0.5f) << canvasArea.toString();
            }

            const PlacedPicture controls[] = {
                { "low frequency knob", Picture::frequencyKnob, { 390, 139 } },
                { "drive knob", Picture::driveKnob, { 217, 148 } },
                { "undo key", Picture::undoKey, { 40, 510 } },
            };
            for (const auto& c : controls)
            {
                const auto frame = c.picture == Picture::frequencyKnob ? frameShownBy (0)
                                   : c.picture == Picture::driveKnob   ? frameShownBy (15)
                                                                       : 0;
                EXPECT_LT (bestDistanceNear (
                               shown, artwork::drawFrame (c.picture, frame, scale, scale), c.canvasCorner, scale),
                           0.5f)
                    << c.what;
            }
        }
}

// Fine detail: what is left of the light after a 3 x 3 blur takes the edges away, summed over a
// canvas area and divided by the scale, so that crisp edges give the same figure at any scale:
// an edge twice as long at twice the pixels counts as the same edge.
double fineDetail (const juce::Image& image, juce::Rectangle<int> area, float scale)
{
    const auto light = [&image] (int x, int y) { return (double) image.getPixelAt (x, y).getPerceivedBrightness(); };
    double total = 0.0;
    for (int y = area.getY() + 1; y < area.getBottom() - 1; ++y)
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
        {
            double blurred = 0.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    blurred += light (x + dx, y + dy);
            const auto detail = light (x, y) - blurred / 9.0;
            total += detail * detail;
        }
    return total / (double) scale;
}

TEST_F (CrispEditor, TheLegendsAreAsSharpOnATwiceAsDenseScreenAsAt1x)
{
    open();
    // The title and the first band's frequency scale, engraved in the panel.
    const juce::Rectangle<float> legends[] = { { 40, 18, 260, 42 }, { 370, 120, 172, 170 } };
    const auto detailAt = [&] (const juce::Image& shown, float scale)
    {
        double total = 0.0;
        for (const auto& canvasArea : legends)
            total += fineDetail (shown, (canvasArea * scale).getSmallestIntegerContainer(), scale);
        return total;
    };

    const auto at1x = shownAt (1.0f, 1.0f);
    const auto oneToOne = detailAt (at1x, 1.0f);
    const auto sharp = detailAt (shownAt (1.0f, 2.0f), 2.0f);
    const auto stretched = detailAt (at1x.rescaled (2200, 1100, juce::Graphics::highResamplingQuality), 2.0f);
    std::cout << "fine detail of the legends: 1x " << oneToOne << ", 2x screen " << sharp
              << ", 1x pictures stretched to 2x " << stretched << std::endl;

    EXPECT_GE (sharp, oneToOne * 0.9);
    EXPECT_LT (stretched, oneToOne * 0.6) << "the figure tells a stretched picture from a sharp one";
}

// The light of a picture over a dark grey ground, blurred over 3 x 3 of its own pixels at 1x: what
// a picture shows, without the metal's grain, which is drawn a pixel at a time at every size.
std::vector<float> blurredLight (const juce::Image& image, int factor)
{
    const auto width = image.getWidth() / factor;
    const auto height = image.getHeight() / factor;
    const auto ground = juce::Colour (0xff202020);
    std::vector<float> light ((size_t) (width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float sum = 0.0f;
            int count = 0;
            for (int sy = (y - 1) * factor; sy < (y + 2) * factor; ++sy)
                for (int sx = (x - 1) * factor; sx < (x + 2) * factor; ++sx)
                    if (sx >= 0 && sy >= 0 && sx < image.getWidth() && sy < image.getHeight())
                    {
                        sum += ground.overlaidWith (image.getPixelAt (sx, sy)).getPerceivedBrightness() * 255.0f;
                        ++count;
                    }
            light[(size_t) (y * width + x)] = sum / (float) count;
        }
    return light;
}

// Each picture drawn at twice the pixels is the same picture: seen at its own size, every part of
// it lies where the 1x drawing has it and is as light.
TEST (CrispArtwork, EveryPictureAtTwiceThePixelsIsThePictureAt1x)
{
    const Picture pictures[] = { Picture::background, Picture::frequencyKnob, Picture::gainKnob,  Picture::smallKnob,
                                 Picture::driveKnob,  Picture::lowCutSlider,  Picture::driveGlow, Picture::leverSwitch,
                                 Picture::powerLamp,  Picture::smallLamp,     Picture::saveKey,   Picture::slotAKey };
    for (const auto picture : pictures)
    {
        const auto layout = artwork::layoutOf (picture);
        for (const auto frame : { 0, layout.frames - 1 })
        {
            SCOPED_TRACE (juce::String ((int) picture) + " frame " + juce::String (frame));
            const auto at1x = artwork::drawFrame (picture, frame, 1.0f, 1.0f);
            const auto at2x = artwork::drawFrame (picture, frame, 2.0f, 2.0f);
            ASSERT_EQ (at1x.getBounds(), juce::Rectangle<int> (layout.width, layout.height));
            ASSERT_EQ (at2x.getBounds(), juce::Rectangle<int> (2 * layout.width, 2 * layout.height));

            const auto seen1x = blurredLight (at1x, 1);
            const auto seen2x = blurredLight (at2x, 2);
            double total = 0.0;
            for (size_t i = 0; i < seen1x.size(); ++i)
                total += std::abs (seen1x[i] - seen2x[i]);
            EXPECT_LT (total / (double) seen1x.size(), 2.0);
        }
    }
}
} // namespace
