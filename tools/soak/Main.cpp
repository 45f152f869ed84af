// sombrix2-soak: a long session of many instances of one VST3 or LV2 plug-in, with everything a
// mixing session does to them, checked block by block; the report ends with one summary line.
//
//   sombrix2-soak PLUGIN [--instances N] [--seconds S] [--oversampling off|2x|4x|8x] [--seed N]
//                 [--fast] [--series] [--presets DIR] [--lv2-path DIR[:DIR]] [--no-editors]
//                 [--tolerate-late-blocks]
//
// Exits 0 only when every check held.
#include "Soak.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// Printed after every complaint from fail, so a mistyped command line always shows the accepted
// options along with the reason it was rejected.
constexpr auto usage = "usage: sombrix2-soak PLUGIN [--instances N] [--seconds S] [--oversampling off|2x|4x|8x] "
                       "[--seed N] [--fast] [--series] [--presets DIR] [--lv2-path DIR[:DIR]] [--no-editors] "
                       "[--tolerate-late-blocks]";

// Ends the process at once with status 2, which keeps a bad command line apart from a finished
// soak: main returns 0 when every check held and 1 when any failed.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "sombrix2-soak: " << message << std::endl << usage << std::endl;
    std::exit (2);
}

// Walks the arguments once, left to right. An option that takes a value consumes the next argument
// by advancing i inside the value lambda, so the loop resumes after that value. The single
// argument that is neither an option nor an option's value is the plug-in; a second one fails as
// unexpected.
soak::Options parse (int argc, char* argv[])
{
    soak::Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        // Fails when the option comes last, such as a bare trailing --seed, rather than reading
        // past the end of argv.
        const auto value = [&]
        {
            if (i + 1 >= argc)
                fail (argument + " takes a value");
            return juce::String (argv[++i]);
        };
        // Accepts only digits and dots, so a sign or an exponent fails; "2.5" gives 2.5 and "0"
        // fails as not positive.
        const auto positiveNumber = [&]
        {
            const auto text = value();
            if (!text.containsOnly ("0123456789.") || text.getDoubleValue() <= 0.0)
                fail (argument + " takes a positive number, not '" + text + "'");
            return text.getDoubleValue();
        };
        if (argument == "--instances")
            options.instances = (int) positiveNumber();
        else if (argument == "--seconds")
            options.seconds = positiveNumber();
        else if (argument == "--oversampling")
        {
            // Kept as the text given so the report can print it back; the report reads an empty
            // value as the plug-in's own starting setting.
            options.oversampling = value();
            if (!juce::StringArray{ "off", "2x", "4x", "8x" }.contains (options.oversampling))
                fail ("--oversampling takes off, 2x, 4x or 8x");
        }
        else if (argument == "--seed")
            options.seed = (std::uint32_t) value().getLargeIntValue();
        else if (argument == "--fast")
            options.fast = true;
        else if (argument == "--series")
            options.series = true;
        else if (argument == "--presets")
            options.presetFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (argument == "--lv2-path")
            options.lv2Path = value();
        else if (argument == "--no-editors")
            options.editors = false;
        else if (argument == "--tolerate-late-blocks")
            options.tolerateLateBlocks = true;
        else if (argument.startsWith ("--") || options.plugin.isNotEmpty())
            fail ("unexpected argument " + argument);
        else
            options.plugin = argument;
    }
    // Checked only after the loop, so options may come before or after the plug-in's path.
    if (options.plugin.isEmpty())
        fail ("which plug-in?");
    // Catches a fraction that positiveNumber accepted but the int cast truncated: "--instances
    // 0.5" passes as positive and becomes 0 here.
    if (options.instances < 1)
        fail ("--instances must be at least 1");
    return options;
}

// Shares under 10 % get three decimals so light per-instance loads stay readable: 0.0042 prints as
// "0.420 %", 0.25 as "25.0 %".
juce::String percent (double share)
{
    return juce::String (share * 100.0, share < 0.1 ? 3 : 1) + " %";
}

// Binary megabytes: 3145728 bytes prints as "3.00 MB".
juce::String megabytes (std::int64_t bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 2) + " MB";
}

