#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace render
{
// Reads FLAC through the system's libFLAC and says what went wrong on the way, which the
// framework's reader does not: a stream that ends before the length in its header (a file cut
// short), and a frame that fails its checksum, cannot be decoded, or is missing in the middle
// (a damaged file), where libFLAC itself would hand over silence. Past the frames the file
// holds, it reads silence, as the framework's readers do; a damaged frame fails the read.
class FlacReader final : public juce::AudioFormatReader
{
public:
    // Owns `source`, as every reader does. isOpen() tells whether it is FLAC at all.
    explicit FlacReader (juce::InputStream* source);
    ~FlacReader() override;

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels,
                      int numDestChannels,
                      int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile,
                      int numSamples) override;

    // The frames the stream really holds, as far as it has been read: fewer than
    // lengthInSamples once a read has met the end of a file cut short.
    juce::int64 getFramesPresent() const noexcept { return endOfStream >= 0 ? endOfStream : lengthInSamples; }

    // What was found damaged, with where; empty while nothing was.
    const juce::String& getDamage() const noexcept { return damage; }

private:
    struct Decoder;
    friend struct Decoder;

    bool decodeNextFrame();
    bool seekTo (juce::int64 frame);
    void takeFrame (juce::int64 firstFrame,
                    int numFrames,
                    int bitsInFrame,
                    unsigned int channelsInFrame,
                    const int* const* samples);
    void noteError (const char* what);
    juce::String placeOf (juce::int64 frame) const;

    std::unique_ptr<Decoder> decoder;
    bool opened = false;

    // The last frame decoded, its samples left-justified in 32 bits.
    std::vector<std::vector<int>> frameSamples;
    juce::int64 frameStart = 0;
    int frameLength = 0;

    juce::int64 endOfStream = -1; // where the stream ended, once a read has met its end
    const char* pendingError = nullptr;
    bool seeking = false;
    juce::String damage;
};
} // namespace render
