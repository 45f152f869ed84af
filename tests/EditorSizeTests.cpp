// The window's size: where it opens, how the corner grip and the host may resize it, and what
// the settings file keeps of it between openings.
#include "EditorTestSupport.h"
#include "PictureTestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
class EditorSize : public EditorTest
{
protected:
    // Drags the corner grip by an offset, as the user would.
    void dragCorner (juce::Point<float> offset)
    {
        juce::Component& grip = childAt<juce::ResizableCornerComponent> (Stack::cornerGrip);
        grip.mouseDown (mouseEventOn (grip));
        grip.mouseDrag (mouseEventOn (grip, offset));
        grip.mouseUp (mouseEventOn (grip, offset));
    }
};

TEST_F (EditorSize, FirstOpeningWithNoSettingsFileIs825By412AndStoresThreeQuarters)
{
    ASSERT_FALSE (settingsFile().exists());

    open();
    EXPECT_EQ (editor->getWidth(), 825);
    EXPECT_EQ (editor->getHeight(), 412);
    close();

    EXPECT_EQ (storedRatio(), 0.75);
}

TEST_F (EditorSize, TheSettingsFileHoldsOneSizeRatioEntry)
{
    open();
    close();

    const auto document = juce::parseXML (settingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PROPERTIES");
    ASSERT_EQ (document->getNumChildElements(), 1);
    EXPECT_EQ (document->getChildElement (0)->getTagName(), "VALUE");
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("name"), "sizeRatio");
}

struct CornerDragCase
{
    juce::Point<float> offset;
    int width;
    int height;
    double storedRatio;
};

