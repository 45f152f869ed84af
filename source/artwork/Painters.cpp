/*
 * Draws every picture of the editor in code: the panel background, the knob, fader and glow
 * strips, and the lamps, levers and keys. A strip frame's index maps linearly to a proportion of
 * travel, which knobAngle and lowCutThumbX turn into a pointer angle or a thumb position.
 * drawScale uses the same mappings, so the printed scales line up with the strips. drawFrame sizes
 * an image from layoutOf and the requested scale, then scales the context so all painting happens
 * in canvas pixels. It sends the background to paintPanel and everything else to paintFrame. Fonts
 * all come from one shared typeface loaded from embedded data.
 */
#include "Painters.h"

#include <BinaryData.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
//==============================================================================
// One light from the upper left and one palette for every picture.
namespace Palette
{
    // panelLight and panelDark are the two ends of the background's base gradient in brushedMetal.
    const juce::Colour panelLight{ 0xff34363a };
    const juce::Colour panelDark{ 0xff1b1c1f };
    const juce::Colour recess{ 0xff101113 };
    const juce::Colour cream{ 0xffeadfc2 };
    const juce::Colour creamDim{ 0xffb3a88c };
    const juce::Colour amber{ 0xffffa733 };
    const juce::Colour amberHot{ 0xffffe2a0 };
    const juce::Colour amberDeep{ 0xffc2540a };
    const juce::Colour emberOff{ 0xff3b2410 };
    const juce::Colour chromeLight{ 0xffd9dbde };
    const juce::Colour chromeDark{ 0xff55585d };
    const juce::Colour bakeliteLight{ 0xff3c3b3a };
    const juce::Colour bakeliteDark{ 0xff0b0b0b };
} // namespace Palette

// JUCE measures these angles clockwise from straight up, so the sweep runs 270 degrees from lower
// left, round the top, to lower right.
constexpr float knobStartAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float knobEndAngle = 0.75f * juce::MathConstants<float>::pi;

// The frame of a strip follows the raw parameter value linearly; these angles and the low-cut
// thumb positions are shared by the strips and by the scales printed on the panel.
float knobAngle (float proportion)
{
    // Worked: proportion 0.5 gives -0.75π + 0.5 × 1.5π = 0, a pointer straight up, and proportion
    // 1 gives 0.75π.
    return knobStartAngle + proportion * (knobEndAngle - knobStartAngle);
}

// The fader frame's width. layoutOf uses it for the strip's size, and lowCutCanvasX uses it to map
// a frame position onto the panel.
constexpr float lowCutFrameWidth = 174.0f;
constexpr float lowCutThumbStart = 12.0f;
constexpr float lowCutThumbEnd = 161.0f;
// The track's height within the 50-pixel frame; the slot, the amber fill and the cap are all
// centred on it.
constexpr float lowCutTrackY = 33.0f;

float lowCutThumbX (float proportion)
{
    // Worked: proportion 0 puts the thumb at 12, 1 at 161, and 0.5 at 86.5 pixels from the frame's
    // left edge.
    return lowCutThumbStart + proportion * (lowCutThumbEnd - lowCutThumbStart);
}
//==============================================================================
class Fonts
{
public:
    juce::Font get (float height, float kerning = 0.06f) const
    {
        // Each call builds a new Font on the shared typeface, with the given height and extra
        // kerning.
        return juce::Font (display->typeface).withHeight (height).withExtraKerningFactor (kerning);
    }

private:
    // SharedResourcePointer makes every Fonts use one DisplayTypeface. It is created with the
    // first Fonts and freed with the last.
    juce::SharedResourcePointer<artwork::DisplayTypeface> display;
};

// Cream paint in letters cut into the panel: a dark lip where the cut faces the light and a
// faint bright edge where it catches it.
void engrave (juce::Graphics& g,
              const juce::Font& font,
              const juce::String& text,
              juce::Rectangle<float> box,
              juce::Justification justification,
              juce::Colour colour = Palette::cream)
{
    // The dark copy is drawn up and left and the bright copy down and right, then the colour goes
    // on top, so each offset copy shows only as a thin rim at the letters' edges.
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawText (text, box.translated (-0.5f, -0.8f), justification, false);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawText (text, box.translated (0.4f, 0.8f), justification, false);
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

void engraveLine (juce::Graphics& g, juce::Line<float> line, float thickness, juce::Colour colour = Palette::cream)
{
    // The dark copy sits up and to the left of the line, the side facing the light, like the lip
    // of a cut.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawLine (
        line.getStart().x - 0.4f, line.getStart().y - 0.7f, line.getEnd().x - 0.4f, line.getEnd().y - 0.7f, thickness);
    g.setColour (colour);
    g.drawLine (line, thickness);
}
//==============================================================================
// Knobs: a fluted bakelite skirt, a domed cap and a cream pointer line. Shading stays put while
// the flutes and the pointer turn, as on a real knob under a fixed light.
struct KnobStyle
{
    int frameSize;
    // The skirt's radius, kept smaller than half the frame so the drop shadow fits inside it.
    float radius;
    // The ring's tint, lightened for its upper left and darkened for its lower right.
    juce::Colour capRing;
};

