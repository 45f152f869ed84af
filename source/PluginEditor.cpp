#include "PluginEditor.h"

#include "ClipboardText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace
{
constexpr int canvasWidth = 1100;
constexpr int canvasHeight = 550;
constexpr float smallestScale = 0.5f;
constexpr float largestScale = 1.5f;

juce::File& settingsFolderOverride()
{
    static juce::File folder;
    return folder;
}

enum class Strip
{
    frequency,
    gain,
    small,
    drive,
    lowCut
};

struct SliderPlace
{
    Strip strip;
    juce::Rectangle<int> bounds;
};

// Index i drives parameter "knob" + (i + 1).
const SliderPlace sliderPlaces[] = {
    { Strip::frequency, { 390, 139, 132, 132 } }, { Strip::frequency, { 554, 139, 132, 132 } },
    { Strip::frequency, { 716, 139, 132, 132 } }, { Strip::frequency, { 881, 139, 132, 132 } },
    { Strip::gain, { 401, 266, 108, 108 } },      { Strip::gain, { 565, 266, 108, 108 } },
    { Strip::gain, { 727, 266, 108, 108 } },      { Strip::gain, { 892, 266, 108, 108 } },
    { Strip::small, { 427, 394, 59, 59 } },       { Strip::small, { 590, 394, 59, 59 } },
    { Strip::small, { 753, 394, 59, 59 } },       { Strip::lowCut, { 862, 412, 174, 50 } },
    { Strip::small, { 82, 360, 59, 59 } },        { Strip::small, { 192, 360, 59, 59 } },
    { Strip::small, { 302, 360, 59, 59 } },       { Strip::drive, { 217, 148, 115, 115 } },
};

constexpr size_t driveSlider = 15;

// The largest 2:1 scale that fits the window, up to one and a half times the canvas. A host may
// make its window smaller than the grip's smallest size: the whole faceplate still shows. A
// window sized for a scale is half a pixel short of 2:1 whenever its width is odd, as its height
// is truncated; such a window keeps the width's scale. The scale is a double, so that the ratio
// stored gives back the very width it came from.
double fittedScale (int windowWidth, int windowHeight)
{
    const auto widthScale = windowWidth / (double) canvasWidth;
    const auto scale = windowWidth / 2 <= windowHeight ? widthScale : windowHeight / (double) canvasHeight;
    return std::min ((double) largestScale, scale);
}

// The faceplate at a scale, centred in the window on whole pixels so that it draws the same pixels
// as in a window of its own size.
juce::AffineTransform centredFaceplate (double scale, int windowWidth, int windowHeight)
{
    const auto fittedWidth = (int) std::lround (canvasWidth * scale);
    const auto fittedHeight = (int) std::lround (canvasHeight * scale);
    return juce::AffineTransform::scale ((float) scale)
        .translated ((float) ((windowWidth - fittedWidth) / 2), (float) ((windowHeight - fittedHeight) / 2));
}

// The window for a stored ratio: the width it was closed at, whatever rounding the ratio went
// through on its way to the file and back, and half of it.
juce::Rectangle<int> windowSizeFor (double ratio)
{
    const auto width = (int) std::lround (canvasWidth * ratio);
    return { width, width / 2 };
}

// A ratio edited by hand is applied as it stands, except one that gives no window at all or a
// width no int can hold: converting that to a size would be meaningless or undefined.
double sizeRatioToOpenAt (const juce::PropertySet* settings)
{
    const auto stored = settings != nullptr
                            ? settings->getDoubleValue (EditorSettings::sizeRatioKey, EditorSettings::defaultSizeRatio)
                            : EditorSettings::defaultSizeRatio;
    const auto width = canvasWidth * stored;

    if (!std::isfinite (width) || width < 1.0 || width >= (double) std::numeric_limits<int>::max())
        return EditorSettings::defaultSizeRatio;

    return stored;
}
} // namespace

namespace EditorSettings
{
juce::PropertiesFile::Options storageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Sombrix2";
    options.filenameSuffix = "settings";
    options.folderName = settingsFolderOverride().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

ScopedFolder::ScopedFolder (const juce::File& folder)
    : previousFolder (std::exchange (settingsFolderOverride(), folder))
{
}

ScopedFolder::~ScopedFolder()
{
    settingsFolderOverride() = previousFolder;
}
} // namespace EditorSettings

