// Outputs longer than a 32-bit size can say: each WAV writer's header past 4 GiB, read back by
// libsndfile and by the tool itself (sox reads no ds64 chunk: it takes an RF64 file's audio to run
// to the file's end, which a header check would not prove); AIFF, which cannot go there, refused
// up front.
#include "AudioFiles.h"
#include "RenderToolSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace rendertool;

namespace
{
// Keeps the first bytes written (the header, written again at the end) and only counts the rest:
// the header a writer leaves on a file of that size, without the gigabytes of audio.
class HeaderKeepingStream final : public juce::OutputStream
{
public:
    HeaderKeepingStream (juce::MemoryBlock& headerToFill, juce::int64& endToSet)
        : header (headerToFill)
        , end (endToSet)
    {
        header.setSize (keptBytes, true);
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (position < (juce::int64) keptBytes)
            header.copyFrom (data, (int) position, std::min (numBytes, (size_t) ((juce::int64) keptBytes - position)));
        position += (juce::int64) numBytes;
        end = std::max (end, position);
        return true;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }
    void flush() override {}

    static constexpr size_t keptBytes = 4096;

private:
    juce::MemoryBlock& header;
    juce::int64& end;
    juce::int64 position = 0;
};

class RenderLongFiles : public RenderTool
{
protected:
    // A file of `size` bytes that starts with `header` and holds zeros after it, taking no room
    // on the disk for them.
    juce::File sparseFile (const juce::String& name, const juce::MemoryBlock& header, juce::int64 size)
    {
        const auto target = file (name);
        EXPECT_TRUE (target.replaceWithData (header.getData(), std::min (header.getSize(), (size_t) size)));
        EXPECT_EQ (truncate (target.getFullPathName().toRawUTF8(), size), 0);
        return target;
    }
};

juce::String ask (const juce::StringArray& command)
{
    return runProgram (command, juce::ChildProcess::wantStdOut).output;
}
} // namespace

// Either side of the line: RIFF with its sizes right up to it, RF64 past it.
TEST_F (RenderLongFiles, WavPastFourGigabytesIsRf64AtEveryDepth)
{
    constexpr int channels = 2;
    constexpr juce::int64 fourGigabytes = juce::int64 (1) << 32;
    for (const auto& depth : render::writableDepths (render::FileFormat::wav))
    {
        const auto bytesPerFrame = channels * depth.bits / 8;
        for (const auto frames : { (fourGigabytes - (1 << 20)) / bytesPerFrame, fourGigabytes / bytesPerFrame + 1 })
        {
            const auto isPastTheLine = frames * bytesPerFrame > fourGigabytes - 1024;
            SCOPED_TRACE (render::nameOf (depth) + ", " + juce::String (frames) + " frames");

            juce::MemoryBlock header;
            juce::int64 end = 0;
            {
                auto writer = render::createWriter (std::make_unique<HeaderKeepingStream> (header, end),
                                                    render::FileFormat::wav,
                                                    depth,
                                                    48000.0,
                                                    channels);
                ASSERT_NE (writer, nullptr);
                constexpr int blockFrames = 1 << 18;
                std::vector<int> silence (blockFrames, 0);
                const int* block[] = { silence.data(), silence.data() };
                for (auto written = (juce::int64) 0; written < frames; written += blockFrames)
                    ASSERT_TRUE (writer->write (block, (int) std::min ((juce::int64) blockFrames, frames - written)));
            }
            const auto riffSize = juce::ByteOrder::littleEndianInt (static_cast<const char*> (header.getData()) + 4);
            EXPECT_EQ (juce::String (static_cast<const char*> (header.getData()), 4), isPastTheLine ? "RF64" : "RIFF");
            if (!isPastTheLine)
            {
                EXPECT_EQ ((juce::int64) riffSize, end - 8);
            }

            const auto wav = sparseFile ("long.wav", header, end);
            const auto info = ask ({ "sndfile-info", wav.getFullPathName() });
            EXPECT_EQ (info.fromFirstOccurrenceOf ("Frames      :", false, false).getLargeIntValue(), frames) << info;

            render::AudioFileReaders readers;
            const auto reader = readers.open (wav);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, frames);
            EXPECT_EQ (reader->bitsPerSample, (unsigned int) depth.bits);
            EXPECT_EQ (reader->usesFloatingPointData, depth.isFloat);
            wav.deleteFile();
        }
    }
}

TEST_F (RenderLongFiles, AiffPastItsLimitIsRefusedBeforeAnythingIsRendered)
{
    // 4.5 GiB of 16-bit stereo silence in a WAV, with its sizes in a 44-byte header.
    const auto dataBytes = (juce::int64) 9 << 29;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) 0xffffffffu); // too long for RIFF: readers go by the data chunk
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (2);
    header.writeInt (48000);
    header.writeInt (48000 * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int) 0xfffffff0u); // the largest whole frame count a 32-bit size holds
    const auto input = sparseFile ("long.wav", header.getMemoryBlock(), 44 + dataBytes);

    const auto output = file ("long.aiff");
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("AIFF holds less than 4 GiB of audio") && run.output.contains ("long.wav"))
        << run.output;
    EXPECT_FALSE (output.exists());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}
