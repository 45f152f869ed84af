#include "ClipboardText.h"

// The framework's own X11 connection, whose requests this reader must not overtake.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <memory>
#include <string>

namespace juce
{
// The framework's hidden window, which owns the selections when this process copied last. The
// framework answers for it on the message thread, which is busy here: its text is asked of the
// framework instead.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace clipboardtext
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The few Xlib functions the reader calls, from the library the framework itself opens at run
    // time: the plug-ins and the render tool link no X11 library, so that they load where none is
    // installed.
    class Xlib
    {
        // First: the functions below are looked up in it as they are made.
        juce::DynamicLibrary library{ "libX11.so.6" };

    public:
        static const Xlib* get()
        {
            static const Xlib xlib;
            return xlib.isComplete() ? &xlib : nullptr;
        }

        decltype (&XOpenDisplay) openDisplay = function<decltype (&XOpenDisplay)> ("XOpenDisplay");
        decltype (&XCloseDisplay) closeDisplay = function<decltype (&XCloseDisplay)> ("XCloseDisplay");
        decltype (&XConnectionNumber) connectionNumber = function<decltype (&XConnectionNumber)> ("XConnectionNumber");
        decltype (&XDefaultRootWindow) defaultRootWindow =
            function<decltype (&XDefaultRootWindow)> ("XDefaultRootWindow");
        decltype (&XCreateSimpleWindow) createSimpleWindow =
            function<decltype (&XCreateSimpleWindow)> ("XCreateSimpleWindow");
        decltype (&XDestroyWindow) destroyWindow = function<decltype (&XDestroyWindow)> ("XDestroyWindow");
        decltype (&XSelectInput) selectInput = function<decltype (&XSelectInput)> ("XSelectInput");
        decltype (&XInternAtom) internAtom = function<decltype (&XInternAtom)> ("XInternAtom");
        decltype (&XGetSelectionOwner) getSelectionOwner =
            function<decltype (&XGetSelectionOwner)> ("XGetSelectionOwner");
        decltype (&XConvertSelection) convertSelection = function<decltype (&XConvertSelection)> ("XConvertSelection");
        decltype (&XCheckTypedWindowEvent) checkTypedWindowEvent =
            function<decltype (&XCheckTypedWindowEvent)> ("XCheckTypedWindowEvent");
        decltype (&XGetWindowProperty) getWindowProperty =
            function<decltype (&XGetWindowProperty)> ("XGetWindowProperty");
        decltype (&XFree) free = function<decltype (&XFree)> ("XFree");

    private:
        Xlib() = default;

        template <typename Function> Function function (const char* name)
        {
            return reinterpret_cast<Function> (library.getFunction (name));
        }

        bool isComplete() const
        {
            return openDisplay != nullptr && closeDisplay != nullptr && connectionNumber != nullptr &&
                   defaultRootWindow != nullptr && createSimpleWindow != nullptr && destroyWindow != nullptr &&
                   selectInput != nullptr && internAtom != nullptr && getSelectionOwner != nullptr &&
                   convertSelection != nullptr && checkTypedWindowEvent != nullptr && getWindowProperty != nullptr &&
                   free != nullptr;
        }
    };

    // An owner that sends nothing for this long is taken to have given up.
    constexpr int patienceMilliseconds = 2000;

    juce::String tooLarge()
    {
        return "The clipboard holds more than " + juce::String ((int) (maximumBytes / (1024 * 1024))) +
               " MiB of text: nothing pasted";
    }

    // The requests of one paste, on a connection and a window of its own.
    class SelectionReader
    {
    public:
        SelectionReader (const Xlib& xlib, ::Display* displayToUse)
            : x (xlib)
            , display (displayToUse)
            , window (x.createSimpleWindow (display, x.defaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0))
            , clipboard (x.internAtom (display, "CLIPBOARD", False))
            , utf8 (x.internAtom (display, "UTF8_STRING", False))
            , incremental (x.internAtom (display, "INCR", False))
            , property (x.internAtom (display, "SOMBRIX2_PASTE", False))
        {
            x.selectInput (display, window, PropertyChangeMask);
        }

        ~SelectionReader() { x.destroyWindow (display, window); }

