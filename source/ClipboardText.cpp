#include "ClipboardText.h"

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
    // An owner that sends nothing for this long is taken to have given up.
    constexpr int patienceMilliseconds = 2000;

    juce::String tooLarge()
    {
        return "The clipboard holds more than " + juce::String ((int) (maximumBytes / (1024 * 1024))) +
               " MiB of text: nothing pasted";
    }

    struct DisplayCloser
    {
        void operator() (::Display* display) const { XCloseDisplay (display); }
    };

    // The requests of one paste, on a connection and a window of its own.
    class SelectionReader
    {
    public:
        explicit SelectionReader (::Display* displayToUse)
            : display (displayToUse)
            , window (XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0))
            , clipboard (XInternAtom (display, "CLIPBOARD", False))
            , utf8 (XInternAtom (display, "UTF8_STRING", False))
            , incremental (XInternAtom (display, "INCR", False))
            , property (XInternAtom (display, "SOMBRIX2_PASTE", False))
        {
            XSelectInput (display, window, PropertyChangeMask);
        }

        ~SelectionReader() { XDestroyWindow (display, window); }

        Reading read()
        {
            const auto owner = XGetSelectionOwner (display, clipboard);
            if (owner == None)
                return {};
            if (owner == juce::juce_messageWindowHandle)
                return { juce::SystemClipboard::getTextFromClipboard(), {} };

            for (const auto target : { utf8, (Atom) XA_STRING })
            {
                XConvertSelection (display, clipboard, target, property, window, CurrentTime);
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
            while (!XCheckTypedWindowEvent (display, window, type, &event))
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= deadline)
                    return false;
                pollfd connection{ ConnectionNumber (display), POLLIN, 0 };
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
            if (XGetWindowProperty (display,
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

            const std::unique_ptr<unsigned char, decltype (&XFree)> owned (data, &XFree);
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

        ::Display* display;
        const ::Window window;
        const Atom clipboard, utf8, incremental, property;
    };
} // namespace

Reading read()
{
    const std::unique_ptr<::Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return { juce::SystemClipboard::getTextFromClipboard(), {} };
    return SelectionReader (display.get()).read();
}
#else
Reading read()
{
    return { juce::SystemClipboard::getTextFromClipboard(), {} };
}
#endif
} // namespace clipboardtext
