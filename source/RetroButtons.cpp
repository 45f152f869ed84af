/*
 * Paints the plug-in's picture buttons and restyles combo boxes, pop-up menus and the window's
 * corner grip to suit the faceplate. Both buttons show frame 1 of their picture when pressed or
 * on, and frame 0 otherwise. PresetLookAndFeel draws each box through arrowSpaceFor, in both
 * drawComboBox and positionComboBoxText, so the chevron and the label split the same width. Menus
 * are black rounded panels with white rows in the display font. The grip draws pairs of cream and
 * dark diagonal ridges from firstRidge out to the corner.
 */
#include "RetroButtons.h"

RezuzErevideSimpleButton::RezuzErevideSimpleButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

void RezuzErevideSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // Integer division drops an odd pixel: a button 25 high gets a frame area 12 high.
    picture.drawFrame (g, shouldDrawButtonAsDown ? 1 : 0, { 0, 0, getWidth(), getHeight() / 2 });
}

Retrotogglebutton::Retrotogglebutton (const juce::String& buttonName)
    : juce::ToggleButton (buttonName)
{
}

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    picture.drawFrame (g, getToggleState() ? 1 : 0, { 0, 0, picture.getWidth(), picture.getFrameHeight() });
}

PresetLookAndFeel::PresetLookAndFeel()
{
    // A default Colour is fully transparent, so boxes show neither fill nor outline and the
    // painted panel stays visible beneath them.
    setColour (juce::ComboBox::outlineColourId, juce::Colour());
    setColour (juce::ComboBox::backgroundColourId, juce::Colour());
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (62, 64, 66));
}

juce::Font PresetLookAndFeel::getDisplayFont()
{
    // getDisplayFont is static, so it cannot reach the member; this pointer shares the same face
    // while any other holder keeps it alive.
    const juce::SharedResourcePointer<artwork::DisplayTypeface> shared;
    return juce::Font (shared->typeface).withHeight (14.0f);
}

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                           const juce::Rectangle<int>& area,
                                           bool isSeparator,
                                           bool isActive,
                                           bool isHighlighted,
                                           bool isTicked,
                                           bool hasSubMenu,
                                           const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon,
                                           const juce::Colour*)
{
    if (isSeparator)
    {
        // Centres a one-pixel line: a row 9 high gives offset 4, so the line sits 4 pixels down, 5
        // pixels in from each side. The jmin calls give a height of 0 rather than a negative one
        // when the offset reaches the row's bottom.
        const auto offset = juce::jmin (area.getHeight(), juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f));
        const juce::Rectangle<int> line (area.getX() + 5,
                                         area.getY() + offset,
                                         juce::jmax (0, area.getWidth() - 10),
                                         juce::jmin (1, area.getHeight() - offset));
        // An alpha of 76 out of 255 is about 30% opacity.
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.fillRoundedRectangle (line.toFloat(), cornerSize);
        return;
    }

    auto r = area.reduced (1);

    // Disabled rows such as "no presets" stay as readable as the others on the black menu; only
    // rows that can be chosen light up.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colours::grey);
        g.fillRoundedRectangle (r.toFloat(), cornerSize);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colours::white);
    }

    // Side margin of 5 pixels, less on narrow rows: a row 60 wide keeps 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getDisplayFont();
    // A 22-pixel row leaves r 20 high, so the limit is about 15.4 and the 14-pixel font stays; a
    // 16-pixel row caps it near 10.8.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is always reserved, so text lines up whether or not a row has a tick or
    // icon.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (
            g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick fills the icon column with a fifth of its width trimmed from each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Sized from the toolkit's menu font so the arrow matches the menus of other controls.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // The arrow points right, from the left edge of a strip at the row's right end; it is 0.6
        // of its height wide.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto centreY = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // The shortcut shares the text's area, right-aligned at three quarters of the font's
        // height.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getDisplayFont();
}

void PresetLookAndFeel::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Reducing by half a pixel centres the 1-pixel outline on whole pixels inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    // A chevron across two thirds of the arrow's space, the last third left as margin.
    const auto space = arrowSpaceFor (width);
    // For a box 40 wide, space is min(30, 16) = 16, so the zone starts at 24 and is 10 wide; the
    // inset is min(3, 2.5) = 2.5.
    const auto arrowZone = juce::Rectangle<int> (width - space, 0, space * 2 / 3, height).toFloat();
    const auto inset = juce::jmin (3.0f, arrowZone.getWidth() / 4.0f);
    juce::Path chevron;
    chevron.startNewSubPath (arrowZone.getX() + inset, arrowZone.getCentreY() - 2.0f);
    chevron.lineTo (arrowZone.getCentreX(), arrowZone.getCentreY() + 3.0f);
    chevron.lineTo (arrowZone.getRight() - inset, arrowZone.getCentreY() - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

void PresetLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label's side padding shrinks in step (5 pixels beside the toolkit's 30).
    const auto space = arrowSpaceFor (box.getWidth());
    // For a box 40 wide, the label is 24 wide with 2-pixel side borders (16 / 6).
    label.setBounds (1, 1, box.getWidth() - space, box.getHeight() - 2);
    label.setBorderSize ({ 1, space / 6, 1, space / 6 });
    label.setFont (getComboBoxFont (box));
}

void CornerGripLookAndFeel::drawCornerResizer (
    juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDragging)
{
    // In the cream of the panel's legends, brighter while the grip is in use.
    const auto w = (float) width, h = (float) height;
    const auto thickness = juce::jmin (w, h) * 0.075f;
    const auto ridge = juce::Colour (legendCreamArgb).withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.55f);
    // The shares run 0.7, 0.82 and 0.94, so three ridges are drawn.
    for (auto share = firstRidge; share < 1.0f; share += 0.12f)
    {
        g.setColour (ridge);
        // Each ridge runs from the bottom edge to the right edge; its dark twin, shifted by one
        // thickness, reads as a shadow.
        g.drawLine (w * share, h, w, h * share, thickness);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (w * share + thickness, h, w, h * share + thickness, thickness);
    }
}
