#pragma once

// A long mixing session in one process: many instances of one VST3 or LV2 plug-in on an audio
// thread that runs like a host's audio callback, while the message thread does to them what a
// user and a host's automation do, and every block is checked as it comes out.
#include "ShareHistogram.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <map>

namespace soak
{
struct Options
{
    juce::String plugin; // a .vst3 bundle or an LV2 URI
    int instances = 32;
    double seconds = 3600.0;   // of audio
    juce::String oversampling; // "off", "2x", "4x" or "8x"; empty leaves the plug-in's own
    std::uint32_t seed = 1;
    bool fast = false;   // no waiting for the period: as fast as the machine goes
    bool series = false; // each instance takes the previous one's output, not the programme
    bool tolerateLateBlocks = false;
    bool editors = true;
    juce::File presetFolder; // .vstpreset files for a VST3; its standard folders otherwise
    juce::String lv2Path;
};

struct MemorySample
{
    double atSecond = 0.0;
    std::int64_t bytes = 0;
};

struct Results
{
    juce::String pluginName, format;
    bool realtimePriority = false;
    juce::String editorsSkippedBecause; // empty when editors were opened
    std::uint64_t xErrors = 0;          // errors the X server reported, caught and let pass

    std::uint64_t cycles = 0;
    ShareHistogram instanceBlocks, cycleBlocks;
    std::uint64_t lateCycles = 0, instanceBlocksOverShare = 0;

    std::uint64_t nonFiniteBlocks = 0, loudBlocks = 0;
    std::uint64_t nonFiniteBlocksPassedOn = 0; // non-finite input passed on within a block
    float loudestPeak = 0.0f;
    juce::String firstNonFinite, firstLoud;
    double nanBurstAtSecond = 0.0;

    std::uint64_t audioThreadAllocations = 0, audioThreadFrees = 0, audioThreadTlsSetUps = 0, audioThreadHostCalls = 0;
    bool heapHooksSeePlugin = false;

    MemorySample rssStart, rssBaseline, rssEnd;

    int roundTripsChecked = 0;
    juce::StringArray roundTripFailures;

    std::map<juce::String, std::uint64_t> actions; // what was done, by name, in the order of the names
    juce::StringArray notApplicable;               // actions the plug-in offers no way to do
    juce::StringArray errors;                      // anything else that went wrong

    std::int64_t rssGrowthBytes() const noexcept { return rssEnd.bytes - rssBaseline.bytes; }
};

// Runs the whole session; any failure to start (no such plug-in, no stereo layout) is in errors.
Results run (const Options& options);

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr float outputBound = 15.848932f; // +24 dBFS
constexpr std::int64_t allowedRssGrowth = 1024 * 1024;
// Resident memory is measured against its size this far into the session.
constexpr double memoryWarmUpSeconds = 60.0;
} // namespace soak
