// Draws the editor's artwork outside the editor, with the editor's own painters: a contact sheet
// for reviewing it, and the application icon for desktop menus.
//
//   Sombrix2ArtGen --contact-sheet <output .png>
//   Sombrix2ArtGen --icon <output .png>
#include "artwork/Painters.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
using artwork::Picture;

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        std::exit (1);
    }
}

void drawFrameAt (juce::Graphics& g, Picture picture, int frame, juce::Rectangle<int> destination)
{
    const auto image = artwork::drawFrame (picture, frame, 1.0f, 1.0f);
    g.drawImage (image,
                 destination.getX(),
                 destination.getY(),
                 destination.getWidth(),
                 destination.getHeight(),
                 0,
                 0,
                 image.getWidth(),
                 image.getHeight());
}

struct Named
{
    Picture picture;
    const char* name;
};

// The whole faceplate as a user would first see it, every control placed as the editor places
// it, followed by a few frames of every strip and both frames of every two-frame picture.
juce::Image contactSheet()
{
    const juce::SharedResourcePointer<artwork::DisplayTypeface> display;
    const auto font = [&display] (float height, float kerning)
    { return juce::Font (display->typeface).withHeight (height).withExtraKerningFactor (kerning); };

    constexpr int margin = 24;
    juce::Image sheet (juce::Image::RGB, 1100 + 2 * margin, 2000, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff5a5d61));

    g.drawImageAt (artwork::drawFrame (Picture::background, 0, 1.0f, 1.0f), margin, margin);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (margin, margin);
        g.reduceClipRegion (0, 0, 1100, 550);

        const auto knob = [&] (Picture picture, int x, int y, int size, int frame) {
            drawFrameAt (g, picture, frame, { x, y, size, size });
        };
        const int frequencyFrames[] = { 43, 64, 80, 20 };
        const int gainFrames[] = { 77, 64, 45, 90 };
        const int frequencyX[] = { 390, 554, 716, 881 };
        const int gainX[] = { 401, 565, 727, 892 };
        for (int i = 0; i < 4; ++i)
        {
            knob (Picture::frequencyKnob, frequencyX[i], 139, 132, frequencyFrames[i]);
            knob (Picture::gainKnob, gainX[i], 266, 108, gainFrames[i]);
        }
        knob (Picture::smallKnob, 427, 394, 59, 40);
        knob (Picture::smallKnob, 590, 394, 59, 10);
        knob (Picture::smallKnob, 753, 394, 59, 70);
        drawFrameAt (g, Picture::lowCutSlider, 51, { 874, 412, 150, 50 });
        knob (Picture::smallKnob, 82, 360, 59, 85);
        knob (Picture::smallKnob, 192, 360, 59, 85);
        knob (Picture::smallKnob, 302, 360, 59, 128);
        knob (Picture::driveKnob, 217, 148, 115, 90);
        drawFrameAt (g, Picture::driveGlow, 90, { 60, 209, 141, 142 });

        const auto atNaturalSize = [&] (Picture picture, int frame, int x, int y, int w, int h)
        {
            juce::Graphics::ScopedSaveState buttonState (g);
            g.reduceClipRegion (x, y, w, h);
            const auto layout = artwork::layoutOf (picture);
            drawFrameAt (g, picture, frame, { x, y, layout.width, layout.height });
        };
        atNaturalSize (Picture::saveKey, 0, 715, 510, 28, 28);
        atNaturalSize (Picture::deleteKey, 0, 795, 510, 28, 28);
        atNaturalSize (Picture::previousKey, 0, 650, 510, 28, 28);
        atNaturalSize (Picture::nextKey, 1, 670, 510, 28, 28);
        atNaturalSize (Picture::undoKey, 0, 40, 510, 28, 28);
        atNaturalSize (Picture::redoKey, 0, 70, 510, 28, 28);
        atNaturalSize (Picture::slotAKey, 1, 112, 510, 28, 28);
        atNaturalSize (Picture::slotBKey, 0, 140, 510, 28, 28);
        atNaturalSize (Picture::copySlotKey, 0, 168, 510, 28, 28);
        atNaturalSize (Picture::copyKey, 0, 214, 510, 28, 28);
        atNaturalSize (Picture::pasteKey, 0, 244, 510, 28, 28);
        atNaturalSize (Picture::leverSwitch, 0, 245, 253, 53, 53);
        atNaturalSize (Picture::leverSwitch, 1, 245, 288, 53, 53);
        atNaturalSize (Picture::powerLamp, 1, 94, 118, 73, 83);
        atNaturalSize (Picture::smallLamp, 1, 196, 115, 40, 40);
        for (const auto x : { 385, 548, 711, 876 })
            atNaturalSize (Picture::smallLamp, x == 711 ? 0 : 1, x, 115, 40, 40);
        atNaturalSize (Picture::smallLamp, 1, 876, 393, 40, 40);

        g.setFont (font (14.0f, 0.0f));
        g.setColour (juce::Colours::white);
        g.drawText (
            "Default", juce::Rectangle<int> (405, 509, 245, 30).reduced (6, 0), juce::Justification::centredLeft);
        g.drawText ("4x", juce::Rectangle<int> (995, 515, 40, 21).reduced (4, 0), juce::Justification::centredLeft);
    }

    // Strips, five frames each, and every two-frame picture.
    auto y = 550 + 2 * margin;
    const auto caption = [&] (const juce::String& text, int x, int top)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font (12.0f, 0.05f));
        g.drawText (text, x, top, 400, 16, juce::Justification::centredLeft);
    };

    const Named strips[] = {
        { Picture::frequencyKnob, "frequency knob" }, { Picture::gainKnob, "gain knob" },
        { Picture::driveKnob, "drive knob" },         { Picture::smallKnob, "small knob" },
        { Picture::lowCutSlider, "low cut slider" },  { Picture::driveGlow, "drive glow" },
    };
    for (const auto& [picture, name] : strips)
    {
        const auto layout = artwork::layoutOf (picture);
        caption (juce::String (name) + "  " + juce::String (layout.width) + " x " + juce::String (layout.height) +
                     ", frames 0 32 64 96 128",
                 margin,
                 y);
        auto x = margin;
        for (const auto frame : { 0, 32, 64, 96, 128 })
        {
            g.setColour (juce::Colour (0xff2a2c2f));
            g.fillRect (x, y + 18, layout.width, layout.height);
            g.drawImageAt (artwork::drawFrame (picture, frame, 1.0f, 1.0f), x, y + 18);
            x += layout.width + 8;
        }
        y += layout.height + 26;
    }

    // The two-frame pictures, both frames one above the other, in rows as wide as the faceplate.
    const Named twoFramePictures[] = {
        { Picture::leverSwitch, "lever_switch" },
        { Picture::powerLamp, "power_lamp" },
        { Picture::smallLamp, "small_lamp" },
        { Picture::saveKey, "save" },
        { Picture::deleteKey, "delete" },
        { Picture::previousKey, "previous" },
        { Picture::nextKey, "next" },
        { Picture::undoKey, "undo" },
        { Picture::redoKey, "redo" },
        { Picture::slotAKey, "slot_a" },
        { Picture::slotBKey, "slot_b" },
        { Picture::copySlotKey, "copy_slot" },
        { Picture::copyKey, "copy" },
        { Picture::pasteKey, "paste" },
    };
    auto x = margin;
    auto rowTop = y;
    auto rowHeight = 0;
    for (const auto& [picture, name] : twoFramePictures)
    {
        const auto layout = artwork::layoutOf (picture);
        const auto width = juce::jmax (layout.width, 70);
        if (x + width > margin + 1100)
        {
            x = margin;
            rowTop += rowHeight + 18 + 14;
            rowHeight = 0;
        }
        g.setColour (juce::Colour (0xff2a2c2f));
        g.fillRect (x, rowTop + 18, layout.width, 2 * layout.height);
        for (const auto frame : { 0, 1 })
            g.drawImageAt (artwork::drawFrame (picture, frame, 1.0f, 1.0f), x, rowTop + 18 + frame * layout.height);
        caption (name, x, rowTop);
        x += width + 14;
        rowHeight = juce::jmax (rowHeight, 2 * layout.height);
    }

    return sheet
        .getClippedImage ({ 0, 0, sheet.getWidth(), juce::jmin (sheet.getHeight(), rowTop + 18 + rowHeight + margin) })
        .createCopy();
}
} // namespace

int main (int argc, char* argv[])
{
    const auto mode = argc == 3 ? juce::String (argv[1]) : juce::String();

    if (mode != "--contact-sheet" && mode != "--icon")
    {
        std::cerr << "usage: Sombrix2ArtGen --contact-sheet <output.png>\n"
                     "       Sombrix2ArtGen --icon <output.png>"
                  << std::endl;
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    writePng (mode == "--icon" ? artwork::applicationIcon() : contactSheet(), output);
    return 0;
}