void drawKnob (juce::Graphics& g, const KnobStyle& style, float angle)
{
    // The knob is always centred in a square frame of frameSize.
    const auto size = (float) style.frameSize;
    const juce::Point<float> centre (size * 0.5f, size * 0.5f);
    const auto r = style.radius;

    juce::Path skirt;
    skirt.addEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    // The shadow's blur grows with the knob: a radius of 40 gives roundToInt(8.8) = 9 pixels,
    // offset 2 right and 3 down.
    juce::DropShadow (juce::Colours::black.withAlpha (0.85f), juce::roundToInt (r * 0.22f), { 2, 3 })
        .drawForPath (g, skirt);

    // The gradient runs diagonally from the upper left, the same light as the flutes' highlights.
    g.setGradientFill (juce::ColourGradient (
        Palette::bakeliteLight, centre.x - r, centre.y - r, Palette::bakeliteDark, centre.x + r, centre.y + r, false));
    g.fillPath (skirt);

    // Flutes round the skirt, each a dark groove with a lit edge on the side facing the light.
    const auto flutes = juce::jmax (18, juce::roundToInt (r * 0.9f));
    for (int i = 0; i < flutes; ++i)
    {
        // The flutes are offset by the pointer's angle, so they turn with the knob while the
        // shading stays put.
        const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) flutes;
        const auto inner = centre.getPointOnCircumference (r * 0.80f, a);
        const auto outer = centre.getPointOnCircumference (r * 0.985f, a);
        // getPointOnCircumference puts angle -π/4 at the upper left, where cos(a + π/4) = 1, so
        // flutes there are brightest and those at the lower right are darkest.
        const auto facing = 0.5f + 0.5f * std::cos (a + juce::MathConstants<float>::pi * 0.25f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine ({ inner, outer }, juce::jmax (1.0f, r * 0.035f));
        // The highlight's alpha runs from 0.05 facing away to 0.17 facing the light, and is drawn
        // 0.6 pixels down and right of the groove.
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.12f * facing));
        g.drawLine ({ inner.translated (0.6f, 0.6f), outer.translated (0.6f, 0.6f) }, 0.8f);
    }

    // Metal ring round the cap.
    const auto ringR = r * 0.78f;
    // A diagonal gradient of the ring's own tint, light at the upper left and dark at the lower
    // right.
    g.setGradientFill (juce::ColourGradient (style.capRing.brighter (0.6f),
                                             centre.x - ringR,
                                             centre.y - ringR,
                                             style.capRing.darker (0.8f),
                                             centre.x + ringR,
                                             centre.y + ringR,
                                             false));
    g.fillEllipse (centre.x - ringR, centre.y - ringR, 2.0f * ringR, 2.0f * ringR);

    // The cap is slightly smaller than the ring, leaving a band of the ring 0.08 of the radius
    // wide.
    const auto capR = r * 0.70f;
    // The gradient's ends are pulled in from the cap's edge, so the dome's lightest part sits
    // above and left of its middle.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2a29),
                                             centre.x - capR * 0.5f,
                                             centre.y - capR * 0.7f,
                                             juce::Colour (0xff090909),
                                             centre.x + capR * 0.6f,
                                             centre.y + capR * 0.8f,
                                             false));
    g.fillEllipse (centre.x - capR, centre.y - capR, 2.0f * capR, 2.0f * capR);

    // A soft reflection of the light on the dome.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.16f),
                                centre.x - capR * 0.35f,
                                centre.y - capR * 0.45f,
                                juce::Colours::transparentWhite,
                                centre.x - capR * 0.35f + capR * 0.75f,
                                centre.y - capR * 0.45f,
                                true);
    // A radial gradient centred up and left of the middle, fading out over three quarters of the
    // cap's radius, laid over the cap's fill.
    g.setGradientFill (sheen);
    g.fillEllipse (centre.x - capR, centre.y - capR, 2.0f * capR, 2.0f * capR);

    // Pointer: a cream line from near the middle to the skirt's edge, in a dark groove so it
    // reads at every angle and every window size.
    const auto width = juce::jmax (2.2f, r * 0.085f);
    // The pointer runs from 28 to 96 percent of the radius, so it leaves the middle of the cap
    // clear and stops just inside the skirt's edge.
    const juce::Line<float> pointer (centre.getPointOnCircumference (r * 0.28f, angle),
                                     centre.getPointOnCircumference (r * 0.96f, angle));
    // The dark stroke is 2 pixels wider, leaving a 1-pixel groove on each side of the cream line.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawLine (pointer, width + 2.0f);
    g.setColour (Palette::cream);
    g.drawLine (pointer, width);
}
//==============================================================================
// Low-cut selector: a slot with a chrome fader cap riding in it. Only the slot's lower part is
// drawn, so that the band lamp over its left end never hides the cap.
void drawLowCutFrame (juce::Graphics& g, float proportion)
{
    // The slot runs 6 pixels past both ends of the travel, from x = 6 to 167, and spans 3 pixels
    // above and below the track.
    const juce::Rectangle<float> slot (
        lowCutThumbStart - 6.0f, lowCutTrackY - 3.0f, lowCutThumbEnd - lowCutThumbStart + 12.0f, 6.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (slot, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // A faint bright line under the slot, the lit lower lip of a cut.
    g.drawLine (slot.getX() + 3.0f, slot.getBottom() + 0.5f, slot.getRight() - 3.0f, slot.getBottom() + 0.5f, 1.0f);

    const auto x = lowCutThumbX (proportion);
    g.setColour (Palette::amber.withAlpha (0.9f));
    // The amber fill runs from just inside the slot's left end to the thumb, so its length shows
    // the value.
    g.fillRect (juce::Rectangle<float> (slot.getX() + 2.0f, lowCutTrackY - 1.0f, x - slot.getX() - 2.0f, 2.0f));

    // A 20 by 24 cap centred on the thumb's position and on the track.
    const juce::Rectangle<float> cap (x - 10.0f, lowCutTrackY - 12.0f, 20.0f, 24.0f);
    juce::Path capPath;
    capPath.addRoundedRectangle (cap, 3.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 4, { 1, 2 }).drawForPath (g, capPath);
    g.setGradientFill (juce::ColourGradient (
        Palette::chromeLight, cap.getX(), cap.getY(), Palette::chromeDark, cap.getX(), cap.getBottom(), false));
    g.fillPath (capPath);

    // Ribs across the cap for the finger, and a cream index line at the exact value.
    for (int i = 0; i < 5; ++i)
    {
        // Five ribs, at 4, 7.8, 11.6, 15.4 and 19.2 pixels below the cap's top, each a dark line
        // with a lighter line one pixel below it.
        const auto y = cap.getY() + 4.0f + 3.8f * (float) i;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine (cap.getX() + 2.0f, y, cap.getRight() - 2.0f, y, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (cap.getX() + 2.0f, y + 1.0f, cap.getRight() - 2.0f, y + 1.0f, 0.8f);
    }

    g.setColour (juce::Colours::black);
    // A black bar 4 pixels wide with a cream bar 2 pixels wide over it, so the index reads on the
    // light chrome.
    g.fillRect (juce::Rectangle<float> (x - 2.0f, cap.getY() + 1.0f, 4.0f, cap.getHeight() - 2.0f));
    g.setColour (Palette::cream);
    g.fillRect (juce::Rectangle<float> (x - 1.0f, cap.getY() + 1.0f, 2.0f, cap.getHeight() - 2.0f));
}
//==============================================================================
// Drive glow: a valve seen through the slats of a grille, its heater and the warm light round
// it rising with the drive.
void drawGlowFrame (juce::Graphics& g, float heat)
{
    // The window leaves 4 pixels of the 141 by 142 frame on each side for the bezel drawn round
    // it.
    const juce::Rectangle<float> window (4.0f, 4.0f, 133.0f, 134.0f);

    juce::Path windowPath;
    windowPath.addRoundedRectangle (window, 8.0f);
    g.setColour (Palette::recess);
    g.fillPath (windowPath);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip keeps the glow and the valve inside the window's rounded corners. The saved
        // state lifts it again before the slats.
        g.reduceClipRegion (windowPath);

        // The glow's centre sits 8 pixels below the window's middle.
        const auto centre = window.getCentre().translated (0.0f, 8.0f);
        // level never falls below 0.12, so a cold valve still shows a faint glow.
        const auto level = 0.12f + 0.88f * heat;
        // Worked: the centre's alpha is 0.15 at heat 0, 0.3625 at heat 0.5 and 1 at heat 1. The
        // radius is 30 + 55 × level, which is 36.6 pixels at heat 0 and 85 at heat 1.
        juce::ColourGradient glow (Palette::amberHot.withAlpha (juce::jlimit (0.0f, 1.0f, 0.15f + 0.85f * heat * heat)),
                                   centre.x,
                                   centre.y,
                                   Palette::amberDeep.withAlpha (0.0f),
                                   centre.x + 30.0f + 55.0f * level,
                                   centre.y,
                                   true);
        // An amber stop partway out, stronger as the heat rises, between the hot centre and the
        // clear edge.
        glow.addColour (0.45, Palette::amber.withAlpha (0.25f + 0.6f * level));
        g.setGradientFill (glow);
        g.fillRect (window);

        // The valve's glass and its plate, dark against the glow.
        const juce::Rectangle<float> glass (centre.x - 22.0f, window.getY() + 14.0f, 44.0f, 104.0f);
        // The plate is the glass rectangle reduced by 9 at the sides and 20 at top and bottom, a
        // dark block against the glow.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (glass.reduced (9.0f, 20.0f), 4.0f);
        // The glass outline brightens from 0.10 to 0.20 alpha with the heat.
        g.setColour (juce::Colours::white.withAlpha (0.10f + 0.10f * heat));
        g.drawRoundedRectangle (glass, 20.0f, 1.5f);

        // Heater filament.
        juce::Path filament;
        // The filament rises from below the centre to a point 20 pixels above it and comes back
        // down, like an inverted V on two legs.
        filament.startNewSubPath (centre.x - 6.0f, centre.y + 24.0f);
        filament.lineTo (centre.x - 6.0f, centre.y - 12.0f);
        filament.lineTo (centre.x, centre.y - 20.0f);
        filament.lineTo (centre.x + 6.0f, centre.y - 12.0f);
        filament.lineTo (centre.x + 6.0f, centre.y + 24.0f);
        // A wide soft stroke draws the filament's halo, and the thin stroke over it draws its
        // core.
        g.setColour (Palette::amber.withAlpha (0.15f + 0.5f * heat));
        g.strokePath (filament, juce::PathStrokeType (5.0f));
        // The core runs from the dark ember colour at heat 0 to the hot amber at heat 1.
        g.setColour (Palette::emberOff.interpolatedWith (Palette::amberHot, heat));
        g.strokePath (filament, juce::PathStrokeType (1.8f));
    }

    // Horizontal slats, each lit on top and shaded below, casting a little shadow on the glow.
    constexpr int slats = 10;
    // Worked: 134 pixels over 10 slats gives a pitch of 13.4.
    const auto pitch = window.getHeight() / (float) slats;
    for (int i = 0; i < slats; ++i)
    {
        // Each slat starts 45 percent into its pitch and covers the rest, so the first runs from y
        // = 10.03 for 7.37 pixels, leaving gaps of the glow between slats.
        const juce::Rectangle<float> slat (
            window.getX(), window.getY() + pitch * (float) i + pitch * 0.45f, window.getWidth(), pitch * 0.55f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The shadow is drawn 1.5 pixels below each slat, before the slat itself, so only its
        // lower edge shows on the glow.
        g.fillRect (slat.translated (0.0f, 1.5f));
        g.setGradientFill (juce::ColourGradient (
            juce::Colour (0xff4a4c50), 0.0f, slat.getY(), juce::Colour (0xff1a1b1d), 0.0f, slat.getBottom(), false));
        g.fillRect (slat);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        // A one-pixel highlight along each slat's top edge, the lit side.
        g.fillRect (slat.withHeight (1.0f));
    }

    // Bezel of the window.
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.drawRoundedRectangle (window, 8.0f, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    // A faint bright ring 2 pixels outside the dark bezel, the panel's lip catching the light.
    g.drawRoundedRectangle (window.expanded (2.0f), 9.5f, 1.0f);
}
// A jewel lamp in a chrome bezel: dark amber glass when off, lit amber with a halo when on.
void drawLamp (juce::Graphics& g, juce::Point<float> centre, float bezelRadius, bool on)
{
    // The jewel fills 70 percent of the bezel, and the inner bezel at 84 percent leaves a ring
    // between them.
    const auto jewelRadius = bezelRadius * 0.70f;

    juce::Path bezel;
    bezel.addEllipse (centre.x - bezelRadius, centre.y - bezelRadius, bezelRadius * 2.0f, bezelRadius * 2.0f);
    // The shadow's blur grows with the bezel: a bezel of 27 gives 7 pixels, offset 1 right and 2
    // down.
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), juce::roundToInt (bezelRadius * 0.25f), { 1, 2 })
        .drawForPath (g, bezel);
    g.setGradientFill (juce::ColourGradient (Palette::chromeLight,
                                             centre.x - bezelRadius,
                                             centre.y - bezelRadius,
                                             Palette::chromeDark.darker (0.6f),
                                             centre.x + bezelRadius,
                                             centre.y + bezelRadius,
                                             false));
    g.fillPath (bezel);

    const auto innerBezel = bezelRadius * 0.84f;
    // The inner bezel's gradient runs the other way, dark at the upper left, so it reads as sunk
    // into the chrome.
    g.setGradientFill (juce::ColourGradient (Palette::chromeDark.darker (0.5f),
                                             centre.x - innerBezel,
                                             centre.y - innerBezel,
                                             Palette::chromeLight,
                                             centre.x + innerBezel,
                                             centre.y + innerBezel,
                                             false));
    g.fillEllipse (centre.x - innerBezel, centre.y - innerBezel, innerBezel * 2.0f, innerBezel * 2.0f);

    // A radial gradient from just up and left of the middle. It is hot amber to deep amber when
    // lit, and the ember colour lightened and darkened when off.
    juce::ColourGradient glass (on ? Palette::amberHot : Palette::emberOff.brighter (0.35f),
                                centre.x - jewelRadius * 0.25f,
                                centre.y - jewelRadius * 0.25f,
                                on ? Palette::amberDeep : Palette::emberOff.darker (0.7f),
                                centre.x + jewelRadius,
                                centre.y + jewelRadius,
                                true);
    // Only a lit jewel gets the amber stop between its centre and its edge.
    if (on)
        glass.addColour (0.45, Palette::amber);
    g.setGradientFill (glass);
    g.fillEllipse (centre.x - jewelRadius, centre.y - jewelRadius, jewelRadius * 2.0f, jewelRadius * 2.0f);

    // Facets of the jewel.
    g.setColour (juce::Colours::black.withAlpha (on ? 0.12f : 0.3f));
    for (int i = 0; i < 6; ++i)
    {
        const auto a = juce::MathConstants<float>::pi * (float) i / 3.0f;
        g.drawLine ({ centre.getPointOnCircumference (jewelRadius * 0.35f, a),
                      centre.getPointOnCircumference (jewelRadius * 0.95f, a) },
                    0.8f);
    }

    // The halo reaches 1.15 times the bezel's radius, so a lit lamp spills amber onto the chrome
    // and a little past it.
    if (on)
    {
        juce::ColourGradient halo (Palette::amber.withAlpha (0.55f),
                                   centre.x,
                                   centre.y,
                                   Palette::amber.withAlpha (0.0f),
                                   centre.x + bezelRadius * 1.15f,
                                   centre.y,
                                   true);
        g.setGradientFill (halo);
        g.fillEllipse (
            centre.x - bezelRadius * 1.15f, centre.y - bezelRadius * 1.15f, bezelRadius * 2.3f, bezelRadius * 2.3f);
    }

    // A small oval reflection above and left of the middle, brighter when lit, drawn last so it
    // sits on top of every layer.
    g.setColour (juce::Colours::white.withAlpha (on ? 0.75f : 0.35f));
    g.fillEllipse (
        centre.x - jewelRadius * 0.55f, centre.y - jewelRadius * 0.6f, jewelRadius * 0.45f, jewelRadius * 0.3f);
}

// A bat-handle toggle on a hex nut; up is off, down is on. Kept within 15 pixels of its centre
// because the two levers of the drive section sit only 35 pixels apart.
void drawLever (juce::Graphics& g, bool down)
{
    // The middle of the 53-pixel lever frame.
    const juce::Point<float> centre (26.5f, 26.5f);

    juce::Path nut;
    // A hexagon of radius 10 turned by π/6, which puts two of its sides level.
    nut.addPolygon (centre, 6, 10.0f, juce::MathConstants<float>::pi / 6.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 3, { 1, 2 }).drawForPath (g, nut);
    g.setGradientFill (juce::ColourGradient (Palette::chromeLight,
                                             centre.x - 10.0f,
                                             centre.y - 10.0f,
                                             Palette::chromeDark.darker (0.4f),
                                             centre.x + 10.0f,
                                             centre.y + 10.0f,
                                             false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (nut, juce::PathStrokeType (0.8f));

    g.setGradientFill (juce::ColourGradient (Palette::chromeDark,
                                             centre.x - 6.0f,
                                             centre.y - 6.0f,
                                             juce::Colour (0xff15161a),
                                             centre.x + 6.0f,
                                             centre.y + 6.0f,
                                             false));
    g.fillEllipse (centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f);

    // Pointing down draws the "on" frame and pointing up the "off" frame.
    const auto direction = down ? 1.0f : -1.0f;
    // The bat's tip is 12 pixels from the centre, and the handle tapers from 5.2 pixels wide at
    // the nut to 3.2 at the tip.
    const juce::Point<float> tip (centre.x, centre.y + direction * 12.0f);

    juce::Path bat;
    bat.startNewSubPath (centre.x - 2.6f, centre.y);
    bat.lineTo (tip.x - 1.6f, tip.y);
    bat.lineTo (tip.x + 1.6f, tip.y);
    bat.lineTo (centre.x + 2.6f, centre.y);
    bat.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 2, { 1, 2 }).drawForPath (g, bat);
    g.setGradientFill (juce::ColourGradient (
        Palette::chromeLight, centre.x - 3.0f, 0.0f, Palette::chromeDark, centre.x + 3.0f, 0.0f, false));
    g.fillPath (bat);

    // A radial gradient from white at the ball's upper left, so the bat's end reads as a rounded
    // knob.
    g.setGradientFill (juce::ColourGradient (
        juce::Colours::white, tip.x - 2.0f, tip.y - 2.0f, Palette::chromeDark, tip.x + 3.0f, tip.y + 3.0f, true));
    g.fillEllipse (tip.x - 3.2f, tip.y - 3.2f, 6.4f, 6.4f);
}

// Preset buttons: a small square key with an engraved symbol; pressed, the key sinks and the
// symbol lights amber.
void drawKey (juce::Graphics& g, bool pressed, const std::function<juce::Path()>& symbol)
{
    // A pressed key moves 1 pixel down and loses its drop shadow, so it looks sunk into the panel.
    const auto key = juce::Rectangle<float> (3.0f, 3.0f, 22.0f, 22.0f).translated (0.0f, pressed ? 1.0f : 0.0f);

    juce::Path keyPath;
    keyPath.addRoundedRectangle (key, 3.5f);
    if (!pressed)
        juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 3, { 1, 2 }).drawForPath (g, keyPath);

    // The gradient runs down the key. Unpressed it is light above and dark below, and pressed it
    // is dark throughout.
    g.setGradientFill (juce::ColourGradient (pressed ? juce::Colour (0xff1c1d20) : juce::Colour (0xff45474c),
                                             key.getX(),
                                             key.getY(),
                                             pressed ? juce::Colour (0xff2a2b2f) : juce::Colour (0xff1e1f22),
                                             key.getX(),
                                             key.getBottom(),
                                             false));
    g.fillPath (keyPath);
    g.setColour (juce::Colours::black);
    g.strokePath (keyPath, juce::PathStrokeType (1.0f));

    auto path = symbol();
    // Every symbol is drawn in a roughly 10 by 10 box and scaled to fit the key's inner 10 by 10,
    // keeping its proportions, so its own coordinates do not matter.
    path.applyTransform (path.getTransformToScaleToFit (key.reduced (6.0f), true));
    g.setColour (pressed ? Palette::amber : Palette::cream);
    g.fillPath (path);
}

juce::Path floppySymbol()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (8.0f, 0.0f);
    p.lineTo (10.0f, 2.0f);
    p.lineTo (10.0f, 10.0f);
    p.lineTo (0.0f, 10.0f);
    p.closeSubPath();
    p.addRectangle (2.5f, 0.8f, 4.5f, 2.8f);
    p.addRectangle (2.0f, 5.5f, 6.0f, 3.7f);
    // With even-odd filling, the two inner rectangles are cut out of the disk's outline as the
    // label and the shutter.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path crossSymbol()
{
    juce::Path p;
    // Two strokes 2.4 wide from corner to corner make the cross.
    p.addLineSegment ({ 0.0f, 0.0f, 10.0f, 10.0f }, 2.4f);
    p.addLineSegment ({ 10.0f, 0.0f, 0.0f, 10.0f }, 2.4f);
    return p;
}

juce::Path chevronsSymbol (bool pointingRight)
{
    juce::Path p;
    for (const auto offset : { 0.0f, 5.0f })
    {
        juce::Path chevron;
        chevron.startNewSubPath (offset, 0.0f);
        chevron.lineTo (offset + 4.5f, 5.0f);
        chevron.lineTo (offset, 10.0f);
        // Each chevron is stroked into a filled outline with mitred corners, so its point stays
        // sharp. The second chevron is offset 5 pixels to the right.
        juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered).createStrokedPath (chevron, chevron);
        p.addPath (chevron);
    }

    // Mirroring about x = 0 leaves the path at negative x. That is harmless, because drawKey
    // scales every symbol to fit the key.
    if (!pointingRight)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));

    return p;
}