TEST_F (EditorSize, DraggingTheCornerStoresTheScaleAndTheNextWindowOpensAtIt)
{
    const CornerDragCase cases[] = {
        { { 2000.0f, 1000.0f }, 1650, 825, 1.5 },
        { { -1000.0f, -1000.0f }, 550, 275, 0.5 },
        { { -125.0f, -62.0f }, 700, 350, 700.0 / 1100.0 },
        { { 175.0f, 88.0f }, 1000, 500, 1000.0 / 1100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        open();
        dragCorner (c.offset);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        close();

        EXPECT_NEAR (storedRatio().value_or (0.0), c.storedRatio, 1e-12);

        open();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        close();
        settingsFile().deleteFile();
    }
}

struct ScreenCase
{
    const char* what;
    juce::Rectangle<int> asked;
    int screenWidth;
    int screenHeight;
    bool stretchingTopLeft;
    juce::Rectangle<int> fitted;
};

// On a screen smaller than the largest window, as a 4K screen is in the window's units at a host's
// 200 % scaling, a drag stops at the screen's usable area: the grip and the host's buttons stay in
// reach, and that is the size the next window opens at.
TEST (EditorScreenFit, ADragStopsAtTheScreensUsableArea)
{
    const ScreenCase cases[] = {
        { "fits", { 10, 20, 1650, 825 }, 1920, 1040, false, { 10, 20, 1650, 825 } },
        { "too wide", { 10, 20, 1650, 825 }, 1600, 870, false, { 10, 20, 1600, 800 } },
        { "too tall for its width", { 0, 0, 1650, 825 }, 1920, 700, false, { 0, 0, 1400, 700 } },
        { "a 4K screen at 200 %", { 0, 0, 1650, 825 }, 1600, 860, false, { 0, 0, 1600, 800 } },
        { "an odd height", { 0, 0, 1650, 825 }, 1920, 701, false, { 0, 0, 1402, 701 } },
        { "dragged up and left", { 100, 50, 1650, 825 }, 1600, 870, true, { 150, 75, 1600, 800 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowSizeConstrainer::fittedToScreen (
                       c.asked, c.screenWidth, c.screenHeight, c.stretchingTopLeft, c.stretchingTopLeft),
                   c.fitted)
            << c.what;
}

// Every width the grip can leave comes back as it was, however often the window is reopened.
TEST_F (EditorSize, EveryWidthSurvivesAnyNumberOfReopenings)
{
    std::vector<int> drifted;
    for (int width = 550; width <= 1650; ++width)
    {
        open();
        editor->setBoundsConstrained ({ width, width / 2 });
        ASSERT_EQ (editor->getWidth(), width);
        close();

        for (int reopening = 0; reopening < (width % 100 == 0 ? 20 : 2); ++reopening)
        {
            open();
            const auto kept = editor->getWidth() == width && editor->getHeight() == width / 2;
            close();
            if (!kept)
            {
                drifted.push_back (width);
                break;
            }
        }
    }
    EXPECT_TRUE (drifted.empty()) << drifted.size() << " widths drift, the first " << drifted.front();
}

TEST_F (EditorSize, TheHostMayOnlyResizeWithinTheLimitsAtTwoToOne)
{
    open();
    EXPECT_TRUE (editor->isResizable());

    editor->setBoundsConstrained ({ 0, 0, 5000, 900 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1650, 825));

    editor->setBoundsConstrained ({ 0, 0, 300, 100 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 550, 275));
}

// What JUCE's LV2 wrapper does with the editor: holds it in a component of the host window's
// size, and hands it that size whenever the host resizes the window.
class Lv2HostWindow : public juce::Component
{
public:
    explicit Lv2HostWindow (juce::AudioProcessorEditor& editorToHold)
        : editor (editorToHold)
    {
        addAndMakeVisible (editor);
    }

    void resized() override { editor.setBoundsConstrained ({ getWidth(), getHeight() }); }

private:
    juce::AudioProcessorEditor& editor;
};

// An LV2 host sets its window's size without asking what fits: the editor takes it as it stands
// and fits the faceplate inside, while its grip keeps 2:1 and the host may not let the user resize
// the window by its border.
TEST_F (EditorSize, InAnLv2HostTheEditorTakesTheWindowsSizeAndTheGripKeepsTwoToOne)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    RodarororAudioProcessor lv2Processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (lv2Processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    std::unique_ptr<juce::AudioProcessorEditor> lv2Editor (lv2Processor.createEditorIfNeeded());
    ASSERT_NE (lv2Editor, nullptr);
    EXPECT_FALSE (lv2Editor->isResizable());
    {
        Lv2HostWindow hostWindow (*lv2Editor);

        for (const auto& window : windowsOfOtherShapes)
        {
            SCOPED_TRACE (juce::String (window.width) + " x " + juce::String (window.height));
            hostWindow.setSize (window.width, window.height);
            EXPECT_EQ (lv2Editor->getBounds(), juce::Rectangle<int> (0, 0, window.width, window.height));

            const auto& placed = lv2Editor->getChildComponent (Stack::firstSlider)->getTransform();
            const auto expected = faceplateTransformOf (window);
            EXPECT_FLOAT_EQ (placed.mat00, expected.mat00);
            EXPECT_FLOAT_EQ (placed.mat11, expected.mat11);
            EXPECT_FLOAT_EQ (placed.mat02, expected.mat02);
            EXPECT_FLOAT_EQ (placed.mat12, expected.mat12);
        }

        // The host's window follows the editor's grip, and its new size is taken back unchanged.
        hostWindow.setSize (825, 412);
        auto* grip = lv2Editor->getChildComponent (Stack::cornerGrip);
        ASSERT_NE (dynamic_cast<juce::ResizableCornerComponent*> (grip), nullptr);
        grip->mouseDown (mouseEventOn (*grip));
        grip->mouseDrag (mouseEventOn (*grip, { 175.0f, 10.0f }));
        grip->mouseUp (mouseEventOn (*grip, { 175.0f, 10.0f }));
        EXPECT_EQ (lv2Editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));

        hostWindow.setSize (lv2Editor->getWidth(), lv2Editor->getHeight());
        EXPECT_EQ (lv2Editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
        hostWindow.removeChildComponent (lv2Editor.get());
    }
    lv2Processor.editorBeingDeleted (lv2Editor.get());
}

// An LV2 host hands the editor its own window's size on every opening, which may be short of the
// size the editor asked for: only the grip changes the size the next window opens at, or each
// reopening would walk it down.
TEST_F (EditorSize, InAnLv2HostOnlyTheGripChangesTheSizeTheNextWindowOpensAt)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    RodarororAudioProcessor lv2Processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    storeRatioText ("0.862");
    const auto openInHostWindow = [&] (const std::function<void (juce::AudioProcessorEditor&, Lv2HostWindow&)>& use)
    {
        std::unique_ptr<juce::AudioProcessorEditor> lv2Editor (lv2Processor.createEditorIfNeeded());
        ASSERT_NE (lv2Editor, nullptr);
        {
            Lv2HostWindow hostWindow (*lv2Editor);
            use (*lv2Editor, hostWindow);
            hostWindow.removeChildComponent (lv2Editor.get());
        }
        lv2Processor.editorBeingDeleted (lv2Editor.get());
    };

    for (int opening = 0; opening < 5; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening));
        openInHostWindow (
            [&] (juce::AudioProcessorEditor& lv2Editor, Lv2HostWindow& hostWindow)
            {
                EXPECT_EQ (lv2Editor.getWidth(), 948);
                EXPECT_EQ (lv2Editor.getHeight(), 474);
                hostWindow.setSize (lv2Editor.getWidth() - 1, lv2Editor.getHeight() - 1);
                hostWindow.setSize (600, 300);
                hostWindow.setSize (1200, 900);
            });
        EXPECT_EQ (storedRatio(), 0.862);
    }

    openInHostWindow (
        [&] (juce::AudioProcessorEditor& lv2Editor, Lv2HostWindow& hostWindow)
        {
            hostWindow.setSize (lv2Editor.getWidth(), lv2Editor.getHeight());
            auto* grip = lv2Editor.getChildComponent (Stack::cornerGrip);
            ASSERT_NE (grip, nullptr);
            grip->mouseDown (mouseEventOn (*grip));
            grip->mouseDrag (mouseEventOn (*grip, { 52.0f, 26.0f }));
            grip->mouseUp (mouseEventOn (*grip, { 52.0f, 26.0f }));
            EXPECT_EQ (lv2Editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
        });
    EXPECT_NEAR (storedRatio().value_or (0.0), 1000.0 / 1100.0, 1e-12);
}

// The window as drawn, without the corner grip: the grip sits in the window's corner wherever the
// faceplate is, and is no part of it.
juce::Image snapshotWithoutGrip (RodarororAudioProcessorEditor& editor, int width, int height)
{
    editor.setSize (width, height);
    editor.getChildComponent (Stack::cornerGrip)->setVisible (false);
    return PictureTestHelpers::render (editor);
}

int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()) });
}

