/*
 * Turns parameter values into the short texts people type and paste, and reads them back.
 * numberLength finds the longest decimal number at the start of a text. readNumber accepts a text
 * only when that number covers all of it. read first tries a choice's or switch's own words, then
 * splits the text into a number and a trailing unit scaled by unitFactor, and gives either a value
 * or one sentence saying why there is none. writeSettings writes one ID=value line per ranged
 * parameter through valueText. readSettings looks each ID up, reads its value through readValue
 * and keeps only values inside the range, and describePaste sums up that result in one line.
 */
#include "SettingsText.h"

#include "ParameterIds.h"

#include <cmath>
#include <limits>
#include <utility>

namespace settingstext
{
namespace
{
    using ParameterIds::Unit;

    // How many characters at the start of `text` form a decimal number; 0 when none do.
    int numberLength (juce::String::CharPointerType text)
    {
        // length counts the characters taken so far, and digitsFrom advances it, so after each
        // step text[length] is the first character not yet taken.
        int length = 0;
        // Takes a run of digits at the current position and returns how many there were, so the
        // caller can tell whether the run was there at all.
        const auto digitsFrom = [&]
        {
            int digits = 0;
            while (juce::CharacterFunctions::isDigit (text[length + digits]))
                ++digits;
            length += digits;
            return digits;
        };

        // One sign may lead. It counts toward length but not toward digits, so "+" or "-" alone
        // ends up as no number.
        if (text[length] == '+' || text[length] == '-')
            ++length;
        auto digits = digitsFrom();
        // The point is taken with digits on either side or only one: "5." and ".5" both scan as 2
        // characters, while "." alone has no digits and gives 0.
        if (text[length] == '.')
        {
            ++length;
            digits += digitsFrom();
        }
        // Also rejects "+." and "-." before an exponent could be looked at.
        if (digits == 0)
            return 0;

        // The exponent counts only when digits follow it: "1e3" scans as 3, but "1e" and "1e+"
        // fall back to the position before the 'e' and scan as 1, leaving the rest as trailing
        // text.
        if (text[length] == 'e' || text[length] == 'E')
        {
            const auto beforeExponent = length;
            ++length;
            if (text[length] == '+' || text[length] == '-')
                ++length;
            if (digitsFrom() == 0)
                length = beforeExponent;
        }
        return length;
    }

    bool isSwitch (const juce::RangedAudioParameter& parameter)
    {
        // Only an AudioParameterBool is treated as a switch.
        return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
    }

    // The texts a choice or a switch itself shows or accepts, as a plain value.
    std::optional<float> ownTextValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        // A choice's plain value is its index. indexOf is called to ignore case, and "1x" is taken
        // as index 0 whatever the first choice is named.
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            // "1x" is the factor "off" stands for.
            const auto index = text.equalsIgnoreCase ("1x") ? 0 : choice->choices.indexOf (text, true);
            // A text that names no choice gives nothing here, so read goes on to try it as a
            // number.
            return index >= 0 ? std::optional<float> ((float) index) : std::nullopt;
        }
        if (isSwitch (parameter))
        {
            // Compared without case, so "ON" or "Yes" reads as 1 and "False" as 0.
            for (const auto* on : { "on", "yes", "true" })
                if (text.equalsIgnoreCase (on))
                    return 1.0f;
            for (const auto* off : { "off", "no", "false" })
                if (text.equalsIgnoreCase (off))
                    return 0.0f;
        }
        // Parameters that are neither a choice nor a switch have no words of their own.
        return std::nullopt;
    }

    // The factor a unit written after a number stands for, if the parameter takes that unit.
    std::optional<double> unitFactor (Unit unit, const juce::String& written)
    {
        // A bare number takes factor 1 for every unit, including a parameter with no unit.
        if (written.isEmpty())
            return 1.0;
        switch (unit)
        {
            case Unit::hertz:
                if (written.equalsIgnoreCase ("hz"))
                    return 1.0;
                // "k" alone also means kilohertz, so "1.2k" and "1.2 kHz" both read as 1200.
                if (written.equalsIgnoreCase ("k") || written.equalsIgnoreCase ("khz"))
                    return 1000.0;
                return std::nullopt;
            case Unit::decibels:
                return written.equalsIgnoreCase ("db") ? std::optional<double> (1.0) : std::nullopt;
            case Unit::percent:
                // The percent sign is compared exactly, since it has no case.
                return written == "%" ? std::optional<double> (1.0) : std::nullopt;
            // A parameter without a unit takes no written unit at all, so "3 dB" is refused for
            // it.
            case Unit::none:
                return std::nullopt;
        }
        // Reached only for a Unit value outside the cases above.
        return std::nullopt;
    }

    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        // Gives the bounds of the normalisable range in plain units, for a line that was read but
        // lies outside them.
        return juce::String (range.start) + " to " + juce::String (range.end);
    }

    // Problems are quoted with their line cut short, so that a pasted essay gives a short message.
    juce::String quoted (const juce::String& line)
    {
        // A line of 50 characters shows its first 40 followed by "...", all inside single quotes.
        const auto shown = line.length() > 40 ? line.substring (0, 40) + "..." : line;
        return "'" + shown + "'";
    }
} // namespace