// A hooked arrow: along the top, round a half circle and back along the bottom, its head at the
// top pointing left (undo) or, mirrored, right (redo).
juce::Path turnArrowSymbol (bool pointingRight)
{
    juce::Path hook;
    hook.startNewSubPath (3.0f, 3.0f);
    hook.lineTo (6.5f, 3.0f);
    // JUCE arcs start at the top and run clockwise, so this half circle goes from (6.5, 3) round
    // the right side to (6.5, 10). The next line then runs back left along the bottom.
    hook.addCentredArc (6.5f, 6.5f, 3.5f, 3.5f, 0.0f, 0.0f, juce::MathConstants<float>::pi);
    hook.lineTo (1.5f, 10.0f);
    juce::Path p;
    juce::PathStrokeType (1.8f).createStrokedPath (p, hook);
    // The arrowhead points left at (-0.5, 3), at the start of the top stroke.
    p.addTriangle (-0.5f, 3.0f, 3.5f, -0.5f, 3.5f, 6.5f);

    // Mirrored for redo, so the head points right.
    if (pointingRight)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));

    return p;
}

// A letter of the display face, for the keys that name the A/B slots.
juce::Path letterSymbol (const Fonts& fonts, const juce::String& letter)
{
    juce::GlyphArrangement glyphs;
    // The letter is set at height 20 with no extra kerning. drawKey then scales its outline to fit
    // the key.
    glyphs.addLineOfText (fonts.get (20.0f, 0.0f), letter, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

// An arrow pointing right: the slot in use goes to the other one.
juce::Path copyAcrossSymbol()
{
    juce::Path p;
    // The arrow's shaft. Its head starts half a pixel before the shaft ends, so the two overlap
    // and leave no gap.
    p.addRectangle (0.0f, 4.0f, 6.0f, 2.0f);
    p.addTriangle (5.5f, 1.0f, 10.0f, 5.0f, 5.5f, 9.0f);
    return p;
}

// Two sheets, one over the other: the settings copied out.
juce::Path twoSheetsSymbol()
{
    juce::Path p;
    juce::Path sheets;
    sheets.addRectangle (0.8f, 0.8f, 6.0f, 7.0f);
    sheets.addRectangle (3.6f, 3.2f, 6.0f, 7.0f);
    juce::PathStrokeType (1.4f).createStrokedPath (p, sheets);
    p.addRectangle (3.6f, 3.2f, 6.0f, 7.0f);
    // Non-zero winding keeps the filled front sheet solid where the back sheet's outline crosses
    // it.
    p.setUsingNonZeroWinding (true);
    return p;
}

// A clipboard: the settings pasted in.
juce::Path clipboardSymbol()
{
    juce::Path board;
    board.addRectangle (0.8f, 1.6f, 8.4f, 9.6f);
    juce::Path p;
    juce::PathStrokeType (1.4f).createStrokedPath (p, board);
    // The clip at the top of the board, followed by two bars that stand for lines of text.
    p.addRectangle (3.0f, 0.0f, 4.0f, 2.6f);
    p.addRectangle (2.6f, 5.0f, 4.8f, 1.1f);
    p.addRectangle (2.6f, 7.4f, 4.8f, 1.1f);
    return p;
}
//==============================================================================
// The panel: brushed dark metal with engraved legends and the scales of every knob.
struct KnobScale
{
    // The knob's centre on the panel, in canvas pixels.
    juce::Point<float> centre;
    float tickRadius;
    // The distance from the centre to each label's middle, before a wide label is pushed further
    // out.
    float labelRadius;
    double minimum;
    double maximum;
    // Values that get a longer tick and a printed label.
    std::vector<double> labelled;
    // The spacing of the short ticks, in the scale's own units.
    double minorStep;
    std::function<juce::String (double)> text;
};

juce::String plain (double v)
{
    // Whole values print with no decimals, values in tenths with one, and anything else with two,
    // so 24, 0.5 and 0.25 print without trailing zeros.
    return juce::String (v, v == std::round (v) ? 0 : (v * 10.0 == std::round (v * 10.0) ? 1 : 2));
}

juce::String signedDecibels (double v)
{
    // Positive values get a plus sign. Negative ones keep their own minus, and 0 prints bare.
    return (v > 0.0 ? "+" : "") + plain (v);
}

juce::String hertz (double v)
{
    // Worked: 1500 prints as "1.5k", 16000 as "16k", and 820 as "820".
    return v >= 1000.0 ? plain (v / 1000.0) + "k" : plain (v);
}

void drawScale (juce::Graphics& g, const Fonts& fonts, const KnobScale& scale, float labelHeight)
{
    // The same linear proportion the strips use, so a label's angle matches where the pointer
    // stands at that value.
    const auto proportionOf = [&scale] (double v)
    { return (float) ((v - scale.minimum) / (scale.maximum - scale.minimum)); };

    // Worked: the drive scale from 1 to 2 in steps of 0.05 gives 20 steps, so 21 ticks are drawn.
    // The jmin keeps the last tick from passing the maximum through rounding in the sum.
    const auto steps = juce::roundToInt ((scale.maximum - scale.minimum) / scale.minorStep);
    for (int i = 0; i <= steps; ++i)
    {
        const auto angle = knobAngle (proportionOf (juce::jmin (scale.maximum, scale.minimum + scale.minorStep * i)));
        const juce::Line<float> tick (
            scale.centre.getPointOnCircumference (scale.tickRadius, angle),
            scale.centre.getPointOnCircumference (scale.tickRadius + labelHeight * 0.3f, angle));
        // Minor ticks are dim and reach 0.3 of the label height outward from tickRadius.
        engraveLine (g, tick, 1.0f, Palette::creamDim);
    }

    for (const auto v : scale.labelled)
    {
        const auto angle = knobAngle (proportionOf (v));
        // Labelled values get a brighter, thicker tick reaching 0.55 of the label height.
        engraveLine (g,
                     { scale.centre.getPointOnCircumference (scale.tickRadius, angle),
                       scale.centre.getPointOnCircumference (scale.tickRadius + labelHeight * 0.55f, angle) },
                     1.6f);
        // Wide labels beside the knob move out by their half width so they clear the ticks.
        const auto font = fonts.get (labelHeight, 0.02f);
        const auto text = scale.text (v);
        // Only the part of a label wider than its height counts as overhang, so short labels stay
        // at labelRadius.
        const auto overhang = juce::jmax (0.0f, font.getStringWidthFloat (text) * 0.5f - labelHeight * 0.5f);
        // |sin(angle)| is 0 straight up and about 0.71 at the ends of the sweep, so wide labels
        // near the sides move out the most and those at the top stay put.
        const auto at =
            scale.centre.getPointOnCircumference (scale.labelRadius + std::abs (std::sin (angle)) * overhang, angle);
        engrave (g,
                 font,
                 text,
                 juce::Rectangle<float> (40.0f, labelHeight + 2.0f).withCentre (at),
                 juce::Justification::centred);
    }
}

// Fills the image with the metal: a streak along each of `streaks` rows of the plate, however many
// pixel rows the image gives it, and a grain of one pixel.
void brushedMetal (juce::Image& image, int streaks)
{
    // A fixed seed gives the same grain at every draw, so the background looks the same at every
    // scale.
    juce::Random random (0x5013b1);
    const auto width = image.getWidth();
    const auto height = image.getHeight();
    // One random shade per canvas row, each between -0.0175 and +0.0175.
    std::vector<float> rowShade ((size_t) streaks);

    for (auto& shade : rowShade)
        shade = (random.nextFloat() - 0.5f) * 0.035f;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The base colour darkens toward the lower right, 80 percent with height and 20
            // percent with width.
            const auto base = Palette::panelLight.interpolatedWith (
                Palette::panelDark, (float) y / (float) height * 0.8f + (float) x / (float) width * 0.2f);
            // y × streaks / height maps pixel rows onto canvas rows. Worked: the background at
            // scale 2 is 1100 pixels tall for 550 streaks, so each streak covers two pixel rows,
            // and per-pixel noise adds up to ±0.015.
            const auto streak = rowShade[(size_t) (y * streaks / height)] + (random.nextFloat() - 0.5f) * 0.03f;
            // The shade is multiplied by 6 before it brightens or darkens the base, so the largest
            // shade plus noise, ±0.0325, shifts it by 0.195.
            pixels.setPixelColour (x, y, streak > 0.0f ? base.brighter (streak * 6.0f) : base.darker (-streak * 6.0f));
        }
    }
}