// The report, and the names of the checks that failed.
juce::StringArray report (const soak::Options& options, const soak::Results& results)
{
    // Names of the checks that failed: the summary line lists them and main exits 1 when there are
    // any.
    juce::StringArray failed;
    // Prints one ok or FAILED line per check and records the name of each failure; a line printed
    // without it is information only and cannot fail the run.
    const auto check = [&] (bool held, const juce::String& name, const juce::String& detail)
    {
        std::cout << "  " << (held ? "ok    " : "FAILED") << " " << name << ": " << detail << std::endl;
        if (!held)
            failed.add (name);
    };

    // Echoes the settings the run used, so a report read on its own says what was measured and
    // how.
    std::cout << "sombrix2-soak: " << results.pluginName << " (" << results.format << ", " << options.plugin << ")"
              << std::endl
              << "  " << options.instances << " instances " << (options.series ? "in series" : "in parallel") << ", "
              << soak::sampleRate << " Hz, " << soak::blockSize << "-sample blocks, "
              << (options.fast ? "as fast as possible" : "real time") << " (audio thread "
              << (results.realtimePriority ? "SCHED_FIFO" : "at normal priority") << "), oversampling "
              << (options.oversampling.isEmpty() ? juce::String ("as the plug-in starts") : options.oversampling)
              << ", seed " << (juce::int64) options.seed << ", " << options.seconds << " s of audio" << std::endl;

    // Each sample is one instance's block time as a share of the period; cycleBlocks holds the
    // whole period's time across all instances.
    const auto& blocks = results.instanceBlocks;
    std::cout << std::endl
              << "CPU per instance (block time as a share of the period): mean " << percent (blocks.mean())
              << ", 99.9th percentile " << percent (blocks.percentile (0.999)) << ", worst " << percent (blocks.worst())
              << std::endl
              << "All instances per period: mean " << percent (results.cycleBlocks.mean()) << ", 99.9th percentile "
              << percent (results.cycleBlocks.percentile (0.999)) << ", worst block "
              << percent (results.cycleBlocks.worst()) << std::endl
              << "Periods: " << results.cycles << "; late (xruns) " << results.lateCycles
              << "; instance blocks over their share (" << percent (1.0 / options.instances) << ") "
              << results.instanceBlocksOverShare << " of " << blocks.count() << std::endl
              << "RSS: start " << megabytes (results.rssStart.bytes) << ", after " << results.rssBaseline.atSecond
              << " s " << megabytes (results.rssBaseline.bytes) << ", end " << megabytes (results.rssEnd.bytes)
              << " (growth " << juce::String ((double) results.rssGrowthBytes() / 1024.0, 0) << " kB)" << std::endl
              << "NaN burst in the input at " << juce::String (results.nanBurstAtSecond, 3) << " s; loudest output "
              << juce::String (juce::Decibels::gainToDecibels (results.loudestPeak), 1) << " dBFS" << std::endl;

    std::cout << std::endl << "Actions:" << std::endl;
    // Summed from every action's count for the summary line, where only the total appears.
    juce::uint64 totalActions = 0;
    for (const auto& [name, count] : results.actions)
    {
        std::cout << "  " << name << ": " << count << std::endl;
        totalActions += count;
    }
    // Shows either why editors were skipped or, when they ran, how many X errors were caught and
    // let pass.
    if (results.editorsSkippedBecause.isNotEmpty())
        std::cout << "  editors skipped: " << results.editorsSkippedBecause << std::endl;
    else
        std::cout << "  (X errors caught and let pass: " << results.xErrors << ")" << std::endl;
    for (const auto& name : results.notApplicable)
        std::cout << "  not applicable: " << name << std::endl;

    std::cout << std::endl << "Checks:" << std::endl;
    check (results.errors.isEmpty(),
           "session ran",
           results.errors.isEmpty() ? "yes" : results.errors.joinIntoString ("; "));
    // Only nonFiniteBlocks decides this check; blocks that merely passed the input's own NaN or
    // infinity on untouched are reported beside it.
    check (results.nonFiniteBlocks == 0,
           "output finite",
           juce::String (results.nonFiniteBlocks) + " blocks with NaN or infinity" +
               (results.firstNonFinite.isEmpty() ? "" : ", the first from " + results.firstNonFinite) + "; " +
               juce::String (results.nonFiniteBlocksPassedOn) +
               " passed the input's own on within a block (untouched, as in bypass)");
    check (results.loudBlocks == 0,
           "output within +24 dBFS",
           juce::String (results.loudBlocks) + " blocks beyond it" +
               (results.firstLoud.isEmpty() ? "" : ", the first from " + results.firstLoud));
    // With --tolerate-late-blocks the late count is still printed but never reaches failed, so it
    // cannot change the exit status.
    const auto lateDetail =
        juce::String (results.lateCycles) + " of " + juce::String (results.cycles) + " periods late";
    if (options.tolerateLateBlocks)
        std::cout << "  (not checked) blocks in time: " << lateDetail << std::endl;
    else
        check (results.lateCycles == 0, "blocks in time", lateDetail);
    // Guards the next check: without it a count of zero heap calls could mean the hooks never saw
    // the plug-in at all, not that it kept off the heap.
    check (results.heapHooksSeePlugin,
           "allocation counting reaches the plug-in",
           results.heapHooksSeePlugin ? "its state save was seen allocating" : "the hooks saw none of its allocations");
    // Only the plug-in's own allocations and frees fail this; the loader's thread-local set-ups
    // and this host's own hosting calls are shown but not counted.
    check (results.audioThreadAllocations + results.audioThreadFrees == 0,
           "no heap calls on the audio thread in the plug-in",
           juce::String (results.audioThreadAllocations) + " allocations, " + juce::String (results.audioThreadFrees) +
               " frees; apart from these, " + juce::String (results.audioThreadTlsSetUps) +
               " by the loader for a module's thread-local variables and " +
               juce::String (results.audioThreadHostCalls) + " by this host's own hosting code");
    // Needs no failures and a check of every instance, so an instance that was never checked also
    // fails: with 4 instances and 3 checked, it fails and reads "3 of 4".
    check (results.roundTripFailures.isEmpty() && results.roundTripsChecked == options.instances,
           "states round-trip byte for byte",
           juce::String (results.roundTripsChecked - results.roundTripFailures.size()) + " of " +
               juce::String (options.instances) +
               (results.roundTripFailures.isEmpty() ? "" : "; " + results.roundTripFailures.joinIntoString ("; ")));
    // The first minute fills the caches the editors' pictures and fonts keep (tens of MB with
    // editors opening at every size); what grows after it is what the session leaks.
    if (options.seconds >= 2.0 * soak::memoryWarmUpSeconds)
        check (results.rssGrowthBytes() <= soak::allowedRssGrowth,
               "resident memory after the first minute grows by at most 1 MB",
               juce::String ((double) results.rssGrowthBytes() / 1024.0, 0) + " kB");
    else
        std::cout << "  (not checked) resident memory after the first minute: a run of under two minutes has "
                     "too little after it"
                  << std::endl;

    // One space-separated key=value line for scripts; spaces in the plug-in's name and in failed
    // check names become underscores so each value stays one field.
    std::cout << std::endl
              << "SUMMARY " << (failed.isEmpty() ? "PASS" : "FAIL")
              << " plugin=" << results.pluginName.replaceCharacter (' ', '_') << " format=" << results.format
              << " instances=" << options.instances
              << " oversampling=" << (options.oversampling.isEmpty() ? juce::String ("default") : options.oversampling)
              << " seconds=" << options.seconds << " mode=" << (options.fast ? "fast" : "realtime")
              << " cpu_mean_pct=" << juce::String (blocks.mean() * 100.0, 3)
              << " cpu_p999_pct=" << juce::String (blocks.percentile (0.999) * 100.0, 3)
              << " worst_block_pct=" << juce::String (results.cycleBlocks.worst() * 100.0, 1)
              << " xruns=" << results.lateCycles
              << " rss_start_mb=" << juce::String ((double) results.rssStart.bytes / 1048576.0, 1)
              << " rss_growth_kb=" << juce::String ((double) results.rssGrowthBytes() / 1024.0, 0)
              << " actions=" << totalActions << " nonfinite_blocks=" << results.nonFiniteBlocks
              << " loud_blocks=" << results.loudBlocks
              << " heap_calls=" << results.audioThreadAllocations + results.audioThreadFrees << " failed="
              << (failed.isEmpty() ? juce::String ("none") : failed.joinIntoString (",").replaceCharacter (' ', '_'))
              << std::endl;
    return failed;
}
} // namespace

// Parses before the framework starts, so a bad command line exits with 2 without initialising it;
// the framework then stays up through the run and the report.
int main (int argc, char* argv[])
{
    const auto options = parse (argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    const auto results = soak::run (options);
    // 0 when every check held, 1 when any failed; the report is printed either way.
    return report (options, results).isEmpty() ? 0 : 1;
}
