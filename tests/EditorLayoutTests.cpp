// Where every control of the window sits on the 1100 x 550 canvas, what it is drawn with, and
// which one lies above where they overlap; the corner grip clear of the faceplate's screw.
#include "EditorTestSupport.h"
#include "PictureTestHelpers.h"

#include <vector>

namespace
{
// Canvas bounds of every child, in stacking order.
const juce::Rectangle<int> canvasBounds[] = {
    { 390, 139, 132, 132 }, { 554, 139, 132, 132 }, { 716, 139, 132, 132 }, { 881, 139, 132, 132 },
    { 401, 266, 108, 108 }, { 565, 266, 108, 108 }, { 727, 266, 108, 108 }, { 892, 266, 108, 108 },
    { 427, 394, 59, 59 },   { 590, 394, 59, 59 },   { 753, 394, 59, 59 },   { 862, 412, 174, 50 },
    { 82, 360, 59, 59 },    { 192, 360, 59, 59 },   { 302, 360, 59, 59 },   { 217, 148, 115, 115 },
    { 60, 209, 141, 142 },  { 405, 509, 245, 30 },  { 715, 510, 28, 56 },   { 795, 510, 28, 56 },
    { 650, 510, 28, 56 },   { 670, 510, 28, 56 },   { 245, 253, 53, 53 },   { 245, 288, 53, 53 },
    { 94, 118, 73, 83 },    { 196, 115, 40, 40 },   { 385, 115, 40, 40 },   { 548, 115, 40, 40 },
    { 711, 115, 40, 40 },   { 876, 115, 40, 40 },   { 876, 393, 40, 40 },   { 995, 515, 40, 21 },
    { 40, 510, 28, 56 },    { 70, 510, 28, 56 },    { 112, 510, 28, 28 },   { 140, 510, 28, 28 },
    { 168, 510, 28, 56 },   { 214, 510, 28, 56 },   { 244, 510, 28, 56 },   { 520, 32, 330, 18 },
    { 860, 30, 200, 18 },
};

// Fixture adding nothing to `EditorTest`; the tests use its `open`, `editor`, `childAt` and
// `childAtCanvasPoint`.
class EditorLayout : public EditorTest
{
};

TEST_F (EditorLayout, EveryChildHasItsCanvasBoundsUnderTheWindowsScale)
{
    open();
    // The child count is pinned first so that the index-based loops below address the children
    // they expect.
    ASSERT_EQ (editor->getNumChildComponents(), Stack::numChildren);

    // Each width keeps the 2:1 shape, so the scale is width / 1100: 0.75, 1.5, 0.5 and about
    // 0.636.
    for (const auto width : { 825, 1650, 550, 700 })
    {
        editor->setSize (width, width / 2);
        const auto scale = (float) width / 1100.0f;
        SCOPED_TRACE (scale);

        // Only the children below `Stack::exactValueField` are checked here; their canvas bounds
        // are fixed, whatever the window size.
        for (int i = 0; i < Stack::exactValueField; ++i)
        {
            const auto* child = editor->getChildComponent (i);
            EXPECT_EQ (child->getBounds(), canvasBounds[i]) << "child " << i;
            EXPECT_EQ (child->getTransform(), juce::AffineTransform::scale (scale)) << "child " << i;
            // The bounds in the window are the scaled canvas rectangle rounded outwards; e.g.
            // child 0 at 0.75 scales to (292.5, 104.25, 99, 99), whose smallest integer container
            // is (292, 104, 100, 100).
            EXPECT_EQ (child->getBoundsInParent(), (canvasBounds[i].toFloat() * scale).getSmallestIntegerContainer())
                << "child " << i;
            EXPECT_TRUE (child->isVisible()) << "child " << i;
        }
    }
}

// In a window of any shape every control keeps its place on the faceplate, under the one
// transform the faceplate is drawn with.
TEST_F (EditorLayout, InAWindowOfAnyShapeEveryControlSitsOnItsPlaceOnTheFaceplate)
{
    // Windows whose shape differs from 2:1 and windows past the scale limits are tested the same
    // way, so the layout must not depend on the aspect ratio or on clamping.
    std::vector<FittedWindow> windows (std::begin (windowsOfOtherShapes), std::end (windowsOfOtherShapes));
    windows.insert (windows.end(), std::begin (windowsBeyondTheScaleLimits), std::end (windowsBeyondTheScaleLimits));

    open();
    for (const auto& window : windows)
    {
        SCOPED_TRACE (juce::String (window.width) + " x " + juce::String (window.height));
        editor->setSize (window.width, window.height);
        // `faceplateTransformOf` maps canvas to window; its inverse takes a window area back onto
        // the faceplate.
        const auto toFaceplate = faceplateTransformOf (window).inverted();

        for (int i = 0; i < Stack::exactValueField; ++i)
        {
            auto* child = editor->getChildComponent (i);
            EXPECT_EQ (child->getBounds(), canvasBounds[i]) << "child " << i;

            // `getLocalArea` carries the child's local bounds through the child's own transform
            // into editor coordinates; applying the inverse faceplate transform must then give
            // back the canvas rectangle within a thousandth of a unit.
            const auto onFaceplate =
                editor->getLocalArea (child, child->getLocalBounds().toFloat()).transformedBy (toFaceplate);
            const auto expected = canvasBounds[i].toFloat();
            EXPECT_NEAR (onFaceplate.getX(), expected.getX(), 1.0e-3f) << "child " << i;
            EXPECT_NEAR (onFaceplate.getY(), expected.getY(), 1.0e-3f) << "child " << i;
            EXPECT_NEAR (onFaceplate.getRight(), expected.getRight(), 1.0e-3f) << "child " << i;
            EXPECT_NEAR (onFaceplate.getBottom(), expected.getBottom(), 1.0e-3f) << "child " << i;
        }
    }
}

TEST_F (EditorLayout, TheCornerGripLiesUnscaledAboveEverythingInTheBottomRightCorner)
{
    open();
    // The grip's bounds are in window pixels with no transform, unlike the other children, so it
    // keeps one size at every window scale; always-on-top keeps later children from covering it.
    const auto& grip = childAt<juce::ResizableCornerComponent> (Stack::cornerGrip);
    // Its far corner lands at (825, 412), which is where this check fixes it for the editor as
    // `open` leaves it.
    EXPECT_EQ (grip.getBounds(), juce::Rectangle<int> (807, 394, 18, 18));
    EXPECT_TRUE (grip.getTransform().isIdentity());
    EXPECT_TRUE (grip.isAlwaysOnTop());
}

// The grip is drawn over the faceplate's bottom-right screw (at 1086, 536 on the canvas, 13
// pixels across with its shadow a pixel lower) at every size the grip can give: the screw's pixels
// are the same with and without the grip, while the grip still draws its ridges in the corner.
TEST_F (EditorLayout, TheCornerGripLeavesTheBottomRightScrewInSightAtEverySize)
{
    open();
    auto& grip = childAt<juce::ResizableCornerComponent> (Stack::cornerGrip);
    // The sizes cover 0.5x to 1.5x, each 2:1, so the grip's position is read again after every
    // resize.
    for (const auto width : { 550, 700, 825, 1100, 1375, 1650 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width / 2);
        const auto scale = width / 1100.0f;
        // Rendering the same editor twice, differing only in the grip's visibility, isolates the
        // pixels the grip draws; the grip is shown again so the next size starts as it began.
        grip.setVisible (true);
        const auto withGrip = PictureTestHelpers::render (*editor);
        grip.setVisible (false);
        const auto without = PictureTestHelpers::render (*editor);
        grip.setVisible (true);

        const auto screw = juce::Point<float> (1086.0f, 536.5f) * scale;
        // At width 550 the scale is 0.5, so the screw's centre is (543, 268.25) and any pixel
        // whose centre lies within 4.75 of it counts as part of the screw.
        const auto reach = 7.5f * scale + 1.0f; // the screw and its shadow, and a smoothed edge
        int screwPixelsChanged = 0, gripPixels = 0;
        // Only pixels inside the grip's bounds can change, so the scan stays there.
        for (int y = grip.getY(); y < grip.getBottom(); ++y)
            for (int x = grip.getX(); x < grip.getRight(); ++x)
            {
                const auto changed = withGrip.getPixelAt (x, y) != without.getPixelAt (x, y);
                const auto onScrew =
                    juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (screw) <= reach;
                screwPixelsChanged += changed && onScrew ? 1 : 0;
                gripPixels += changed ? 1 : 0;
            }
        EXPECT_EQ (screwPixelsChanged, 0);
        // More than 20 changed pixels proves the grip still draws, so hiding the screw's pixels
        // cannot pass by drawing nothing.
        EXPECT_GT (gripPixels, 20);
    }
}

using artwork::Picture;
using PictureTestHelpers::isPainted;

// The slider style and film-strip picture one slider is expected to have, indexed from
// `Stack::firstSlider`.
struct SliderCase
{
    juce::Slider::SliderStyle style;
    Picture strip;
};

TEST_F (EditorLayout, EverySliderIsABubbleSliderDrawnFromItsFilmStrip)
{
    constexpr auto rotary = juce::Slider::RotaryVerticalDrag;
    // Entry 11 is the one linear slider and uses the low-cut strip; entry 15 is the drive knob;
    // the rest are rotary knobs in three sizes.
    const SliderCase cases[] = {
        { rotary, Picture::frequencyKnob }, { rotary, Picture::frequencyKnob },
        { rotary, Picture::frequencyKnob }, { rotary, Picture::frequencyKnob },
        { rotary, Picture::gainKnob },      { rotary, Picture::gainKnob },
        { rotary, Picture::gainKnob },      { rotary, Picture::gainKnob },
        { rotary, Picture::smallKnob },     { rotary, Picture::smallKnob },
        { rotary, Picture::smallKnob },     { juce::Slider::LinearHorizontal, Picture::lowCutSlider },
        { rotary, Picture::smallKnob },     { rotary, Picture::smallKnob },
        { rotary, Picture::smallKnob },     { rotary, Picture::driveKnob },
    };

    open();
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        auto& knob = childAt<FadeinPopupSlider> (Stack::firstSlider + i);
        EXPECT_EQ (knob.getSliderStyle(), cases[i].style);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

        // The look and feel must be a `FilmStripLookAndFeel`; ASSERT stops before the null pointer
        // would be dereferenced.
        const auto* lookAndFeel = dynamic_cast<FilmStripLookAndFeel*> (&knob.getLookAndFeel());
        ASSERT_NE (lookAndFeel, nullptr);
        // `isPainted` is given the look and feel's film strip and the expected picture and must
        // confirm the strip is that picture.
        EXPECT_TRUE (isPainted (lookAndFeel->filmStrip, cases[i].strip));
    }
}

