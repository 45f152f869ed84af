/*
 * Turns the factory bank into preset files that hosts list in their own menus.
 * collectFactoryPresets runs a real processor over each preset file its preset manager wrote, and
 * records the resulting state blob and the value of each ranged parameter. For LV2,
 * lv2PresetsTurtle writes presets.ttl and lv2ManifestWithPresets rewrites manifest.ttl; both use
 * presetHeader, so each preset's URI, label and plug-in link read the same in the two files. For
 * VST3, vst3ComponentState wraps each blob with the wrapper's private data, and vst3PresetFile
 * puts it in a .vstpreset file under the ID from vst3ComponentClassId.
 */
#include "HostPresets.h"

#include "FactoryPresets.h"
#include "Lv2Ports.h"
#include "PluginProcessor.h"

#include <iostream>

namespace hostpresets
{
namespace
{
    // This name is the first preset collected, and the only one lv2PresetUri gives the fixed
    // ":preset1" URI.
    constexpr auto defaultPresetName = "Default";

    // Where the factory section of the manifest starts; everything after it is ours to rewrite.
    constexpr auto manifestSectionMarker =
        "# The factory presets, written by sombrix2-host-presets; their states are in presets.ttl.";

    // Both presets.ttl and the manifest's section start with these, because each Turtle file must
    // declare its own prefixes.
    constexpr auto turtlePrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

    // Backslashes are escaped before quotes. Otherwise the backslash added in front of each quote
    // would be doubled again: a"b must become "a\"b", not "a\\"b".
    juce::String turtleString (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    // The framework's LV2 wrapper keeps the whole state under this property of the plug-in's URI.
    juce::String stateProperty (const juce::String& pluginUri)
    {
        return pluginUri + ":StateString";
    }

    // The statement is left open with " ;" so that callers can append further predicates; each
    // caller ends it with " .".
    juce::String presetHeader (const juce::String& pluginUri, const Preset& preset)
    {
        return "<" + lv2PresetUri (pluginUri, preset.name) + ">\n" + "\ta pset:Preset ;\n" + "\tlv2:appliesTo <" +
               pluginUri + "> ;\n" + "\trdfs:label " + turtleString (preset.name) + " ;\n";
    }

    // replaceWithData replaces the whole file, so a rerun never leaves a longer old tail behind. A
    // failure is reported here, so callers only have to pass false up.
    bool writeFile (const juce::File& file, const void* data, size_t size)
    {
        if (file.replaceWithData (data, size))
            return true;
        std::cerr << "sombrix2-host-presets: cannot write " << file.getFullPathName() << std::endl;
        return false;
    }
} // namespace

// Returns an empty vector as soon as any expected file is missing or empty, and main treats that
// as failure. The state stored is what getStateInformation produces after the file is loaded, not
// the file's raw bytes.
std::vector<Preset> collectFactoryPresets()
{
    // A processor that finds no preset folder writes "Default" and the factory bank into a new one.
    RodarororAudioProcessor processor;
    const auto& manager = *processor.presetManager;

    // "Default" comes first, then the bank in its own order; that order carries through to
    // presets.ttl, the manifest and the VST3 files.
    juce::StringArray names (defaultPresetName);
    for (const auto& preset : factorypresets::bank())
        names.add (preset.name);

    std::vector<Preset> presets;
    for (const auto& name : names)
    {
        const auto file = manager.presetFolder.getChildFile (name + manager.presetExtension);
        juce::MemoryBlock content;
        if (!file.loadFileAsData (content) || content.isEmpty())
        {
            std::cerr << "sombrix2-host-presets: the processor wrote no preset " << file.getFullPathName() << std::endl;
            return {};
        }

        // As the preset box loads it: the file's bytes handed to the processor.
        processor.setStateInformation (content.getData(), (int) content.getSize());
        Preset preset{ name, {}, {} };
        processor.getStateInformation (preset.state);
        // Only RangedAudioParameters are listed. Each value is mapped from the normalised 0..1
        // range to the parameter's own range: a parameter spanning -12 to 12 at 0.5 gives 0.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                preset.portValues.push_back (
                    { lv2ports::symbolFor (ranged->getParameterID()), ranged->convertFrom0to1 (ranged->getValue()) });
        presets.push_back (std::move (preset));
    }
    return presets;
}

// Lower-cases the name and keeps ASCII letters and digits. Any run of other characters becomes one
// hyphen, leading hyphens are never added and a trailing one is trimmed: "  Warm -- Master! "
// gives "warm-master". A non-ASCII letter also counts as a separator, so "Café Noir" gives
// "caf-noir".
juce::String slugOf (const juce::String& presetName)
{
    juce::String slug;
    for (const auto character : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (character) && character < 128)
            slug += juce::String::charToString (character);
        else if (slug.isNotEmpty() && !slug.endsWithChar ('-'))
            slug += "-";
    }
    return slug.trimCharactersAtEnd ("-");
}

juce::String lv2PresetUri (const juce::String& pluginUri, const juce::String& presetName)
{
    if (presetName == defaultPresetName)
        return pluginUri + ":preset1";
    return pluginUri + ":preset-" + slugOf (presetName);
}

// Each preset becomes one statement: its header, its port values as a comma-separated list of
// blank nodes, then its state. A port is the first one when its address equals the start of the
// vector, and only that one opens without " , ".
juce::String lv2PresetsTurtle (const juce::String& pluginUri, const std::vector<Preset>& presets)
{
    juce::String turtle (turtlePrefixes);
    for (const auto& preset : presets)
    {
        turtle << "\n" << presetHeader (pluginUri, preset) << "\tlv2:port ";
        for (const auto& port : preset.portValues)
            turtle << (&port == preset.portValues.data() ? "[\n" : " , [\n") << "\t\tlv2:symbol "
                   << turtleString (port.symbol) << " ;\n\t\tpset:value " << lv2ports::turtleNumber (port.value)
                   << "\n\t]";
        turtle << " ;\n\tstate:state [\n"
               << "\t\t<" << stateProperty (pluginUri) << "> " << turtleString (preset.state.toBase64Encoding())
               << "\n\t] .\n";
    }
    return turtle;
}

