// sombrix2-render: the Sombrix2 processor over audio files, for batch work and for checking
// the sound without a host.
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

// A bar on stderr, only for people watching a terminal and only for files that take a while.
class ProgressBar
{
public:
    explicit ProgressBar (bool show)
        : visible (show && isatty (STDERR_FILENO) != 0)
    {
    }
    ~ProgressBar()
    {
        if (visible && shown >= 0)
            std::cerr << std::endl;
    }

    void update (double fraction)
    {
        const auto percent = juce::roundToInt (fraction * 100.0);
        if (!visible || percent == shown)
            return;
        shown = percent;
        const auto filled = percent * 40 / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

private:
    bool visible;
    int shown = -1;
};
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

    juce::ScopedJuceInitialiser_GUI juce;
    RodarororAudioProcessor processor;
    if (auto configured = render::configure (processor, options); configured.failed())
        return failWith (configured.getErrorMessage());

    if (options.listParameters)
    {
        std::cout << render::describeParameters (processor);
        return 0;
    }

    if (options.response != juce::File())
    {
        const auto points = response::measure (processor, options.responseRate);
        const auto title =
            options.preset != juce::File() ? options.preset.getFileNameWithoutExtension() : juce::String ("Sombrix2");
        if (auto written =
                response::write (points, options.response, options.responseWidth, options.responseHeight, title);
            written.failed())
            return failWith (written.getErrorMessage());
        std::cout << "wrote " << options.response.getFullPathName() << std::endl;
        return 0;
    }

    render::Report report;
    juce::Result result = juce::Result::ok();
    {
        ProgressBar bar (options.input.getSize() > 4 * 1024 * 1024);
        result = render::renderFile (processor, options, report, [&bar] (double fraction) { bar.update (fraction); });
    }
    if (result.failed())
        return failWith (result.getErrorMessage());

    if (report.framesInFile < report.framesInHeader)
        std::cerr << "sombrix2-render: warning: " << options.input.getFullPathName() << " holds " << report.framesInFile
                  << " of the " << report.framesInHeader
                  << " frames its header claims; the missing frames were rendered as silence" << std::endl;

    std::cout << "latency: " << report.latencySamples << " samples"
              << (options.compensateLatency ? " (compensated)" : "") << "\n"
              << "in:  peak " << decibels (report.in.peak) << ", rms " << decibels (report.in.rms()) << "\n"
              << "out: peak " << decibels (report.out.peak) << ", rms " << decibels (report.out.rms()) << "\n"
              << "wrote " << options.output.getFullPathName() << std::endl;
    return 0;
}