std::optional<double> readNumber (const juce::String& text)
{
    // Surrounding spaces are dropped before the length check, so padding alone never makes a
    // number too long.
    const auto trimmed = text.trim();
    if (trimmed.length() > maximumValueLength)
        return std::nullopt;
    const auto length = numberLength (trimmed.getCharPointer());
    // Refuses anything with text after the number: "110 Hz" scans as 3 of 6 characters, and "1e"
    // as 1 of 2.
    if (length == 0 || length != trimmed.length())
        return std::nullopt;
    const auto number = trimmed.getDoubleValue();
    // The scan takes "1e999", but its value overflows to infinity and is refused here.
    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

namespace
{
    // The unit's name as shown in a problem sentence, such as "the unit here is Hz".
    juce::String unitText (Unit unit)
    {
        switch (unit)
        {
            case Unit::hertz:
                return "Hz";
            case Unit::decibels:
                return "dB";
            case Unit::percent:
                return "%";
            case Unit::none:
                break;
        }
        return {};
    }

    // A value read, or why the text is none.
    struct Reading
    {
        // Set when the text was read. It is then a plain value that is not yet checked against the
        // range.
        std::optional<float> value;
        // Empty when value is set, and otherwise a short sentence for the user.
        juce::String problem;
    };

    Reading noValue (juce::String problem)
    {
        return { std::nullopt, std::move (problem) };
    }

    Reading read (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        // The length is checked before trimming, so spaces count toward maximumValueLength and a
        // huge text is refused before it is copied.
        if (text.length() > maximumValueLength)
            return noValue ("the text is too long to be a value");
        const auto trimmed = text.trim();
        if (trimmed.isEmpty())
            return noValue ("no value was typed");
        // A choice's or switch's own words come before any number, so "8x" reads as a choice index
        // and not as 8 with an unknown unit "x".
        if (const auto own = ownTextValue (parameter, trimmed))
            return { own, {} };

        // A choice or a switch is known by its texts, whatever number was tried.
        const auto notOwnText = [&parameter, &trimmed]() -> juce::String
        {
            if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
                return quoted (trimmed) + " is none of " + choice->choices.joinIntoString (", ");
            if (isSwitch (parameter))
                return quoted (trimmed) + " is neither on nor off";
            return {};
        };

        const auto length = numberLength (trimmed.getCharPointer());
        // No number leads the text, as in "loud". A choice or switch lists its words instead of
        // saying "not a number".
        if (length == 0)
        {
            const auto problem = notOwnText();
            return noValue (problem.isNotEmpty() ? problem : quoted (trimmed) + " is not a number");
        }
        // The scanned part always passes readNumber's scan. It fails only when the value
        // overflows, as in "1e400".
        const auto number = readNumber (trimmed.substring (0, length));
        const auto unit = ParameterIds::unitOf (parameter.getParameterID());
        // Whatever follows the number, trimmed, is the written unit: "1.2 kHz" splits into "1.2"
        // and "kHz", and "-3.5dB" into "-3.5" and "dB".
        const auto written = trimmed.substring (length).trim();
        const auto factor = unitFactor (unit, written);
        if (!factor.has_value())
        {
            const auto problem = notOwnText();
            if (problem.isNotEmpty())
                return noValue (problem);
            // The parameter's unit is looked up by its ID, and the sentence names that unit or
            // says the parameter takes none.
            return noValue (unit == Unit::none ? "this setting takes no unit, not " + quoted (written)
                                               : "the unit here is " + unitText (unit) + ", not " + quoted (written));
        }

        // Worked: "1.2k" gives 1.2 × 1000 = 1200. An overflowed number becomes infinity, and a
        // product too large for a float, such as 1e39, turns infinite when cast, so both reach the
        // same sentence.
        const auto plain = number.has_value() ? (float) (*number * *factor) : std::numeric_limits<float>::infinity();
        if (!std::isfinite (plain))
            return noValue (quoted (trimmed) + " is too large a number");
        return { plain, {} };
    }
} // namespace

std::optional<float> readValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Each call parses the text again. readValue and whyNoValue agree because both run the same
    // read.
    return read (parameter, text).value;
}

