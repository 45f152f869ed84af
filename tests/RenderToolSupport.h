/*
 * Gives the end-to-end tests ways to run a program or the built tool as a child process, and to
 * write and read audio in a folder of each test's own. runProgram collects the child's output and
 * exit code through JUCE's ChildProcess, and runTool puts the tool's built path in front of the
 * arguments. runToolMeasuringMemory forks and execs directly instead, so that wait4 can hand back
 * the child's resource usage, optionally under a file size limit. The RenderTool fixture creates
 * its temporary folder in SetUp and deletes it in TearDown, and file, writeAudio, open and read
 * all work inside that folder.
 */
#pragma once

// Runs the built sombrix2-render binary as a user would, in a folder of its own.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rendertool
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

inline Run runProgram (const juce::StringArray& command,
                       int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::ChildProcess process;
    // If start fails, the failure is recorded but the function goes on, and reads empty output.
    EXPECT_TRUE (process.start (command, streams));
    Run run;
    // Reading before waiting drains the pipe, so the wait cannot stall on a child blocked on a
    // full pipe.
    run.output = process.readAllProcessOutput();
    // Sixty seconds at most; past that a failure is recorded and the exit code is still read.
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    run.exitCode = (int) process.getExitCode();
    return run;
}

inline Run runTool (const juce::StringArray& arguments)
{
    // The tool's path comes from the SOMBRIX2_RENDER_PATH macro.
    juce::StringArray command{ SOMBRIX2_RENDER_PATH };
    command.addArray (arguments);
    return runProgram (command);
}

struct MeasuredRun
{
    int exitCode = -1;
    juce::String errors;
    long peakKilobytes = 0; // the child's largest resident set
};

// Runs the tool in a child of its own, so that the kernel can say how much memory it took. A
// tool still running after a minute is killed and reported as hanging. A file size limit makes
// the child's writes fail past that size, as a full disk would.
inline MeasuredRun runToolMeasuringMemory (const juce::StringArray& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    juce::StringArray command{ SOMBRIX2_RENDER_PATH };
    command.addArray (arguments);
    // argv points into words, so words must outlive execv; both are built before the fork.
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    // Standard error goes to a file rather than a pipe, so the parent need not read while it
    // polls.
    const juce::TemporaryFile errorFile;
    // Opened before the fork so that the child inherits the descriptor.
    const auto errorDescriptor = open (errorFile.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    const auto child = fork();
    if (child == 0)
    {
        dup2 (errorDescriptor, STDERR_FILENO);
        if (fileSizeLimit != RLIM_INFINITY)
        {
            // The write fails with EFBIG instead of the signal ending the process.
            signal (SIGXFSZ, SIG_IGN);
            // Sets the soft and the hard limit alike, so the child cannot raise its limit.
            const rlimit limit{ fileSizeLimit, fileSizeLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
        }
        execv (argv[0], argv.data());
        // Reached only if execv fails; _exit skips the copied parent's exit handlers.
        _exit (127);
    }
    // The parent's copy is closed; the child keeps its own.
    close (errorDescriptor);

    MeasuredRun run;
    int status = 0;
    rusage usage{};
    // Polls every 100 ms with WNOHANG, so 600 polls are about a minute. Once the child has exited,
    // wait4 fills usage with that child's figures.
    for (int waited = 0; wait4 (child, &status, WNOHANG, &usage) == 0; ++waited)
    {
        if (waited == 600)
        {
            kill (child, SIGKILL);
            // Reaps the killed child; the run comes back with exitCode -1, empty errors and a zero
            // peak.
            wait4 (child, &status, 0, &usage);
            ADD_FAILURE() << "still running after a minute: " << command.joinIntoString (" ");
            return run;
        }
        juce::Thread::sleep (100);
    }
    // A child ended by a signal reports -1.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.errors = errorFile.getFile().loadFileAsString();
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

class RenderTool : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Writes 24-bit audio: AIFF when the name ends in .aiff, WAV otherwise.
    juce::File writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto target = file (name);
        std::unique_ptr<juce::AudioFormat> format;
        if (name.endsWith (".aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
        // The writer now owns the stream and deletes it along with itself.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // The writer is destroyed on return, which finishes the file before any test reads it.
        return target;
    }

    // Opens any format registerBasicFormats covers, returning null for a file no registered format
    // reads.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
    }

    juce::AudioBuffer<float> read (const juce::File& f)
    {
        auto reader = open (f);
        // Reads the whole file from its first sample into one buffer, with one channel per file
        // channel.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::TemporaryFile temporaryFolder;
    // Initialised from temporaryFolder, which is declared first; only a unique path exists until
    // SetUp creates the directory.
    juce::File folder{ temporaryFolder.getFile() };

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // Removes everything a test wrote, outputs and leftovers alike.
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace rendertool
