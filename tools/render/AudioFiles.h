#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The audio files sombrix2-render reads and writes: WAV, AIFF and FLAC, in integer or float
// samples, with the word length reduced under TPDF dither.
namespace render
{
enum class FileFormat
{
    wav,
    aiff,
    flac
};

// Bits per sample; a 32-bit sample is integer or floating point.
struct SampleDepth
{
    int bits = 24;
    bool isFloat = false;

    bool operator== (const SampleDepth& other) const { return bits == other.bits && isFloat == other.isFloat; }
};

// "wav", "aiff" (or "aif") and "flac", in any case.
std::optional<FileFormat> formatNamed (const juce::String& name);
// By the file's extension.
std::optional<FileFormat> formatOfFile (const juce::File& file);
juce::String nameOf (FileFormat format);
juce::String extensionOf (FileFormat format);

// "16", "24", "32" and "float".
std::optional<SampleDepth> depthNamed (const juce::String& name);
juce::String nameOf (SampleDepth depth);

// The depths createWriter makes in this format, shortest first.
std::vector<SampleDepth> writableDepths (FileFormat format);

// Fails with a message when createWriter cannot write this depth in this format.
juce::Result checkDepth (FileFormat format, SampleDepth depth);

// Fails with a message when a file of this format cannot hold this much audio: AIFF counts its
// bytes in 32 bits. WAV turns into RF64 past 4 GiB, and FLAC counts its frames in 36 bits.
juce::Result checkLength (FileFormat format, SampleDepth depth, int numChannels, juce::int64 numFrames);

// What an input file is, as far as choosing its output goes.
struct InputDescription
{
    FileFormat format = FileFormat::wav;
    SampleDepth depth;
};

// Every format the tool reads, FLAC through a reader of ours that tells a damaged stream.
class AudioFileReaders
{
public:
    AudioFileReaders();

    // Null when the file or stream is none of the formats, or broken.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);
    std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream);

    static InputDescription describe (const juce::AudioFormatReader& reader);

    // What reading `reader` over `file` found of it: the frames really there (a file cut short
    // holds fewer than its header claims, and its reader makes up the rest as silence) and any
    // damage in its middle. WAV and AIFF are known from the file's size as soon as they are open;
    // FLAC only as far as it has been read, wholly once read to the end.
    struct Integrity
    {
        juce::int64 framesPresent = 0;
        juce::String damage;
    };
    Integrity integrityOf (const juce::AudioFormatReader& reader, const juce::File& file);

private:
    juce::AudioFormatManager formats;
};

// A writer of the given format and depth onto `stream`, which it then owns; null (and the stream
// deleted) when the format cannot take the rate, channels or depth.
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       FileFormat format,
                                                       SampleDepth depth,
                                                       double sampleRate,
                                                       int numChannels);

// Rounds float samples to integers of a smaller word length, with TPDF dither of one
// least-significant bit either side (the sum of two uniform variables), and counts the samples
// that lay beyond full scale and were clipped. The integers come out left-justified in 32 bits,
// as juce::AudioFormatWriter::write takes them. Each channel has its own dither from a fixed
// seed, so a file's output depends on nothing but its input, settings and block length.
class Quantiser
{
public:
    Quantiser (int bits, bool dither, int numChannels);

    void process (int channel, const float* input, int* output, int numSamples) noexcept;
    juce::int64 getClippedSamples() const noexcept { return clipped; }

private:
    // Eight 32-bit xorshift generators side by side: exactly reproducible, and the compiler runs
    // them as vectors where one generator alone would be a chain of dependent steps.
    static constexpr int lanes = 8;
    struct Noise
    {
        std::array<uint32_t, lanes> state;
        void fill (double* tpdf, int numSamples) noexcept;
    };

    int shift;
    bool dither;
    double fullScale, largest, smallest;
    std::vector<Noise> noise;
    std::vector<double> tpdf;
    juce::int64 clipped = 0;
};
} // namespace render