juce::String whyNoValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    return read (parameter, text).problem;
}

juce::String valueText (const juce::RangedAudioParameter& parameter)
{
    // A choice shows its current choice name, which ownTextValue matches when the text is pasted
    // back.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->getCurrentChoiceName();
    if (isSwitch (parameter))
        return parameter.getValue() >= 0.5f ? "on" : "off";
    // Other parameters use their own text, which read then parses as a bare number.
    return parameter.getCurrentValueAsText();
}

juce::String writeSettings (juce::AudioProcessor& processor)
{
    juce::String text;
    // Parameters that are not ranged are skipped, just as readSettings never looks them up.
    for (auto* each : processor.getParameters())
        if (const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (each))
            text << parameter->getParameterID() << "=" << valueText (*parameter) << "\n";
    return text;
}

ReadSettings readSettings (juce::AudioProcessor& processor, const juce::String& text)
{
    ReadSettings read;
    // The length is checked before the text is split into lines, so an oversized clipboard costs
    // no parsing.
    if (text.length() > maximumSettingsLength)
    {
        read.problems.add ("the text is far too long to be settings");
        return read;
    }

    // When two parameters share an ID, the later one replaces the earlier in this map.
    juce::HashMap<juce::String, juce::RangedAudioParameter*> parametersById;
    for (auto* each : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each))
            parametersById.set (parameter->getParameterID(), parameter);

    // Each line is judged on its own, so one bad line adds a problem and the lines after it are
    // still read.
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.trim().isEmpty())
            continue;
        if (!line.containsChar ('='))
        {
            read.problems.add (quoted (line) + " is not ID=value");
            continue;
        }

        // Everything before the first '=' is the ID, trimmed, so spaces around it are allowed.
        // Everything after it goes to readValue.
        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        // The map gives null for an ID it does not hold.
        auto* parameter = parametersById[id];
        if (parameter == nullptr)
        {
            read.problems.add ("unknown ID " + quoted (id));
            continue;
        }

        const auto value = readValue (*parameter, line.fromFirstOccurrenceOf ("=", false, false));
        if (!value.has_value())
        {
            // This sentence names only the line and the ID. It does not carry whyNoValue's reason.
            read.problems.add (quoted (line) + " has no value of " + id);
            continue;
        }
        const auto& range = parameter->getNormalisableRange();
        // readValue does not clamp, so the range is checked here in plain units. A value equal to
        // either bound is kept.
        if (*value < range.start || *value > range.end)
        {
            read.problems.add (quoted (line) + " is outside " + rangeText (*parameter));
            continue;
        }
        // The same ID on two lines adds two entries, in the text's order.
        read.values.emplace_back (parameter, *value);
    }
    return read;
}
// Worked: 3 values and 2 problems give "Pasted 3 settings; not read: <first problem> and 1 more".
// No values and 1 problem give "Nothing pasted: <problem>".
juce::String describePaste (const ReadSettings& read)
{
    const auto numRead = (int) read.values.size();
    if (numRead == 0 && read.problems.isEmpty())
        return "The clipboard holds no settings";

    juce::String line = numRead == 0 ? juce::String ("Nothing pasted")
                                     : "Pasted " + juce::String (numRead) + (numRead == 1 ? " setting" : " settings");
    if (read.problems.isEmpty())
        return line;

    line << (numRead == 0 ? ": " : "; not read: ") << read.problems[0];
    if (read.problems.size() > 1)
        line << " and " << (read.problems.size() - 1) << " more";
    return line;
}
} // namespace settingstext