// Cuts the input at the section marker, splits what is left into paragraphs at blank lines, and
// drops each paragraph that declares a pset:Preset. It then appends a fresh section. A second run
// cuts its own earlier section at the marker, so it gives the same output. Each kept paragraph
// ends in "\n", so joining with "\n" leaves one blank line between paragraphs.
juce::String
lv2ManifestWithPresets (const juce::String& manifest, const juce::String& pluginUri, const std::vector<Preset>& presets)
{
    // The framework writes one statement a paragraph; its program preset goes, and so does the
    // section an earlier run added.
    const auto framework = manifest.upToFirstOccurrenceOf (manifestSectionMarker, false, false);
    juce::StringArray lines, kept;
    lines.addTokens (framework.replace ("\r\n", "\n"), "\n", "");
    juce::String paragraph;
    const auto endParagraph = [&]
    {
        if (paragraph.isNotEmpty() && !paragraph.contains ("a pset:Preset"))
            kept.add (paragraph);
        paragraph.clear();
    };
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            endParagraph();
        else
            paragraph << line << "\n";
    }
    endParagraph();

    juce::String section;
    // The manifest names each preset and points at presets.ttl with rdfs:seeAlso. The port values
    // and the state live only in presets.ttl.
    section << manifestSectionMarker << "\n" << turtlePrefixes;
    for (const auto& preset : presets)
        section << "\n" << presetHeader (pluginUri, preset) << "\trdfs:seeAlso <presets.ttl> .\n";

    kept.add (section);
    return kept.joinIntoString ("\n");
}

// Each of the four words becomes 8 zero-padded upper-case hex digits, 32 characters in all, which
// is what vst3PresetFile asserts. A manufacturer code 0x41424344 contributes "41424344", and a
// plug-in code 0x1 contributes "00000001".
juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode)
{
    // The framework's VST3 wrapper builds its component's ID from these four words, each written
    // most significant byte first.
    juce::String classId;
    for (const auto word : { 0xABCDEF01u, 0x9182FAEBu, manufacturerCode, pluginCode })
        classId << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return classId;
}

// The layout is: the plug-in's blob, an 8-byte zero, the private ValueTree, that tree's byte size
// as 8 bytes, and then the identifier text with no terminator. JUCE's stream writes each 64-bit
// number little-endian.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& pluginState)
{
    constexpr auto privateDataIdentifier = "JUCEPrivateData";

    juce::MemoryOutputStream privateData;
    juce::ValueTree (privateDataIdentifier).setProperty ("Bypass", false, nullptr).writeToStream (privateData);

    juce::MemoryOutputStream state;
    state << pluginState;
    state.writeInt64 (0);
    state << privateData.getMemoryBlock();
    state.writeInt64 ((juce::int64) privateData.getDataSize());
    state << privateDataIdentifier;
    return state.getMemoryBlock();
}

// The component state follows the 48-byte header directly, and the chunk list follows the state.
// For a 1000-byte state, the header's list offset is 1048, the one "Comp" entry points at 48 with
// size 1000, and the file is 1076 bytes long.
juce::MemoryBlock vst3PresetFile (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32);
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    constexpr int formatVersion = 1;

    // Every number little-endian, as the format has it.
    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (formatVersion);
    // Exactly 32 bytes of the ID are copied, so an ID of any other length would misplace every
    // later field.
    file.write (classId.toRawUTF8(), 32);
    file.writeInt64 (headerSize + (juce::int64) componentState.getSize()); // where the chunk list starts
    file << componentState;

    file.write ("List", 4);
    file.writeInt (1);
    file.write ("Comp", 4);
    file.writeInt64 (headerSize);
    file.writeInt64 ((juce::int64) componentState.getSize());
    return file.getMemoryBlock();
}

// A bundle with no manifest.ttl is rejected before anything is written. presets.ttl is written
// first, and because of && the manifest is only rewritten once presets.ttl has been written.
bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Preset>& presets)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (!manifestFile.existsAsFile())
    {
        std::cerr << "sombrix2-host-presets: no LV2 manifest at " << manifestFile.getFullPathName() << std::endl;
        return false;
    }

    const auto presetsTurtle = lv2PresetsTurtle (pluginUri, presets);
    const auto manifest = lv2ManifestWithPresets (manifestFile.loadFileAsString(), pluginUri, presets);
    return writeFile (
               bundle.getChildFile ("presets.ttl"), presetsTurtle.toRawUTF8(), presetsTurtle.getNumBytesAsUTF8()) &&
           writeFile (manifestFile, manifest.toRawUTF8(), manifest.getNumBytesAsUTF8());
}

// JUCE's createDirectory also succeeds when the folder already exists. Each file is named after
// its preset, so a rerun overwrites the earlier files. The loop stops at the first failed write,
// and files already written stay.
bool writeVst3Presets (const juce::File& folder, const juce::String& classId, const std::vector<Preset>& presets)
{
    if (!folder.createDirectory())
    {
        std::cerr << "sombrix2-host-presets: cannot create " << folder.getFullPathName() << std::endl;
        return false;
    }

    for (const auto& preset : presets)
    {
        const auto content = vst3PresetFile (classId, vst3ComponentState (preset.state));
        if (!writeFile (folder.getChildFile (preset.name + ".vstpreset"), content.getData(), content.getSize()))
            return false;
    }
    return true;
}
} // namespace hostpresets
