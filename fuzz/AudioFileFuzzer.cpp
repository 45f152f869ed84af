// Arbitrary bytes as an audio file given to sombrix2-render: opened as WAV, AIFF or FLAC, its
// header and chunks parsed, read to its end as the tool reads it, and checked for frames missing
// or damage. Any crash, sanitizer report, hang or runaway allocation is a finding.
#include "AudioFiles.h"

#include <cstdint>

// libFuzzer's entry point.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Through a file, as the tool reads it: WAV and AIFF are checked for frames missing by mapping it.
    static const juce::TemporaryFile temporary;
    const auto& file = temporary.getFile();
    if (!file.replaceWithData (data, size))
        return 0;

    render::AudioFileReaders readers;
    const auto reader = readers.open (file);
    if (reader == nullptr)
        return 0;
    render::AudioFileReaders::describe (*reader);
    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2) // the tool refuses any other file before reading it
        return 0;

    // However long the header says it is, a few seconds' worth is enough to meet what is really
    // there; past that a reader only makes silence.
    const auto frames = juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 17);
    juce::AudioBuffer<float> chunk (channels, 4096);
    for (juce::int64 position = 0; position < frames; position += chunk.getNumSamples())
    {
        const auto count = (int) juce::jmin ((juce::int64) chunk.getNumSamples(), frames - position);
        if (!reader->read (&chunk, 0, count, position, true, channels > 1))
            break;
    }
    readers.integrityOf (*reader, file);
    return 0;
}
