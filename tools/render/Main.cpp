// sombrix2-render: the Sombrix2 processor over audio files, for batch work and for checking
// the sound without a host.
#include "Batch.h"
#include "Render.h"
#include "Response.h"

#include <unistd.h>

#include <iostream>

namespace
{
int failWith (const juce::String& message)
{
    std::cerr << "sombrix2-render: " << message << std::endl;
    return 1;
}

juce::String decibels (double linear)
{
    return juce::Decibels::toString ((float) juce::Decibels::gainToDecibels (linear), 1);
}

juce::String clock (double seconds)
{
    const auto whole = juce::roundToInt (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String bar (double fraction, int width)
{
    const auto filled = juce::jlimit (0, width, juce::roundToInt (fraction * width));
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", width - filled) + "]";
}

// On a terminal, a bar for every file being rendered and one for the batch, redrawn in place on
// stderr; nothing at all when stderr is not a terminal, so that logs stay clean.
class ProgressDisplay
{
public:
    explicit ProgressDisplay (const std::vector<render::Job>& jobsToShow)
        : jobs (jobsToShow)
        , visible (isatty (STDERR_FILENO) != 0)
    {
        for (const auto& job : jobs)
            totalBytes += (double) juce::jmax ((juce::int64) 1, job.inputBytes);
    }

    ~ProgressDisplay() { clear(); }

    void jobFinished (size_t job)
    {
        doneBytes += (double) juce::jmax ((juce::int64) 1, jobs[job].inputBytes);
        ++filesDone;
    }

    // Everything else printed goes between clear() and the next draw().
    void clear()
    {
        if (!visible || linesShown == 0)
            return;
        for (int line = 0; line < linesShown; ++line)
            std::cerr << "\x1b[1A\x1b[2K";
        std::cerr << "\r" << std::flush;
        linesShown = 0;
    }

    void draw (const std::vector<std::pair<size_t, double>>& running)
    {
        if (!visible)
            return;
        clear();
        auto bytes = doneBytes;
        for (const auto& [job, fraction] : running)
        {
            bytes += fraction * (double) juce::jmax ((juce::int64) 1, jobs[job].inputBytes);
            std::cerr << bar (fraction, 30) << " "
                      << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%  "
                      << jobs[job].input.getFileName() << "\n";
            ++linesShown;
        }
        if (jobs.size() > 1)
        {
            const auto fraction = bytes / totalBytes;
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            std::cerr << bar (fraction, 30) << " " << filesDone << " of " << jobs.size() << " files";
            if (fraction > 0.01 && elapsed > 1.0)
                std::cerr << ", " << clock (elapsed * (1.0 - fraction) / fraction) << " left";
            std::cerr << "\n";
            ++linesShown;
        }
        std::cerr << std::flush;
    }

private:
    const std::vector<render::Job>& jobs;
    const bool visible;
    double totalBytes = 0.0, doneBytes = 0.0;
    size_t filesDone = 0;
    int linesShown = 0;
    const double started = juce::Time::getMillisecondCounterHiRes();
};

void printReport (const render::Job& job, const render::Options& options, const render::Report& report)
{
    if (report.framesInFile < report.framesInHeader)
        std::cerr << "sombrix2-render: warning: " << job.input.getFullPathName() << " holds " << report.framesInFile
                  << " of the " << report.framesInHeader
                  << " frames its header claims; the missing frames were rendered as silence" << std::endl;
    if (report.clippedSamples > 0)
        std::cerr << "sombrix2-render: warning: " << report.clippedSamples
                  << " samples beyond full scale were clipped in " << job.output.getFullPathName() << std::endl;

    std::cout << "latency: " << report.latencySamples << " samples"
              << (options.compensateLatency ? " (compensated)" : "") << "\n"
              << "in:  peak " << decibels (report.in.peak) << ", rms " << decibels (report.in.rms()) << "\n"
              << "out: peak " << decibels (report.out.peak) << ", rms " << decibels (report.out.rms()) << "\n"
              << "wrote " << job.output.getFullPathName() << " (" << render::nameOf (job.format) << ", "
              << render::nameOf (job.depth) << ")" << std::endl;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << render::usage();
        return 0;
    }

    render::Options options;
    if (auto parsed = render::parseArguments (arguments, options); parsed.failed())
    {
        std::cerr << render::usage();
        return failWith (parsed.getErrorMessage());
    }
    if (options.showVersion)
    {
        std::cout << "sombrix2-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<RodarororAudioProcessor>();
    if (auto configured = render::configure (*processor, options); configured.failed())
        return failWith (configured.getErrorMessage());

    if (options.listParameters)
    {
        std::cout << render::describeParameters (*processor);
        return 0;
    }

    if (options.response != juce::File())
    {
        const auto points = response::measure (*processor, options.responseRate);
        const auto title =
            options.preset != juce::File() ? options.preset.getFileNameWithoutExtension() : juce::String ("Sombrix2");
        if (auto written =
                response::write (points, options.response, options.responseWidth, options.responseHeight, title);
            written.failed())
            return failWith (written.getErrorMessage());
        std::cout << "wrote " << options.response.getFullPathName() << std::endl;
        return 0;
    }

    // Every input is looked at first: one that cannot be rendered is reported and the rest go on.
    int failures = 0;
    std::vector<render::Job> jobs;
    {
        render::AudioFileReaders readers;
        std::vector<juce::File> outputs;
        for (const auto& input : options.inputs)
        {
            render::Job job;
            if (auto planned = render::planJob (input, options, readers, outputs, job); planned.failed())
            {
                failWith (planned.getErrorMessage());
                ++failures;
                continue;
            }
            outputs.push_back (job.output);
            jobs.push_back (job);
        }
    }

    if (!jobs.empty() && options.outputDir != juce::File() && !options.outputDir.createDirectory())
    {
        failWith ("cannot create the folder " + options.outputDir.getFullPathName());
        failures += (int) jobs.size();
        jobs.clear();
    }

    if (!jobs.empty())
    {
        // Processors are made here, on the message thread, as hosts make theirs. Every file starts
        // from the configured processor's parameter values, so the others need no configuring.
        const auto startValues = normalisedValues (*processor);
        const auto workers =
            juce::jmin ((int) jobs.size(), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());
        std::vector<std::unique_ptr<RodarororAudioProcessor>> processors;
        processors.push_back (std::move (processor));
        while ((int) processors.size() < workers)
            processors.push_back (std::make_unique<RodarororAudioProcessor>());

        render::Batch batch (jobs, options, std::move (processors), startValues);
        ProgressDisplay display (batch.getJobs());
        while (!batch.isDone())
        {
            const auto finished = batch.waitForFinished (200);
            display.clear();
            for (const auto& done : finished)
            {
                display.jobFinished (done.job);
                if (done.result.failed())
                {
                    failWith (done.result.getErrorMessage());
                    ++failures;
                }
                else
                {
                    printReport (batch.getJobs()[done.job], options, done.report);
                }
            }
            display.draw (batch.running());
        }
    }

    if (failures > 0 && options.inputs.size() > 1)
        std::cerr << "sombrix2-render: " << failures << " of " << options.inputs.size() << " files failed" << std::endl;
    return failures > 0 ? 1 : 0;
}
