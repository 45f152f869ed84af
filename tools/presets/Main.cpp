// sombrix2-host-presets: writes the factory bank where hosts look for presets of their own, at
// build time, from the same files the plug-in's preset manager writes.
//   --lv2 BUNDLE     presets.ttl into the LV2 bundle, listed in its manifest
//   --vst3 FOLDER    one .vstpreset file a preset into FOLDER
#include "HostPresets.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr auto usage = "usage: sombrix2-host-presets (--lv2 BUNDLE_FOLDER | --vst3 OUTPUT_FOLDER)...\n";

// The processor writes a new preset folder, and the bank into it, under the documents folder: of a
// home of the tool's own, never the builder's.
class PrivateHome
{
public:
    PrivateHome()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("sombrix2-host-presets-", "", false))
    {
        home.createDirectory();
        // JUCE looks the documents folder up in HOME's .config/user-dirs.dirs, which a new home
        // lacks: it is HOME/Documents.
        for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            setenv (variable, home.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { home.deleteRecursively(); }

private:
    juce::File home;
};
} // namespace

int main (int argc, char* argv[])
{
    juce::File lv2Bundle, vst3Folder;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if ((argument == "--lv2" || argument == "--vst3") && i + 1 < argc)
        {
            const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            (argument == "--lv2" ? lv2Bundle : vst3Folder) = folder;
            continue;
        }
        const auto askedForHelp = argument == "--help" || argument == "-h";
        (askedForHelp ? std::cout : std::cerr) << usage;
        return askedForHelp ? 0 : 1;
    }
    if (lv2Bundle == juce::File() && vst3Folder == juce::File())
    {
        std::cerr << usage;
        return 1;
    }

    const PrivateHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto presets = hostpresets::collectFactoryPresets();
    if (presets.empty())
        return 1;

    if (lv2Bundle != juce::File() && !hostpresets::writeLv2Presets (lv2Bundle, JucePlugin_LV2URI, presets))
        return 1;

    const auto classId = hostpresets::vst3ComponentClassId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
    if (vst3Folder != juce::File() && !hostpresets::writeVst3Presets (vst3Folder, classId, presets))
        return 1;

    return 0;
}