struct ButtonCase
{
    int index;
    const char* name;
    Picture picture;
};

TEST_F (EditorLayout, EverySwitchAndPresetButtonHasItsNameAndPicture)
{
    // The names are compared exactly, so the spellings and capitals below must stay as they are.
    const ButtonCase presetButtons[] = {
        { Stack::saveButton, "Save Button", Picture::saveKey },
        { Stack::deleteButton, "Delete Button", Picture::deleteKey },
        { Stack::previousPresetButton, "Previous Preset Button", Picture::previousKey },
        { Stack::nextPresetButton, "Next Preset Button", Picture::nextKey },
    };
    // The nine switches follow `Stack::firstSwitch` in this order: two lever switches, the power
    // lamp, then six small lamps.
    const ButtonCase switches[] = {
        { Stack::firstSwitch, "drivetype Button", Picture::leverSwitch },
        { Stack::firstSwitch + 1, "prePost Button", Picture::leverSwitch },
        { Stack::firstSwitch + 2, "poweR Button", Picture::powerLamp },
        { Stack::firstSwitch + 3, "dswitcH Button", Picture::smallLamp },
        { Stack::firstSwitch + 4, "lswitcH Button", Picture::smallLamp },
        { Stack::firstSwitch + 5, "mswitcH Button", Picture::smallLamp },
        { Stack::firstSwitch + 6, "hswitcH Button", Picture::smallLamp },
        { Stack::firstSwitch + 7, "aswitcH Button", Picture::smallLamp },
        { Stack::firstSwitch + 8, "lcutswitcH Button", Picture::smallLamp },
    };

    open();
    for (const auto& c : presetButtons)
    {
        const auto& button = childAt<RezuzErevideSimpleButton> (c.index);
        EXPECT_EQ (button.getName(), c.name);
        EXPECT_TRUE (isPainted (button.picture, c.picture)) << c.name;
    }

    for (const auto& c : switches)
    {
        const auto& button = childAt<Retrotogglebutton> (c.index);
        EXPECT_EQ (button.getName(), c.name);
        EXPECT_TRUE (isPainted (button.picture, c.picture)) << c.name;
    }
}