WindowSizeConstrainer::WindowSizeConstrainer (bool takeHostWindowSizesAsTheyStand)
    : takeHostWindowSizes (takeHostWindowSizesAsTheyStand)
{
}

void WindowSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                         const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits,
                                         bool isStretchingTop,
                                         bool isStretchingLeft,
                                         bool isStretchingBottom,
                                         bool isStretchingRight)
{
    // Inside a host's window the limits are that window's area: a size equal to it is the host's.
    if (takeHostWindowSizes && bounds.getWidth() == limits.getWidth() && bounds.getHeight() == limits.getHeight())
        return;

    if (const auto screen = screenArea(); !screen.isEmpty())
        bounds = fittedToScreen (bounds, screen.getWidth(), screen.getHeight(), isStretchingTop, isStretchingLeft);

    juce::ComponentBoundsConstrainer::checkBounds (
        bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
}

juce::Rectangle<int> WindowSizeConstrainer::fittedToScreen (
    juce::Rectangle<int> bounds, int screenWidth, int screenHeight, bool isStretchingTop, bool isStretchingLeft)
{
    const auto widest = std::min (screenWidth, 2 * screenHeight);
    if (bounds.getWidth() <= widest && bounds.getHeight() <= widest / 2)
        return bounds;

    // The edges the drag does not move stay where they are.
    return { isStretchingLeft ? bounds.getRight() - widest : bounds.getX(),
             isStretchingTop ? bounds.getBottom() - widest / 2 : bounds.getY(),
             widest,
             widest / 2 };
}

void WindowSizeConstrainer::keepWithinScreenOf (juce::Component& window)
{
    windowOnScreen = &window;
}

juce::Rectangle<int> WindowSizeConstrainer::screenArea() const
{
    if (windowOnScreen == nullptr || !windowOnScreen->isShowing())
        return {};

    const auto inner = windowOnScreen->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (inner);
    if (display == nullptr)
        return {};

    // The window needs room on the screen for what surrounds it too: the rest of the top-level
    // window it lies in (a standalone's title and option bars) and the frame the window manager
    // draws round that.
    auto* topLevel = windowOnScreen->getTopLevelComponent();
    const auto outer = topLevel->getScreenBounds();
    auto area = display->userArea;
    area.setSize (area.getWidth() - (outer.getWidth() - inner.getWidth()),
                  area.getHeight() - (outer.getHeight() - inner.getHeight()));
    if (auto* peer = topLevel->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            area = frame->subtractedFrom (area);
    return windowOnScreen->getLocalArea (nullptr, area);
}

void WindowSizeConstrainer::resizeStart()
{
    gripIsDragged = true;
    liveResize = std::make_unique<FramedPicture::ScopedLiveResize>();
}

void WindowSizeConstrainer::resizeEnd()
{
    gripIsDragged = false;
    liveResize.reset();
    if (windowOnScreen != nullptr)
        windowOnScreen->repaint();
}

bool WindowSizeConstrainer::isSizeToRemember() const
{
    return !takeHostWindowSizes || gripIsDragged;
}

RodarororAudioProcessorEditor::RodarororAudioProcessorEditor (RodarororAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , audioProcessor (processorToEdit)
    , windowSizeConstrainer (processorToEdit.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    , presetBox (*processorToEdit.presetManager)
{
    using artwork::Picture;
    frequencyKnobLookAndFeel.filmStrip = paintedPicture (Picture::frequencyKnob);
    gainKnobLookAndFeel.filmStrip = paintedPicture (Picture::gainKnob);
    smallKnobLookAndFeel.filmStrip = paintedPicture (Picture::smallKnob);
    driveKnobLookAndFeel.filmStrip = paintedPicture (Picture::driveKnob);
    lowCutLookAndFeel.filmStrip = paintedPicture (Picture::lowCutSlider);

    const auto lookAndFeelFor = [this] (Strip strip) -> FilmStripLookAndFeel&
    {
        switch (strip)
        {
            case Strip::frequency:
                return frequencyKnobLookAndFeel;
            case Strip::gain:
                return gainKnobLookAndFeel;
            case Strip::small:
                return smallKnobLookAndFeel;
            case Strip::drive:
                return driveKnobLookAndFeel;
            case Strip::lowCut:
                return lowCutLookAndFeel;
        }
        return smallKnobLookAndFeel;
    };

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto strip = sliderPlaces[i].strip;
        sliders[i] = std::make_unique<FadeinPopupSlider> (strip == Strip::lowCut ? juce::Slider::LinearHorizontal
                                                                                 : juce::Slider::RotaryVerticalDrag,
                                                          juce::Slider::NoTextBox);
        addAndMakeVisible (*sliders[i]);
        sliders[i]->setLookAndFeel (&lookAndFeelFor (strip));
    }

    driveGlow = std::make_unique<FilmStripDisplay> (paintedPicture (Picture::driveGlow));
    addAndMakeVisible (*driveGlow);

    addAndMakeVisible (presetBox);
    presetBox.setLookAndFeel (&presetLookAndFeel);

    saveButton.picture = paintedPicture (Picture::saveKey);
    saveButton.onClick = [this] { audioProcessor.presetManager->savePreset (presetBox); };
    addAndMakeVisible (saveButton);

    deleteButton.picture = paintedPicture (Picture::deleteKey);
    deleteButton.onClick = [this] { audioProcessor.presetManager->deleteSelectedPreset (presetBox); };
    addAndMakeVisible (deleteButton);

    previousPresetButton.picture = paintedPicture (Picture::previousKey);
    previousPresetButton.onClick = [this] { presetBox.selectPreviousPreset(); };
    addAndMakeVisible (previousPresetButton);

    nextPresetButton.picture = paintedPicture (Picture::nextKey);
    nextPresetButton.onClick = [this] { presetBox.selectNextPreset(); };
    addAndMakeVisible (nextPresetButton);

    const auto leverSwitch = paintedPicture (Picture::leverSwitch);
    const auto powerLamp = paintedPicture (Picture::powerLamp);
    const auto smallLamp = paintedPicture (Picture::smallLamp);

    // Each switch starts on; its attachment then turns it off where its parameter is off, and
    // the framework keeps that first click from being sent back to the parameter.
    const std::pair<Retrotogglebutton*, const FramedPicture*> switchPictures[] = {
        { &driveTypeButton, &leverSwitch }, { &prePostButton, &leverSwitch }, { &powerButton, &powerLamp },
        { &driveButton, &smallLamp },       { &lowBandButton, &smallLamp },   { &midBandButton, &smallLamp },
        { &highBandButton, &smallLamp },    { &airBandButton, &smallLamp },   { &lowCutButton, &smallLamp },
    };

    for (const auto& [button, picture] : switchPictures)
    {
        button->picture = *picture;
        button->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }

    oversamplingBox.addItemList (audioProcessor.oversamplingChoices, 1);
    addAndMakeVisible (oversamplingBox);
    oversamplingBox.setLookAndFeel (&presetLookAndFeel);

    undoButton.picture = paintedPicture (Picture::undoKey);
    redoButton.picture = paintedPicture (Picture::redoKey);
    slotAButton.picture = paintedPicture (Picture::slotAKey);
    slotBButton.picture = paintedPicture (Picture::slotBKey);
    copySlotButton.picture = paintedPicture (Picture::copySlotKey);
    copyButton.picture = paintedPicture (Picture::copyKey);
    pasteButton.picture = paintedPicture (Picture::pasteKey);
    // The keys' pictures are small signs: each says in words what it does.
    const std::pair<juce::Button*, const char*> strip[] = {
        { &undoButton, "Undo (Ctrl+Z)" },
        { &redoButton, "Redo (Ctrl+Shift+Z or Ctrl+Y)" },
        { &slotAButton, "Settings A: click to compare with B" },
        { &slotBButton, "Settings B: click to compare with A" },
        { &copySlotButton, "Copy these settings over the other slot's" },
        { &copyButton, "Copy the settings to the clipboard as text" },
        { &pasteButton, "Paste settings from the clipboard" },
        { &previousPresetButton, "Previous preset" },
        { &nextPresetButton, "Next preset" },
        { &saveButton, "Save the settings as a preset" },
        { &deleteButton, "Delete the selected preset" },
    };
    for (const auto& [key, tooltip] : strip)
        key->setTooltip (tooltip);

    juce::Component* const workflowKeys[] = { &undoButton,     &redoButton, &slotAButton, &slotBButton,
                                              &copySlotButton, &copyButton, &pasteButton };
    for (auto* key : workflowKeys)
        addAndMakeVisible (*key);

    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    // The lit key names the slot in use; pressing the other one switches.
    for (auto* slotKey : { &slotAButton, &slotBButton })
    {
        slotKey->setClickingTogglesState (false);
        slotKey->onClick = [this, slotKey]
        {
            endEverySweep();
            if ((slotKey == &slotBButton) != audioProcessor.compareSlots->isSlotBActive())
                audioProcessor.switchCompareSlot();
            showCompareSlot();
        };
    }
    copySlotButton.onClick = [this]
    {
        endEverySweep();
        audioProcessor.copyToOtherCompareSlot();
    };
    copyButton.onClick = [this] { copySettingsToClipboard(); };
    pasteButton.onClick = [this] { pasteSettingsFromClipboard(); };
    audioProcessor.editHistory->changes().addChangeListener (this);
    showCompareSlot();
    juce::Desktop::getInstance().addFocusChangeListener (this);

    messageLine.setFont (PresetLookAndFeel::getDisplayFont().withHeight (13.0f));
    messageLine.setColour (juce::Label::textColourId, juce::Colour (messageTextArgb));
    messageLine.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (messageLine);

    makersMark.setTooltip (juce::String ("Sombrix2 ") + JucePlugin_VersionString);
    addAndMakeVisible (makersMark);

    auto& state = *audioProcessor.valueTreeState;

    for (size_t i = 0; i < sliders.size(); ++i)
        sliderAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            state, "knob" + juce::String ((int) i + 1), *sliders[i]);

    // The glow follows the drive knob's value linearly over its whole travel, whatever skew the
    // parameter is given.
    const auto& driveKnob = *sliders[driveSlider];
    driveGlow->range =
        juce::NormalisableRange<float> ((float) driveKnob.getMinimum(), (float) driveKnob.getMaximum(), 0.0f, 1.0f);
    driveGlow->value.referTo (sliders[driveSlider]->getValueObject());

    const std::pair<Retrotogglebutton*, const char*> switches[] = {
        { &driveTypeButton, "driveType power" }, { &prePostButton, "prePost power" },
        { &powerButton, "poweR power" },         { &lowBandButton, "lswitcH power" },
        { &midBandButton, "mswitcH power" },     { &highBandButton, "hswitcH power" },
        { &airBandButton, "aswitcH power" },     { &lowCutButton, "lcutswitcH power" },
        { &driveButton, "dswitcH power" },
    };

    for (size_t i = 0; i < buttonAttachments.size(); ++i)
        buttonAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            state, switches[i].second, *switches[i].first);

    oversamplingAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "os", oversamplingBox);

    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->onExactValueRequested = [this, i] { openExactValueField (i); };
    exactValueField.onNoValue = [this] (const juce::String& problem) { messageLine.show (problem); };

    // Tab goes through the faceplate as it reads: the drive section from the power lamp down, the
    // four bands one column after another, the low cut, then the preset strip from left to right.
    juce::Component* const readingOrder[] = {
        &powerButton,      &driveButton,      sliders[15].get(), &driveTypeButton,      &prePostButton,
        sliders[12].get(), sliders[13].get(), sliders[14].get(), &lowBandButton,        sliders[0].get(),
        sliders[4].get(),  sliders[8].get(),  &midBandButton,    sliders[1].get(),      sliders[5].get(),
        sliders[9].get(),  &highBandButton,   sliders[2].get(),  sliders[6].get(),      sliders[10].get(),
        &airBandButton,    sliders[3].get(),  sliders[7].get(),  &lowCutButton,         sliders[11].get(),
        &undoButton,       &redoButton,       &slotAButton,      &slotBButton,          &copySlotButton,
        &copyButton,       &pasteButton,      &presetBox,        &previousPresetButton, &nextPresetButton,
        &saveButton,       &deleteButton,     &oversamplingBox,
    };
    for (int order = 0; order < (int) std::size (readingOrder); ++order)
    {
        readingOrder[order]->setWantsKeyboardFocus (true);
        readingOrder[order]->setExplicitFocusOrder (order + 1);
    }
    setWantsKeyboardFocus (true);

    appProperties.setStorageParameters (EditorSettings::storageOptions());

    // Above every control, shown only while a value is typed.
    addChildComponent (exactValueField);

    windowSizeConstrainer.keepWithinScreenOf (*this);
    setConstrainer (&windowSizeConstrainer);
    getConstrainer()->setFixedAspectRatio (2.0);
    getConstrainer()->setSizeLimits ((int) (canvasWidth * smallestScale),
                                     (int) (canvasHeight * smallestScale),
                                     (int) (canvasWidth * largestScale),
                                     (int) (canvasHeight * largestScale));

    const auto ratio = sizeRatioToOpenAt (appProperties.getCommonSettings (true));

    // An LV2 host that lets the user drag the window's border (Ardour does) grows the window to
    // every size the editor asks for but never shrinks it again. In LV2 the grip alone resizes
    // the window, and the bundle's Turtle then tells the host to follow the editor both ways.
    setResizable (audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_LV2, true);
    if (auto* grip = cornerGrip())
        grip->setLookAndFeel (&cornerGripLookAndFeel);
    const auto size = windowSizeFor (ratio);
    setSize (size.getWidth(), size.getHeight());
}

