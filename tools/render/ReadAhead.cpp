/*
 * Keeps a file's samples ready ahead of the caller. A thread of its own fills a ring of three
 * chunks of 65536 frames in file order, and read() drains them in the same order. Two running
 * counts, `filled` and `consumed`, guarded by one mutex and condition variable, pass each chunk
 * between the two threads: the reader thread waits while all three are full, and the caller waits
 * while none is. A failed read is handed on as a chunk marked not ok, after which the reader
 * thread stops. The destructor stops the thread and joins it.
 */
#include "ReadAhead.h"

namespace render
{
ReadAhead::ReadAhead (juce::AudioFormatReader& readerToUse, int numChannels, juce::int64 frames)
    : reader (readerToUse)
    , framesToRead (frames)
    , chunks (3)
{
    // The buffers are sized up front, so the reader thread never resizes them.
    for (auto& chunk : chunks)
        chunk.samples.setSize (numChannels, chunkFrames);
    // Started last: the thread uses `chunks` at once, so they must already be sized.
    thread = std::thread ([this] { readChunks(); });
}

ReadAhead::~ReadAhead()
{
    {
        // `stopping` is set under the lock so that the reader thread cannot miss the wake-up
        // between checking its condition and going to sleep.
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void ReadAhead::readChunks()
{
    for (juce::int64 position = 0; position < framesToRead; position += chunkFrames)
    {
        size_t index = 0;
        {
            std::unique_lock<std::mutex> guard (lock);
            // A chunk is free while fewer than three are filled but not yet consumed; for example
            // filled 5 and consumed 2 means every slot is taken.
            changed.wait (guard, [this] { return stopping || filled - consumed < chunks.size(); });
            if (stopping)
                return;
            index = filled % chunks.size();
        }
        // The chunk is the reader thread's alone until it is counted as filled.
        auto& chunk = chunks[index];
        // The last chunk may be short: 100000 frames read as 65536 and then 34464.
        chunk.frames = (int) juce::jmin ((juce::int64) chunkFrames, framesToRead - position);
        // The reader's right channel is asked for only when the buffer has two channels; a mono
        // buffer takes the left one alone.
        chunk.ok = reader.read (&chunk.samples, 0, chunk.frames, position, true, chunk.samples.getNumChannels() > 1);
        {
            const std::lock_guard<std::mutex> guard (lock);
            // A failed chunk is counted as filled too, so that read() reaches it and returns false
            // instead of waiting.
            ++filled;
        }
        changed.notify_all();
        if (!chunk.ok)
            return;
    }
}

bool ReadAhead::read (juce::AudioBuffer<float>& destination, int numFrames)
{
    for (int done = 0; done < numFrames;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            // Only the wait needs the lock. The chunk at `consumed` is left alone by the reader
            // thread until `consumed` moves past it.
            changed.wait (guard, [this] { return filled > consumed; });
        }
        auto& chunk = chunks[consumed % chunks.size()];
        if (!chunk.ok)
            return false;
        // Takes what this chunk still holds, up to what is wanted. For example 512 frames wanted
        // with 300 left in the chunk copies 300 and goes on to the next chunk.
        const auto count = juce::jmin (numFrames - done, chunk.frames - offsetInChunk);
        for (int channel = 0; channel < destination.getNumChannels(); ++channel)
            destination.copyFrom (channel, done, chunk.samples, channel, offsetInChunk, count);
        done += count;
        offsetInChunk += count;
        // A chunk that is used up is handed back to the reader thread, which may be waiting for a
        // free slot.
        if (offsetInChunk == chunk.frames)
        {
            offsetInChunk = 0;
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++consumed;
            }
            changed.notify_all();
        }
    }
    return true;
}
} // namespace render