TEST_F (EditorLayout, TheGlowPresetBoxAndOversamplingBoxAreSetUp)
{
    open();
    const auto& glow = childAt<FilmStripDisplay> (Stack::driveGlow);
    EXPECT_TRUE (isPainted (glow.filmStrip, Picture::driveGlow));

    auto& presets = childAt<PresetBox> (Stack::presetBox);
    EXPECT_NE (dynamic_cast<PresetLookAndFeel*> (&presets.getLookAndFeel()), nullptr);

    auto& oversampling = childAt<juce::ComboBox> (Stack::oversamplingBox);
    // The oversampling box shares the preset box's look and feel object, not just one of the same
    // type.
    EXPECT_EQ (&oversampling.getLookAndFeel(), &presets.getLookAndFeel());
    EXPECT_TRUE (oversampling.getName().isEmpty());
    ASSERT_EQ (oversampling.getNumItems(), processor.oversamplingChoices.size());
    for (int i = 0; i < oversampling.getNumItems(); ++i)
    {
        EXPECT_EQ (oversampling.getItemText (i), processor.oversamplingChoices[i]);
        // Item IDs run from 1 because a `juce::ComboBox` keeps ID 0 for no selection; item i must
        // show choice i.
        EXPECT_EQ (oversampling.getItemId (i), i + 1);
    }
}