RodarororAudioProcessorEditor::~RodarororAudioProcessorEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    audioProcessor.editHistory->changes().removeChangeListener (this);

    // A sweep of steps still open ends while the attachments can still tell the host.
    endEverySweep();

    // The preset box is declared before the look-and-feel it uses, so every look-and-feel is let
    // go before any member is destroyed.
    for (auto& slider : sliders)
        slider->setLookAndFeel (nullptr);

    driveGlow->setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);

    for (auto* button : { &driveTypeButton,
                          &prePostButton,
                          &powerButton,
                          &lowBandButton,
                          &midBandButton,
                          &highBandButton,
                          &airBandButton,
                          &lowCutButton,
                          &driveButton })
        button->setLookAndFeel (nullptr);

    oversamplingBox.setLookAndFeel (nullptr);
    if (auto* grip = cornerGrip())
        grip->setLookAndFeel (nullptr);
}

// The framework makes the grip and keeps it to itself.
juce::ResizableCornerComponent* RodarororAudioProcessorEditor::cornerGrip() const
{
    for (auto* child : getChildren())
        if (auto* grip = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return grip;
    return nullptr;
}

void RodarororAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (faceplateEdgeArgb));
    g.addTransform (faceplateTransform);
    background.drawFrame (g, 0, { canvasWidth, canvasHeight });
}

void RodarororAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (auto* control = markedControl.getComponent())
        paintFocusMark (g, *control);
}

namespace
{
// The frame runs this far outside the control, in canvas pixels, and is this thick.
constexpr float focusMarkGap = 2.0f;
constexpr float focusMarkThickness = 1.5f;
} // namespace

void RodarororAudioProcessorEditor::paintFocusMark (juce::Graphics& g, const juce::Component& control)
{
    juce::Path frame;
    frame.addRoundedRectangle (control.getBounds().toFloat().expanded (focusMarkGap), 4.0f);
    g.setColour (juce::Colour (focusMarkArgb).withAlpha (0.85f));
    g.strokePath (frame, juce::PathStrokeType (focusMarkThickness), control.getTransform());
}

juce::Rectangle<int> RodarororAudioProcessorEditor::focusMarkArea (const juce::Component& control)
{
    // A pixel more all round for the smoothed edges.
    return control.getBounds()
        .toFloat()
        .expanded (focusMarkGap + focusMarkThickness / 2.0f)
        .transformedBy (control.getTransform())
        .getSmallestIntegerContainer()
        .expanded (1);
}

void RodarororAudioProcessorEditor::globalFocusChanged (juce::Component* focusedComponent)
{
    // Focus inside the value field, on the window itself or in another window marks nothing here.
    auto* toMark = focusedComponent != nullptr && focusedComponent->getParentComponent() == this &&
                           focusedComponent != &exactValueField
                       ? focusedComponent
                       : nullptr;
    if (toMark == markedControl.getComponent())
        return;

    repaint (markedArea);
    markedControl = toMark;
    markedArea = toMark != nullptr ? focusMarkArea (*toMark) : juce::Rectangle<int>();
    repaint (markedArea);
}