void screw (juce::Graphics& g, juce::Point<float> c, float slotAngle)
{
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // The screw's shadow sits 1 pixel lower than the head, which is drawn over it.
    g.fillEllipse (c.x - 6.5f, c.y - 5.5f, 13.0f, 13.0f);
    g.setGradientFill (juce::ColourGradient (Palette::chromeLight,
                                             c.x - 5.0f,
                                             c.y - 5.0f,
                                             Palette::chromeDark.darker (0.5f),
                                             c.x + 5.0f,
                                             c.y + 5.0f,
                                             false));
    g.fillEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // The slot line runs through the centre at slotAngle, 4.5 pixels each way.
    g.drawLine ({ c.getPointOnCircumference (4.5f, slotAngle),
                  c.getPointOnCircumference (4.5f, slotAngle + juce::MathConstants<float>::pi) },
                1.6f);
}

// A recessed panel section: darker inside, a shadowed upper-left lip and a lit lower-right one.
void section (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // A faint dark fill makes the section look slightly sunk into the panel.
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // A dark edge up and to the left of the section and a faint bright one down and to the right
    // make a recess lit from the upper left.
    g.drawRoundedRectangle (area.translated (-0.5f, -0.5f), 6.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawRoundedRectangle (area.translated (0.7f, 0.7f), 6.0f, 1.0f);
}

void recessedWindow (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (Palette::recess);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, 3.0f, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // A bright line under the window, the lit lower lip of the recess.
    g.drawLine (area.getX() + 3.0f, area.getBottom() + 1.0f, area.getRight() - 3.0f, area.getBottom() + 1.0f, 1.0f);
}
// Everything on the panel over its metal, in canvas pixels.
void paintPanel (juce::Graphics& g, const Fonts& fonts)
{
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;
    const auto right = juce::Justification::centredRight;

    // Outer bevel and the four fixing screws.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // Two outlines inset by half a pixel and one and a half pixels inside the 1100 by 550 canvas:
    // a lit outer edge and a dark inner one.
    g.drawRect (0.5f, 0.5f, 1099.0f, 549.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (1.5f, 1.5f, 1097.0f, 547.0f, 1.0f);
    // Each screw has its own slot angle, so the four do not look copied.
    screw (g, { 14.0f, 14.0f }, 0.5f);
    screw (g, { 1086.0f, 14.0f }, 1.2f);
    screw (g, { 14.0f, 536.0f }, 2.1f);
    screw (g, { 1086.0f, 536.0f }, 0.2f);

    // Name plate.
    engrave (g, fonts.get (34.0f, 0.14f), "SOMBRIX2", { 40.0f, 18.0f, 260.0f, 42.0f }, left);
    engrave (g,
             fonts.get (12.0f, 0.3f),
             "FOUR BAND TUBE EQUALISER",
             { 268.0f, 34.0f, 330.0f, 16.0f },
             left,
             Palette::creamDim);
    engrave (g, fonts.get (13.0f, 0.35f), "HARROWDALE", { 860.0f, 30.0f, 200.0f, 18.0f }, right, Palette::creamDim);
    engraveLine (g, { 40.0f, 68.0f, 1060.0f, 68.0f }, 1.0f, Palette::creamDim);

    // The left section holds the drive, input, output and mix controls, and the right one holds
    // the four bands.
    section (g, { 32.0f, 80.0f, 340.0f, 392.0f });
    section (g, { 378.0f, 80.0f, 690.0f, 402.0f });

    // Drive section.
    engrave (g, fonts.get (12.0f, 0.2f), "POWER", { 90.0f, 94.0f, 81.0f, 16.0f }, centred);
    engrave (g, fonts.get (15.0f, 0.2f), "DRIVE", { 240.0f, 120.0f, 110.0f, 18.0f }, left);
    // The drive scale runs from 1.0 to 2.0, labelled every 0.2 with one decimal, round the drive
    // knob's centre.
    drawScale (g,
               fonts,
               { { 274.5f, 205.5f },
                 39.0f,
                 52.0f,
                 1.0,
                 2.0,
                 { 1.0, 1.2, 1.4, 1.6, 1.8, 2.0 },
                 0.05,
                 [] (double v) { return juce::String (v, 1); } },
               10.0f);
    // The names of the lever positions, beside the two levers.
    engrave (g, fonts.get (10.0f, 0.12f), "TYPE A", { 301.0f, 265.0f, 70.0f, 12.0f }, left);
    engrave (g, fonts.get (10.0f, 0.12f), "TYPE B", { 301.0f, 282.0f, 70.0f, 12.0f }, left);
    engrave (g, fonts.get (10.0f, 0.12f), "PRE EQ", { 301.0f, 300.0f, 70.0f, 12.0f }, left);
    engrave (g, fonts.get (10.0f, 0.12f), "POST EQ", { 301.0f, 317.0f, 70.0f, 12.0f }, left);
    engraveLine (g, { 297.0f, 271.0f, 299.0f, 271.0f }, 1.0f, Palette::creamDim);
    engraveLine (g, { 297.0f, 288.0f, 299.0f, 288.0f }, 1.0f, Palette::creamDim);

    // Input, output and mix.
    const auto gainText = [] (double v) { return signedDecibels (v); };
    // Input and output share one scale from -48 to +24 dB with a tick every 6 dB.
    for (const auto& [centreX, name] : { std::pair<float, const char*>{ 111.5f, "INPUT" }, { 221.5f, "OUTPUT" } })
    {
        drawScale (g,
                   fonts,
                   { { centreX, 389.5f }, 22.0f, 31.0f, -48.0, 24.0, { -48.0, -24.0, 0.0, 24.0 }, 6.0, gainText },
                   8.0f);
        engrave (g,
                 fonts.get (11.0f, 0.18f),
                 name,
                 juce::Rectangle<float> (90.0f, 14.0f).withCentre ({ centreX, 434.0f }),
                 centred);
    }
    // Mix runs from 0 to 100 with a tick every 5 and a label every 25.
    drawScale (
        g, fonts, { { 331.5f, 389.5f }, 22.0f, 31.0f, 0.0, 100.0, { 0.0, 25.0, 50.0, 75.0, 100.0 }, 5.0, plain }, 8.0f);
    engrave (g,
             fonts.get (11.0f, 0.18f),
             "MIX",
             juce::Rectangle<float> (90.0f, 14.0f).withCentre ({ 331.5f, 434.0f }),
             centred);
    engrave (g,
             fonts.get (8.0f, 0.1f),
             "dB",
             juce::Rectangle<float> (40.0f, 10.0f).withCentre ({ 166.5f, 434.0f }),
             centred,
             Palette::creamDim);
    engrave (g,
             fonts.get (8.0f, 0.1f),
             "%",
             juce::Rectangle<float> (20.0f, 10.0f).withCentre ({ 362.0f, 434.0f }),
             centred,
             Palette::creamDim);

    // Bands.
    struct Band
    {
        const char* name;
        float frequencyX;
        float gainX;
        float qX;
        double minimum;
        double maximum;
        std::vector<double> labelled;
        double minorStep;
    };
    // Each band's frequency, gain and Q knobs sit in one column. AIR has a qX of 0, which means it
    // has no Q knob.
    const Band bands[] = {
        { "LOW", 456.0f, 455.0f, 456.5f, 50.0, 200.0, { 50.0, 75.0, 100.0, 125.0, 150.0, 175.0, 200.0 }, 12.5 },
        { "MID",
          620.0f,
          619.0f,
          619.5f,
          100.0,
          820.0,
          { 100.0, 200.0, 300.0, 400.0, 500.0, 600.0, 700.0, 800.0 },
          20.0 },
        { "HIGH",
          782.0f,
          781.0f,
          782.5f,
          1000.0,
          8000.0,
          { 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0, 7000.0, 8000.0 },
          250.0 },
        { "AIR", 947.0f, 946.0f, 0.0f, 8000.0, 16000.0, { 8000.0, 10000.0, 12000.0, 14000.0, 16000.0 }, 500.0 },
    };

    // Each band gets its name, an "IN" legend, a frequency scale, a gain scale from -10 to +10 dB
    // and, where qX is set, a Q scale from 0.2 to 2.
    for (const auto& band : bands)
    {
        engrave (g,
                 fonts.get (17.0f, 0.3f),
                 band.name,
                 juce::Rectangle<float> (120.0f, 22.0f).withCentre ({ band.frequencyX, 96.0f }),
                 centred);
        engrave (g,
                 fonts.get (8.0f, 0.15f),
                 "IN",
                 { band.frequencyX - 27.0f, 117.0f, 20.0f, 10.0f },
                 left,
                 Palette::creamDim);

        // Frequencies are labelled through hertz, so the high band's labels read "1k" to "8k".
        drawScale (g,
                   fonts,
                   { { band.frequencyX, 205.0f },
                     45.0f,
                     58.0f,
                     band.minimum,
                     band.maximum,
                     band.labelled,
                     band.minorStep,
                     hertz },
                   10.0f);
        engrave (g,
                 fonts.get (11.0f, 0.2f),
                 "FREQ",
                 juce::Rectangle<float> (60.0f, 13.0f).withCentre ({ band.frequencyX, 256.0f }),
                 centred);

        drawScale (
            g,
            fonts,
            { { band.gainX, 320.0f }, 36.0f, 48.0f, -10.0, 10.0, { -10.0, -5.0, 0.0, 5.0, 10.0 }, 1.0, gainText },
            9.0f);
        engrave (g,
                 fonts.get (11.0f, 0.2f),
                 "GAIN",
                 juce::Rectangle<float> (60.0f, 13.0f).withCentre ({ band.gainX, 361.0f }),
                 centred);

        // A qX of 0 skips the Q scale and its label.
        if (band.qX > 0.0f)
        {
            drawScale (g,
                       fonts,
                       { { band.qX, 423.5f }, 22.0f, 31.0f, 0.2, 2.0, { 0.2, 0.5, 1.0, 1.5, 2.0 }, 0.1, plain },
                       8.0f);
            engrave (g,
                     fonts.get (12.0f, 0.2f),
                     "Q",
                     juce::Rectangle<float> (30.0f, 14.0f).withCentre ({ band.qX, 456.0f }),
                     centred);
        }
    }

    // Dim vertical lines between the four band columns.
    for (const auto x : { 538.0f, 701.5f, 864.5f })
        engraveLine (g, { x, 108.0f, x, 462.0f }, 1.0f, Palette::creamDim.withAlpha (0.45f));

    // Low cut: the marks stand where the squeezed strip draws the fader's index line.
    engrave (g, fonts.get (12.0f, 0.2f), "LOW CUT", { 922.0f, 398.0f, 110.0f, 14.0f }, left);
    // The 174-pixel strip frame is shown squeezed into 150 canvas pixels starting at x = 874.
    // Worked: the thumb at frame x 12 lands at 874 + 12 × 150 / 174 ≈ 884.3.
    const auto lowCutCanvasX = [] (float frameX) { return 862.0f + 12.0f + frameX * 150.0f / lowCutFrameWidth; };
    // Eleven marks from 30 to 80 Hz every 5. The tens are longer, brighter and labelled.
    for (int hz = 30; hz <= 80; hz += 5)
    {
        // 30 to 80 Hz maps linearly onto proportions 0 to 1, which go through the same thumb
        // mapping as the strip. Worked: 80 Hz gives frame x 161, which lands at about 1012.8 on
        // the panel.
        const auto x = lowCutCanvasX (lowCutThumbX ((float) (hz - 30) / 50.0f));
        const auto major = hz % 10 == 0;
        engraveLine (g,
                     { x, 461.0f, x, major ? 467.0f : 464.0f },
                     major ? 1.4f : 1.0f,
                     major ? Palette::cream : Palette::creamDim);
        if (major)
            engrave (g,
                     fonts.get (8.0f, 0.02f),
                     juce::String (hz),
                     juce::Rectangle<float> (24.0f, 10.0f).withCentre ({ x, 473.0f }),
                     centred);
    }
    engrave (g, fonts.get (8.0f, 0.1f), "Hz", { 1022.0f, 468.0f, 20.0f, 10.0f }, left, Palette::creamDim);

    // Preset strip and oversampling.
    engraveLine (g, { 40.0f, 494.0f, 1060.0f, 494.0f }, 1.0f, Palette::creamDim.withAlpha (0.6f));
    // Undo and redo, the A/B compare and the clipboard, each key's name under it.
    const auto keyLegend = [&] (const juce::String& text, float centreX, float width)
    {
        // Each key's name is centred under it at y = 543, dim and small.
        engrave (g,
                 fonts.get (8.0f, 0.15f),
                 text,
                 juce::Rectangle<float> (width, 10.0f).withCentre ({ centreX, 543.0f }),
                 centred,
                 Palette::creamDim);
    };
    keyLegend ("UNDO", 54.0f, 30.0f);
    keyLegend ("REDO", 84.0f, 30.0f);
    keyLegend ("COMPARE", 140.0f, 84.0f);
    keyLegend ("COPY", 228.0f, 30.0f);
    keyLegend ("PASTE", 258.0f, 30.0f);
    engrave (g, fonts.get (12.0f, 0.25f), "PRESET", { 300.0f, 516.0f, 98.0f, 16.0f }, right);
    recessedWindow (g, { 402.0f, 507.0f, 246.0f, 34.0f });
    engrave (g, fonts.get (10.0f, 0.2f), "SAVE", { 747.0f, 518.0f, 45.0f, 12.0f }, left);
    engrave (g, fonts.get (10.0f, 0.2f), "DELETE", { 827.0f, 518.0f, 60.0f, 12.0f }, left);
    engrave (g, fonts.get (10.0f, 0.2f), "OVERSAMPLING", { 880.0f, 518.0f, 110.0f, 12.0f }, right);
    recessedWindow (g, { 994.0f, 514.0f, 42.0f, 23.0f });
}

// Where a frame lies along the travel of a strip, 0 at the first frame and 1 at the last.
float proportionOfFrame (int frame)
{
    // The first frame of a strip gives 0 and the last gives 1, evenly between. The same proportion
    // drives knob angles, the thumb and the glow's heat.
    return (float) frame / (float) (artwork::stripFrames - 1);
}

// Each knob's frame size and skirt radius, with the ring tint. The frame is the picture's size in
// layoutOf.
const KnobStyle frequencyKnob{ 132, 40.0f, juce::Colour (0xff8d8f93) };
const KnobStyle gainKnob{ 108, 32.0f, juce::Colour (0xffb8a67a) };
const KnobStyle smallKnob{ 59, 19.0f, juce::Colour (0xff8d8f93) };
const KnobStyle driveKnob{ 115, 35.0f, juce::Colour (0xffc07a3a) };

// A frame of anything but the background, in canvas pixels from its own top-left corner.
void paintFrame (juce::Graphics& g, artwork::Picture picture, int frame, const Fonts& fonts)
{
    using artwork::Picture;
    // Two-frame pictures are off at frame 0 and on at any other frame.
    const auto on = frame != 0;

    switch (picture)
    {
        case Picture::frequencyKnob:
            // For knobs, the frame's proportion of travel becomes the pointer's angle on the same
            // sweep that drawScale prints.
            return drawKnob (g, frequencyKnob, knobAngle (proportionOfFrame (frame)));
        case Picture::gainKnob:
            return drawKnob (g, gainKnob, knobAngle (proportionOfFrame (frame)));
        case Picture::smallKnob:
            return drawKnob (g, smallKnob, knobAngle (proportionOfFrame (frame)));
        case Picture::driveKnob:
            return drawKnob (g, driveKnob, knobAngle (proportionOfFrame (frame)));
        case Picture::lowCutSlider:
            return drawLowCutFrame (g, proportionOfFrame (frame));
        case Picture::driveGlow:
            // The glow's heat is the frame's proportion, so the first frame is cold and the last
            // fully lit.
            return drawGlowFrame (g, proportionOfFrame (frame));
        case Picture::leverSwitch:
            return drawLever (g, on);
        case Picture::powerLamp:
            return drawLamp (g, { 36.5f, 41.5f }, 27.0f, on);
        case Picture::smallLamp:
            return drawLamp (g, { 20.0f, 20.0f }, 13.5f, on);
        case Picture::saveKey:
            return drawKey (g, on, floppySymbol);
        case Picture::deleteKey:
            return drawKey (g, on, crossSymbol);
        case Picture::previousKey:
            return drawKey (g, on, [] { return chevronsSymbol (false); });
        case Picture::nextKey:
            return drawKey (g, on, [] { return chevronsSymbol (true); });
        case Picture::undoKey:
            return drawKey (g, on, [] { return turnArrowSymbol (false); });
        case Picture::redoKey:
            return drawKey (g, on, [] { return turnArrowSymbol (true); });
        case Picture::slotAKey:
            return drawKey (g, on, [&fonts] { return letterSymbol (fonts, "A"); });
        case Picture::slotBKey:
            return drawKey (g, on, [&fonts] { return letterSymbol (fonts, "B"); });
        case Picture::copySlotKey:
            return drawKey (g, on, copyAcrossSymbol);
        case Picture::copyKey:
            return drawKey (g, on, twoSheetsSymbol);
        case Picture::pasteKey:
            return drawKey (g, on, clipboardSymbol);
        case Picture::background:
            // The background is painted by paintPanel, not here. The assertion below catches it,
            // or any picture not listed, reaching paintFrame.
            break;
    }
    jassertfalse;
}

// Pixels for a length in canvas pixels at a scale, rounded up, a scale that lands within a
// thousandth of a pixel of a whole one taken as exact.
int pixelsFor (int length, float scale)
{
    // Worked: 53 at scale 1.5 is 79.5 and becomes 80, while 100 at scale 1.00001 is 100.001 and,
    // within the thousandth, stays 100. A length never becomes less than 1 pixel.
    return juce::jmax (1, (int) std::ceil ((float) length * scale - 0.001f));
}

} // namespace

namespace artwork
{
FrameLayout layoutOf (Picture picture)
{
    switch (picture)
    {
        case Picture::background:
            // The background is the whole 1100 by 550 canvas, in one frame.
            return { 1100, 550, 1 };
        case Picture::frequencyKnob:
            return { frequencyKnob.frameSize, frequencyKnob.frameSize, stripFrames };
        case Picture::gainKnob:
            return { gainKnob.frameSize, gainKnob.frameSize, stripFrames };
        case Picture::smallKnob:
            return { smallKnob.frameSize, smallKnob.frameSize, stripFrames };
        case Picture::driveKnob:
            return { driveKnob.frameSize, driveKnob.frameSize, stripFrames };
        case Picture::lowCutSlider:
            // The fader frame is as wide as lowCutFrameWidth and 50 pixels tall.
            return { (int) lowCutFrameWidth, 50, stripFrames };
        case Picture::driveGlow:
            return { 141, 142, stripFrames };
        case Picture::leverSwitch:
            return { 53, 53, 2 };
        case Picture::powerLamp:
            return { 74, 84, 2 };
        case Picture::smallLamp:
            return { 41, 41, 2 };
        case Picture::saveKey:
        case Picture::deleteKey:
        case Picture::previousKey:
        case Picture::nextKey:
        case Picture::undoKey:
        case Picture::redoKey:
        case Picture::slotAKey:
        case Picture::slotBKey:
        case Picture::copySlotKey:
        case Picture::copyKey:
        case Picture::pasteKey:
            // Every key is a 28-pixel square with an up frame and a pressed frame.
            return { 28, 28, 2 };
    }
    jassertfalse;
    // A zero layout for a value outside the cases, which drawFrame would turn into a 1 by 1 image.
    return { 0, 0, 0 };
}

juce::Image drawFrame (Picture picture, int frame, float scaleX, float scaleY)
{
    const auto layout = layoutOf (picture);
    const auto width = pixelsFor (layout.width, scaleX);
    // Worked: the background at scale 2 is 2200 by 1100 pixels, and a 132-pixel knob at scale 1.5
    // is 198 by 198.
    const auto height = pixelsFor (layout.height, scaleY);
    // A Fonts made here shares the typeface held by every other Fonts, so it costs no font loading
    // once one exists.
    const Fonts fonts;

    // The metal's grain is noise of a pixel: it is laid at the pixels shown, its streaks one to a
    // canvas row, and everything else is drawn over it in canvas pixels.
    const auto isBackground = picture == Picture::background;
    // The background is opaque RGB and is not cleared, because brushedMetal sets every pixel. The
    // other pictures are transparent ARGB, cleared before drawing.
    juce::Image image (isBackground ? juce::Image::RGB : juce::Image::ARGB, width, height, !isBackground);
    if (isBackground)
        brushedMetal (image, layout.height);

    juce::Graphics g (image);
    // After this transform everything is drawn in canvas pixels, whatever the image's real size.
    if (scaleX != 1.0f || scaleY != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scaleX, scaleY));

    if (isBackground)
    {
        paintPanel (g, fonts);
    }
    else
    {
        // The clip keeps shadows and halos inside the frame's canvas area. The fraction of a pixel
        // added by rounding the size up stays transparent.
        g.reduceClipRegion (0, 0, layout.width, layout.height);
        // The frame is clamped into range, so a bad index draws the nearest real frame.
        paintFrame (g, picture, juce::jlimit (0, layout.frames - 1, frame), fonts);
    }
    return image;
}

juce::Image applicationIcon()
{
    constexpr int size = 256;
    const juce::Rectangle<float> plate (8.0f, 8.0f, 240.0f, 240.0f);
    juce::Image metal (juce::Image::ARGB, size, size, true);
    // The icon's metal gets one streak per pixel row, since it is drawn at its own size.
    brushedMetal (metal, size);

    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    juce::Path platePath;
    platePath.addRoundedRectangle (plate, 36.0f);
    // The shadow falls 3 pixels below the plate, drawn before the metal so the plate covers all of
    // it but the edge.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 }).drawForPath (g, platePath);
    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip cuts the square of metal to the plate's rounded corners.
        g.reduceClipRegion (platePath);
        g.drawImageAt (metal, 0, 0);
    }
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (platePath, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (plate.reduced (2.0f), 34.0f, 1.0f);

    for (const auto& corner : { juce::Point<float> (40.0f, 40.0f), juce::Point<float> (216.0f, 216.0f) })
        screw (g, corner, 0.6f);
    // A lit lamp in the upper right corner, opposite the two screws on the other diagonal.
    drawLamp (g, { 212.0f, 44.0f }, 20.0f, true);

    // The knob's own drawing centres it in a square frame: give it a frame of the icon's size.
    drawKnob (g, { size, 84.0f, juce::Colour (0xffc07a3a) }, knobAngle (0.7f));
    // The knob is drawn with a frame the size of the icon, so it sits in the middle of the plate.
    // Its radius is 84 and it points at 0.7 of its travel.
    return icon;
}

DisplayTypeface::DisplayTypeface()
    : typeface (
          juce::Typeface::createSystemTypefaceFor (BinaryData::KarmillaBold_ttf, BinaryData::KarmillaBold_ttfSize))
{
}
} // namespace artwork