// A window of another shape shows what a 2:1 window at the fitted scale shows, centred, with the
// margins in the faceplate's edge colour; the scale drawn, within the grip's range, is the one
// remembered. Drawn at another
// place, the pictures' resampling may round a level differently where the renderer's float
// positions do.
TEST_F (EditorSize, AWindowOfAnotherShapeShowsTheFaceplateAtTheFittedScaleCentred)
{
    const auto edge = juce::Colour (RodarororAudioProcessorEditor::faceplateEdgeArgb);

    for (const auto& window : windowsOfOtherShapes)
    {
        const juce::Rectangle<int> faceplate (window.faceplateOrigin.x,
                                              window.faceplateOrigin.y,
                                              (int) (1100 * (double) window.scale),
                                              (int) (550 * (double) window.scale));
        SCOPED_TRACE (juce::String (window.width) + " x " + juce::String (window.height) + ", faceplate " +
                      faceplate.toString());

        open();
        const auto twoToOne = snapshotWithoutGrip (*editor, faceplate.getWidth(), faceplate.getHeight());
        const auto shown = snapshotWithoutGrip (*editor, window.width, window.height);
        close();

        const auto remembered = juce::jlimit (0.5f, 1.5f, window.scale);
        EXPECT_EQ ((float) storedRatio().value_or (0.0), remembered);

        int largestDifference = 0;
        int differing = 0;
        int marginsNotInEdgeColour = 0;
        for (int y = 0; y < window.height; ++y)
        {
            for (int x = 0; x < window.width; ++x)
            {
                if (faceplate.contains (x, y))
                {
                    const auto difference = largestChannelDifference (
                        shown.getPixelAt (x, y), twoToOne.getPixelAt (x - faceplate.getX(), y - faceplate.getY()));
                    largestDifference = std::max (largestDifference, difference);
                    differing += difference > 0;
                }
                else
                {
                    marginsNotInEdgeColour += shown.getPixelAt (x, y) != edge;
                }
            }
        }
        EXPECT_LE (largestDifference, 1) << differing << " pixels differ";
        EXPECT_EQ (marginsNotInEdgeColour, 0);

        open();
        EXPECT_EQ (editor->getWidth(), (int) (1100 * (double) remembered));
        EXPECT_EQ (editor->getHeight(), (int) (550 * (double) remembered));
        close();
        settingsFile().deleteFile();
    }
}