bool RodarororAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (!modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (letter == 'z' && !modifiers.isShiftDown())
        undo();
    else if ((letter == 'z' && modifiers.isShiftDown()) || (letter == 'y' && !modifiers.isShiftDown()))
        redo();
    else
        return false;
    return true;
}

void RodarororAudioProcessorEditor::endEverySweep()
{
    for (auto& slider : sliders)
        slider->endSweep();
}

// A sweep still open is a step not yet taken: it goes into the history before anything else
// changes the settings, so that undo takes back what the user sees.
void RodarororAudioProcessorEditor::undo()
{
    endEverySweep();
    audioProcessor.editHistory->undo();
}

void RodarororAudioProcessorEditor::redo()
{
    endEverySweep();
    audioProcessor.editHistory->redo();
}

void RodarororAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showCompareSlot();
}

void RodarororAudioProcessorEditor::showCompareSlot()
{
    const auto slotB = audioProcessor.compareSlots->isSlotBActive();
    slotAButton.setToggleState (!slotB, juce::dontSendNotification);
    slotBButton.setToggleState (slotB, juce::dontSendNotification);
}

void RodarororAudioProcessorEditor::copySettingsToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (audioProcessor.copySettings());
    messageLine.show ("Settings copied as text");
}

void RodarororAudioProcessorEditor::pasteSettingsFromClipboard()
{
    endEverySweep();
    const auto clipboard = clipboardtext::read();
    if (clipboard.problem.isNotEmpty())
    {
        messageLine.show (clipboard.problem);
        return;
    }
    const auto read = audioProcessor.pasteSettings (clipboard.text);
    messageLine.show (settingstext::describePaste (read), read.problems.joinIntoString ("\n"));
}

