#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace render
{
// Reads a file from its start on a thread of its own, a few chunks ahead of the caller, so that
// reading and converting the samples overlaps with processing them.
class ReadAhead
{
public:
    // Reads `framesToRead` frames of `reader`, which must outlive this.
    ReadAhead (juce::AudioFormatReader& reader, int numChannels, juce::int64 framesToRead);
    ~ReadAhead();

    // The next `numFrames` frames into the start of `destination`; false once a read failed.
    bool read (juce::AudioBuffer<float>& destination, int numFrames);

private:
    struct Chunk
    {
        juce::AudioBuffer<float> samples;
        int frames = 0;
        bool ok = true;
    };

    void readChunks();

    static constexpr int chunkFrames = 1 << 16;
    juce::AudioFormatReader& reader;
    const juce::int64 framesToRead;
    std::vector<Chunk> chunks;

    std::mutex lock;
    std::condition_variable changed;
    size_t filled = 0, consumed = 0; // chunks counted since the start; the ring index is modulo
    bool stopping = false;

    int offsetInChunk = 0;
    std::thread thread;
};
} // namespace render
