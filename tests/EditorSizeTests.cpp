// The window's size: where it opens, how the corner grip and the host may resize it, and what
// the settings file keeps of it between openings.
#include "EditorTestSupport.h"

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
    int reopenedWidth;
    int reopenedHeight;
};

// Widths whose single-precision quotient by 1100 rounds down come back a pixel narrower.
TEST_F (EditorSize, DraggingTheCornerStoresTheScaleAndTheNextWindowOpensAtIt)
{
    const CornerDragCase cases[] = {
        { { 2000.0f, 1000.0f }, 1650, 825, 1.5, 1650, 825 },
        { { -1000.0f, -1000.0f }, 550, 275, 0.5, 550, 275 },
        { { -125.0f, -62.0f }, 700, 350, (double) (700.0f / 1100.0f), 699, 349 },
        { { 175.0f, 88.0f }, 1000, 500, (double) (1000.0f / 1100.0f), 1000, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        open();
        dragCorner (c.offset);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        close();

        EXPECT_EQ (storedRatio(), c.storedRatio);

        open();
        EXPECT_EQ (editor->getWidth(), c.reopenedWidth);
        EXPECT_EQ (editor->getHeight(), c.reopenedHeight);
        close();
        settingsFile().deleteFile();
    }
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

TEST_F (EditorSize, AForcedSizeThatIsNotTwoToOneScalesTheChildrenByTheWidthAlone)
{
    open();
    editor->setSize (1100, 700);

    for (int i = 0; i < Stack::cornerGrip; ++i)
        EXPECT_TRUE (editor->getChildComponent (i)->getTransform().isIdentity()) << "child " << i;

    // The background is stretched over the whole height: no row shows the plain fill below it.
    juce::Image painted (juce::Image::RGB, 1100, 700, true);
    {
        juce::Graphics g (painted);
        editor->paint (g);
    }
    const auto fill = juce::Colour (0xff323e44);
    int rowsOfFill = 0;
    for (int y = 0; y < 700; ++y)
        if (painted.getPixelAt (10, y) == fill && painted.getPixelAt (1090, y) == fill)
            ++rowsOfFill;
    EXPECT_EQ (rowsOfFill, 0);

    close();
    EXPECT_EQ (storedRatio(), 1.0);
}

struct StoredRatioCase
{
    const char* text;
    int width;
    int height;
};

// Ratios that would give no window, or a width no int can hold, count as missing; any other
// hand-edited ratio is applied as it stands.
TEST_F (EditorSize, AStoredRatioOpensAtItsSizeUnlessItCannotGiveAWindow)
{
    const StoredRatioCase cases[] = {
        { "0.5", 550, 275 },       { "1.5", 1650, 825 },   { "2", 2200, 1100 },   { "0.25", 275, 137 },
        { "abc", 825, 412 },       { "0", 825, 412 },      { "-1", 825, 412 },    { "nan", 825, 412 },
        { "inf", 825, 412 },       { "-inf", 825, 412 },   { "1e300", 825, 412 }, { "1e400", 825, 412 },
        { "1952257.9", 825, 412 }, { "0.0001", 825, 412 }, { "", 825, 412 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        storeRatioText (c.text);
        open();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        close();
        EXPECT_EQ (storedRatio(), (double) ((float) c.width / 1100.0f));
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