void RodarororAudioProcessorEditor::openExactValueField (size_t sliderIndex)
{
    auto* parameter = audioProcessor.valueTreeState->getParameter ("knob" + juce::String ((int) sliderIndex + 1));
    if (parameter == nullptr)
        return;
    exactValueField.open (*sliders[sliderIndex], *parameter);
}

void RodarororAudioProcessorEditor::resized()
{
    // A window with no area has no scale to keep.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto scale = fittedScale (getWidth(), getHeight());
    faceplateTransform = centredFaceplate (scale, getWidth(), getHeight());

    // The next window opens at the scale drawn, within the grip's range.
    auto* settings = windowSizeConstrainer.isSizeToRemember() ? appProperties.getCommonSettings (true) : nullptr;
    if (settings != nullptr)
        settings->setValue (EditorSettings::sizeRatioKey,
                            juce::jlimit ((double) smallestScale, (double) largestScale, scale));

    const auto place = [this] (juce::Component& child, juce::Rectangle<int> bounds)
    {
        child.setBounds (bounds);
        child.setTransform (faceplateTransform);
    };

    for (size_t i = 0; i < sliders.size(); ++i)
        place (*sliders[i], sliderPlaces[i].bounds);

    place (*driveGlow, { 60, 209, 141, 142 });
    place (presetBox, { 405, 509, 245, 30 });
    place (saveButton, { 715, 510, 28, 56 });
    place (deleteButton, { 795, 510, 28, 56 });
    place (previousPresetButton, { 650, 510, 28, 56 });
    place (nextPresetButton, { 670, 510, 28, 56 });
    place (driveTypeButton, { 245, 253, 53, 53 });
    place (prePostButton, { 245, 288, 53, 53 });
    place (powerButton, { 94, 118, 73, 83 });
    place (driveButton, { 196, 115, 40, 40 });
    place (lowBandButton, { 385, 115, 40, 40 });
    place (midBandButton, { 548, 115, 40, 40 });
    place (highBandButton, { 711, 115, 40, 40 });
    place (airBandButton, { 876, 115, 40, 40 });
    place (lowCutButton, { 876, 393, 40, 40 });
    place (oversamplingBox, { 995, 515, 40, 21 });
    place (undoButton, { 40, 510, 28, 56 });
    place (redoButton, { 70, 510, 28, 56 });
    place (slotAButton, { 112, 510, 28, 28 });
    place (slotBButton, { 140, 510, 28, 28 });
    place (copySlotButton, { 168, 510, 28, 56 });
    place (copyButton, { 214, 510, 28, 56 });
    place (pasteButton, { 244, 510, 28, 56 });
    place (messageLine, { 520, 32, 330, 18 });
    place (makersMark, { 860, 30, 200, 18 });
    exactValueField.close();
    // The window is repainted whole at a new size; the mark's place moves with its control.
    if (auto* control = markedControl.getComponent())
        markedArea = focusMarkArea (*control);
}