struct StoredRatioCase
{
    const char* text;
    int width;
    int height;
    double drawnRatio;
};

// Ratios that would give no window, or a width no int can hold, count as missing; any other
// hand-edited ratio opens a window of its size as it stands, in which the faceplate is drawn to
// fit, and the scale drawn, within the grip's range, is what is stored.
TEST_F (EditorSize, AStoredRatioOpensAtItsSizeUnlessItCannotGiveAWindow)
{
    const StoredRatioCase cases[] = {
        { "0.5", 550, 275, 0.5 },        { "1.5", 1650, 825, 1.5 },    { "2", 2200, 1100, 1.5 },
        { "0.25", 275, 137, 0.5 },       { "abc", 825, 412, 0.75 },    { "0", 825, 412, 0.75 },
        { "-1", 825, 412, 0.75 },        { "nan", 825, 412, 0.75 },    { "inf", 825, 412, 0.75 },
        { "-inf", 825, 412, 0.75 },      { "1e300", 825, 412, 0.75 },  { "1e400", 825, 412, 0.75 },
        { "1952257.9", 825, 412, 0.75 }, { "0.0001", 825, 412, 0.75 }, { "", 825, 412, 0.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        storeRatioText (c.text);
        open();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        close();
        EXPECT_EQ (storedRatio(), c.drawnRatio);
    }
}

TEST_F (EditorSize, AHostShrinkingTheWindowToNothingKeepsTheLastScale)
{
    open();
    editor->setSize (0, 0);
    close();

    EXPECT_EQ (storedRatio(), 0.75);
}

} // namespace

// Without a folder set aside, the settings live where the framework puts them for an application
// named "Sombrix2": machine-wide first, per user when that cannot be written.
TEST (EditorSettingsLocation, TheFileIsNamedAfterTheApplicationInThePlatformsPlaces)
{
    auto options = EditorSettings::storageOptions();
    EXPECT_EQ (options.getDefaultFile().getFileName(), "Sombrix2.settings");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);

#if JUCE_LINUX
    EXPECT_EQ (options.getDefaultFile().getFullPathName(), "/var/.Sombrix2/Sombrix2.settings");
    options.commonToAllUsers = false;
    EXPECT_EQ (options.getDefaultFile(), juce::File ("~/.Sombrix2/Sombrix2.settings"));
#endif
}

TEST (EditorSettingsLocation, AScopedFolderHoldsBothCopiesAndIsForgottenAfterwards)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("elsewhere");
    const auto usual = EditorSettings::storageOptions().getDefaultFile();
    {
        EditorSettings::ScopedFolder scoped (folder);
        auto options = EditorSettings::storageOptions();
        EXPECT_EQ (options.getDefaultFile(), folder.getChildFile ("Sombrix2.settings"));
        options.commonToAllUsers = false;
        EXPECT_EQ (options.getDefaultFile(), folder.getChildFile ("Sombrix2.settings"));
    }
    EXPECT_EQ (EditorSettings::storageOptions().getDefaultFile(), usual);
}