        Reading read()
        {
            // A copy made by this process claims the selection on the framework's connection,
            // where the claim may still wait unsent: a round trip there sends it, so that this
            // connection sees the owner it has.
            if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
                if (auto* frameworkDisplay = windowSystem->getDisplay())
                {
                    const juce::XWindowSystemUtilities::ScopedXLock lock;
                    juce::X11Symbols::getInstance()->xSync (frameworkDisplay, False);
                }
            const auto owner = x.getSelectionOwner (display, clipboard);
            if (owner == None)
                return {};
            if (owner == juce::juce_messageWindowHandle)
                return { juce::SystemClipboard::getTextFromClipboard(), {} };

            for (const auto target : { utf8, (Atom) XA_STRING })
            {
                x.convertSelection (display, clipboard, target, property, window, CurrentTime);
                XEvent event;
                if (!waitFor (SelectionNotify, event))
                    return { {}, "The clipboard's owner did not answer: nothing pasted" };
                if (event.xselection.property != None)
                    return take();
            }
            return { {}, "The clipboard holds no text: nothing pasted" };
        }

    private:
        // Waits for the next event of a type at the window, at most the patience allowed.
        bool waitFor (int type, XEvent& event)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMilliseconds;
            while (!x.checkTypedWindowEvent (display, window, type, &event))
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= deadline)
                    return false;
                pollfd connection{ x.connectionNumber (display), POLLIN, 0 };
                poll (&connection, 1, (int) (deadline - now));
            }
            return true;
        }

        struct Piece
        {
            Atom type = None;
            int format = 0;
            std::string bytes;
            // What an incremental owner announces: the least number of bytes it will send.
            unsigned long announcedBytes = 0;
            bool cutShort = false;
        };

        // The property's whole value, deleted as it is read, which tells an incremental owner to
        // send the next piece.
        Piece takeProperty()
        {
            Piece piece;
            unsigned long numItems = 0, bytesLeft = 0;
            unsigned char* data = nullptr;
            const auto maximumLongs = (long) (maximumBytes / 4 + 1);
            if (x.getWindowProperty (display,
                                     window,
                                     property,
                                     0,
                                     maximumLongs,
                                     True,
                                     AnyPropertyType,
                                     &piece.type,
                                     &piece.format,
                                     &numItems,
                                     &bytesLeft,
                                     &data) != Success)
                return piece;

            const std::unique_ptr<unsigned char, decltype (x.free)> owned (data, x.free);
            piece.cutShort = bytesLeft > 0;
            if (data != nullptr && piece.format == 8)
                piece.bytes.assign (reinterpret_cast<const char*> (data), numItems);
            else if (data != nullptr && piece.format == 32 && numItems > 0)
                // Items of 32 bits are handed over as longs.
                piece.announcedBytes = (unsigned long) *reinterpret_cast<const long*> (data);
            return piece;
        }

        Reading take()
        {
            auto piece = takeProperty();
            if (piece.cutShort)
                return { {}, tooLarge() };
            if (piece.type != incremental)
                return decode (piece.type, piece.format, piece.bytes);

            if (piece.announcedBytes > maximumBytes)
                return { {}, tooLarge() };

            // Each piece comes once the last one has been taken (its property deleted), the last
            // piece empty. Events from before the deletion say nothing of the next piece.
            std::string whole;
            Atom type = None;
            int format = 0;
            for (;;)
            {
                if (!waitForNextPiece())
                    return { {}, "The clipboard's owner stopped sending: nothing pasted" };

                const auto next = takeProperty();
                if (next.bytes.empty())
                    return decode (type, format, whole);
                type = next.type;
                format = next.format;
                whole += next.bytes;
                if (whole.size() > maximumBytes)
                    return { {}, tooLarge() };
            }
        }

        bool waitForNextPiece()
        {
            auto taken = false;
            for (;;)
            {
                XEvent event;
                if (!waitFor (PropertyNotify, event))
                    return false;
                if (event.xproperty.atom != property)
                    continue;
                if (event.xproperty.state == PropertyDelete)
                    taken = true;
                else if (taken)
                    return true;
            }
        }

        Reading decode (Atom type, int format, const std::string& bytes) const
        {
            if (format != 8)
                return { {}, "The clipboard holds no text: nothing pasted" };
            if (type == utf8)
                return { juce::String::fromUTF8 (bytes.data(), (int) bytes.size()), {} };

            // STRING is Latin-1: each byte its own character.
            juce::String text;
            text.preallocateBytes (bytes.size() * 2);
            for (const auto byte : bytes)
                text += (juce::juce_wchar) (unsigned char) byte;
            return { text, {} };
        }

        const Xlib& x;
        ::Display* display;
        const ::Window window;
        const Atom clipboard, utf8, incremental, property;
    };
} // namespace

Reading read()
{
    const auto* xlib = Xlib::get();
    auto* display = xlib != nullptr ? xlib->openDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return { juce::SystemClipboard::getTextFromClipboard(), {} };
    const auto reading = SelectionReader (*xlib, display).read();
    xlib->closeDisplay (display);
    return reading;
}
#else
Reading read()
{
    return { juce::SystemClipboard::getTextFromClipboard(), {} };
}
#endif
} // namespace clipboardtext