// A canvas point and the index of the child expected to receive a click there.
struct HitCase
{
    juce::Point<float> canvasPoint;
    int expectedChild;
};

// Canvas points where two controls overlap, and a few where only one lies.
TEST_F (EditorLayout, WhereControlsOverlapTheLaterOneTakesTheClick)
{
    // For example (672, 520) lies both in the canvas rectangle from x 650 to 678 and in the one
    // from 670 to 698, and the next-preset button is expected; (652, 520) lies only in the first,
    // so the previous-preset button takes it.
    const HitCase cases[] = {
        { { 672, 520 }, Stack::nextPresetButton }, { { 652, 520 }, Stack::previousPresetButton },
        { { 392, 140 }, Stack::firstSwitch + 4 },  { { 556, 152 }, Stack::firstSwitch + 5 },
        { { 716, 140 }, Stack::firstSwitch + 6 },  { { 884, 152 }, Stack::firstSwitch + 7 },
        { { 452, 268 }, Stack::firstSlider + 4 },  { { 600, 200 }, Stack::firstSlider + 1 },
        { { 220, 152 }, Stack::firstSwitch + 3 },  { { 248, 256 }, Stack::firstSwitch },
        { { 248, 292 }, Stack::firstSwitch + 1 },  { { 880, 416 }, Stack::firstSwitch + 8 },
        { { 920, 440 }, Stack::firstSlider + 11 }, { { 280, 200 }, Stack::firstSlider + 15 },
        { { 1000, 520 }, Stack::oversamplingBox }, { { 500, 520 }, Stack::presetBox },
    };

    open();
    for (const auto& window : windowsOfOtherShapes)
    {
        SCOPED_TRACE (juce::String (window.width) + " x " + juce::String (window.height));
        editor->setSize (window.width, window.height);

        // `childAtCanvasPoint` is compared against the child at the expected stacking index, at
        // every window shape, so the stacking order decides overlaps under any transform.
        for (const auto& c : cases)
            EXPECT_EQ (childAtCanvasPoint (c.canvasPoint), editor->getChildComponent (c.expectedChild))
                << c.canvasPoint.toString();
    }
}

TEST_F (EditorLayout, TheBackgroundPictureFillsTheWindow)
{
    open();
    editor->setSize (1100, 550);

    // Only `paint` is called, not the children's painting, so this sees the editor's own
    // background at exactly 1100 x 550.
    juce::Image painted (juce::Image::ARGB, 1100, 550, true);
    {
        juce::Graphics g (painted);
        editor->paint (g);
    }

    const auto background = artwork::drawFrame (Picture::background, 0, 1.0f, 1.0f);
    int differing = 0;
    for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 1100; ++x)
            if (painted.getPixelAt (x, y) != background.getPixelAt (x, y).withAlpha (1.0f))
                ++differing;
    EXPECT_EQ (differing, 0);
}

// The margins of a window of another shape continue the dark frame line that runs just inside
// the faceplate's edge, whatever the artwork makes of it.
TEST (EditorArtwork, TheMarginColourIsTheFaceplatesDarkFrameLine)
{
    const auto background = artwork::drawFrame (Picture::background, 0, 1.0f, 1.0f);
    // The ring below is placed for a 1100 x 550 picture; on any other size it would sample the
    // wrong pixels.
    ASSERT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 1100, 550));

    double sums[3] = {};
    int count = 0;
    const auto add = [&] (int x, int y)
    {
        const auto colour = background.getPixelAt (x, y);
        sums[0] += colour.getRed();
        sums[1] += colour.getGreen();
        sums[2] += colour.getBlue();
        ++count;
    };
    // The frame line lies over the faceplate's third ring of pixels from the edge.
    for (int x = 2; x < 1098; ++x)
    {
        add (x, 2);
        add (x, 547);
    }
    for (int y = 3; y < 547; ++y)
    {
        add (2, y);
        add (1097, y);
    }

    const auto edge = juce::Colour (RodarororAudioProcessorEditor::faceplateEdgeArgb);
    // The margin fill must be opaque, and each of its channels must lie within 1.5 of the ring's
    // mean.
    EXPECT_TRUE (edge.isOpaque());
    EXPECT_NEAR (sums[0] / count, edge.getRed(), 1.5);
    EXPECT_NEAR (sums[1] / count, edge.getGreen(), 1.5);
    EXPECT_NEAR (sums[2] / count, edge.getBlue(), 1.5);
}
} // namespace
