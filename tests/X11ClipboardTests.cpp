// A paste reads the X11 CLIPBOARD selection whole, however large, whether its owner hands it over in
// one piece or in increments (INCR); what is too large is refused with a message. The PRIMARY
// selection is never read instead. The owner here is a real one: xclip, run in the foreground.
#include "ClipboardText.h"
#include "EditorTestSupport.h"

#include <X11/Xlib.h>

#include <memory>

namespace
{
struct DisplayCloser
{
    void operator() (::Display* display) const { XCloseDisplay (display); }
};

// A program owning a selection with a text until the test ends.
class SelectionOwner
{
public:
    SelectionOwner (::Display* displayToAsk, const char* selection, const juce::String& text)
        : display (displayToAsk)
        , atom (XInternAtom (display, juce::String (selection).toUpperCase().toRawUTF8(), False))
    {
        file.getFile().replaceWithText (text, false, false, "\n");
        const auto before = XGetSelectionOwner (display, atom);
        started = owner.start (
            juce::StringArray{ "xclip", "-quiet", "-selection", selection, "-i", file.getFile().getFullPathName() }, 0);
        // xclip reads the file before it takes the selection: a large one takes a while.
        waitWhileOwnedBy (before);
        window = XGetSelectionOwner (display, atom);
        started = started && window != before;
    }

    // Until the server has seen xclip go, the selection may still name its window.
    ~SelectionOwner()
    {
        owner.kill();
        waitWhileOwnedBy (window);
    }

    bool started = false;

private:
    void waitWhileOwnedBy (::Window previous)
    {
        for (int look = 0; look < 1000 && XGetSelectionOwner (display, atom) == previous; ++look)
            juce::Thread::sleep (10);
    }

    ::Display* display;
    const Atom atom;
    ::Window window = None;
    juce::TemporaryFile file;
    juce::ChildProcess owner;
};

// Settings lines repeated to a length, the last one cut where the length ends.
juce::String textOfLength (int length)
{
    return juce::String::repeatedString ("knob5=3\n", length / 8 + 1).substring (0, length);
}

class X11Clipboard : public EditorTest
{
protected:
    void SetUp() override
    {
        if (display == nullptr)
            GTEST_SKIP() << "no X display";
        if (!juce::File ("/usr/bin/xclip").existsAsFile())
            GTEST_SKIP() << "xclip is not installed";
    }

    std::unique_ptr<::Display, DisplayCloser> display{ XOpenDisplay (nullptr) };
};

struct SizeCase
{
    int length;
    bool readWhole;
};

TEST_F (X11Clipboard, TextsOfEverySizeAcrossTheIncrementalThresholdAreReadWholeOrRefused)
{
    // xclip hands over up to a quarter of the server's largest request in one piece (about 1 MiB
    // on Xvfb with big requests) and anything longer in increments.
    const SizeCase cases[] = {
        { 100, true },
        { 70000, true },
        { 1000000, true },
        { 1048575, true },
        { 1048577, true },
        { 1200000, true },
        { 3000000, true },
        { (int) clipboardtext::maximumBytes, true },
        { (int) clipboardtext::maximumBytes + 1, false },
        { 6000000, false },
    };

    const SelectionOwner primary (display.get(), "primary", "knob6=-4\n");
    ASSERT_TRUE (primary.started);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto text = textOfLength (c.length);
        const SelectionOwner clipboard (display.get(), "clipboard", text);
        ASSERT_TRUE (clipboard.started);

        const auto reading = clipboardtext::read();
        if (c.readWhole)
        {
            EXPECT_EQ (reading.problem, "");
            EXPECT_EQ (reading.text.length(), text.length());
            EXPECT_TRUE (reading.text == text);
        }
        else
        {
            EXPECT_EQ (reading.problem, "The clipboard holds more than 4 MiB of text: nothing pasted");
            EXPECT_EQ (reading.text, "");
        }
    }
}

TEST_F (X11Clipboard, APasteTakesTheClipboardAloneAndSaysWhyALargeOneIsNotRead)
{
    open();
    auto& pasteButton = childNamed ("Paste Settings Button");
    const auto message = [this] { return childAt<juce::Label> (Stack::messageLine).getText(); };
    const SelectionOwner primary (display.get(), "primary", "knob6=-4\n");
    ASSERT_TRUE (primary.started);

    {
        const SelectionOwner clipboard (display.get(), "clipboard", "knob5=3\n");
        ASSERT_TRUE (clipboard.started);
        pasteButton.triggerClick();
        deliverPendingMessages();
        EXPECT_EQ (message(), "Pasted 1 setting");
        EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 3.0f);
    }
    {
        // Sent in increments: read whole, and then far too long to be settings.
        const SelectionOwner clipboard (display.get(), "clipboard", textOfLength (2000000));
        ASSERT_TRUE (clipboard.started);
        pasteButton.triggerClick();
        deliverPendingMessages();
        EXPECT_EQ (message(), "Nothing pasted: the text is far too long to be settings");
    }
    {
        const SelectionOwner clipboard (display.get(), "clipboard", textOfLength (5000000));
        ASSERT_TRUE (clipboard.started);
        pasteButton.triggerClick();
        deliverPendingMessages();
        EXPECT_EQ (message(), "The clipboard holds more than 4 MiB of text: nothing pasted");
    }
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::midGain), 0.0f); // never the PRIMARY selection's
}
} // namespace
