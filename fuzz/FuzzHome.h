#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// The processor writes its default preset into the documents folder: a fuzzer keeps that out of
// the user's own by running in a fresh home folder of its own.
inline void useAFreshHomeFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sombrix2-fuzz-home-", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}
