#include "AudioFiles.h"

#include "FlacFormat.h"
#include "dsp/StereoSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render
{
namespace
{
    // The framework writes every 32-bit WAV as floating point; this writes 32-bit integers, as
    // plain PCM that sox, libsndfile and the framework's own reader all take.
    class IntegerWavWriter final : public juce::AudioFormatWriter
    {
    public:
        IntegerWavWriter (juce::OutputStream* out, double rate, int channels)
            : AudioFormatWriter (out, "WAV file", rate, static_cast<unsigned int> (channels), 32)
            , headerStart (out->getPosition())
        {
            usesFloatingPointData = false;
            writeHeader();
        }

        ~IntegerWavWriter() override
        {
            // The sizes are known only now.
            const auto end = output->getPosition();
            if (output->setPosition (headerStart))
            {
                writeHeader();
                output->setPosition (end);
            }
            output->flush();
        }

        bool write (const int** samples, int numSamples) override
        {
            interleaved.setSize (static_cast<size_t> (numSamples) * numChannels * 4, false);
            auto* bytes = static_cast<char*> (interleaved.getData());
            for (int i = 0; i < numSamples; ++i)
                for (unsigned int channel = 0; channel < numChannels; ++channel, bytes += 4)
                    writeLittleEndian (bytes, static_cast<uint32_t> (samples[channel][i]));
            if (!output->write (interleaved.getData(), interleaved.getSize()))
                return false;
            framesWritten += numSamples;
            return true;
        }

    private:
        static void writeLittleEndian (char* at, uint32_t value) noexcept
        {
            for (int byte = 0; byte < 4; ++byte)
                at[byte] = static_cast<char> ((value >> (8 * byte)) & 0xff);
        }

        void writeHeader()
        {
            const auto blockAlign = static_cast<int> (numChannels) * 4;
            const auto dataBytes = static_cast<juce::uint32> (framesWritten * blockAlign);
            output->write ("RIFF", 4);
            output->writeInt (static_cast<int> (36 + dataBytes));
            output->write ("WAVEfmt ", 8);
            output->writeInt (16);
            output->writeShort (1); // PCM
            output->writeShort (static_cast<short> (numChannels));
            output->writeInt (static_cast<int> (sampleRate));
            output->writeInt (static_cast<int> (sampleRate) * blockAlign);
            output->writeShort (static_cast<short> (blockAlign));
            output->writeShort (32);
            output->write ("data", 4);
            output->writeInt (static_cast<int> (dataBytes));
        }

        juce::int64 headerStart;
        juce::int64 framesWritten = 0;
        juce::MemoryBlock interleaved;
    };
} // namespace

std::optional<FileFormat> formatNamed (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (lower == "wav")
        return FileFormat::wav;
    if (lower == "aiff" || lower == "aif")
        return FileFormat::aiff;
    if (lower == "flac")
        return FileFormat::flac;
    return std::nullopt;
}

std::optional<FileFormat> formatOfFile (const juce::File& file)
{
    return formatNamed (file.getFileExtension().trimCharactersAtStart ("."));
}

juce::String nameOf (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav:
            return "WAV";
        case FileFormat::aiff:
            return "AIFF";
        case FileFormat::flac:
            return "FLAC";
    }
    return {};
}

juce::String extensionOf (FileFormat format)
{
    return "." + nameOf (format).toLowerCase();
}

std::optional<SampleDepth> depthNamed (const juce::String& name)
{
    if (name == "float")
        return SampleDepth{ 32, true };
    if (name == "16" || name == "24" || name == "32")
        return SampleDepth{ name.getIntValue(), false };
    return std::nullopt;
}

juce::String nameOf (SampleDepth depth)
{
    return depth.isFloat ? juce::String ("32-bit float") : juce::String (depth.bits) + "-bit";
}

juce::Result checkDepth (FileFormat format, SampleDepth depth)
{
    const auto fits = [&]
    {
        switch (format)
        {
            case FileFormat::wav:
                return true;
            case FileFormat::aiff:
                return !depth.isFloat;
            case FileFormat::flac:
                return !depth.isFloat && depth.bits <= 24;
        }
        return false;
    }();
    if (fits)
        return juce::Result::ok();
    return juce::Result::fail (
        nameOf (format) + " cannot hold " + nameOf (depth) + " samples (" +
        (format == FileFormat::flac ? "FLAC holds 16 or 24 bits" : "AIFF holds 16, 24 or 32 bits") + ")");
}

AudioFileReaders::AudioFileReaders()
{
    formats.registerBasicFormats();
    formats.registerFormat (makeFlacFormat().release(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileReaders::open (const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

InputDescription AudioFileReaders::describe (const juce::AudioFormatReader& reader)
{
    InputDescription description;
    const auto name = reader.getFormatName();
    description.format = name.startsWith ("AIFF")   ? FileFormat::aiff
                         : name.startsWith ("FLAC") ? FileFormat::flac
                                                    : FileFormat::wav;
    description.depth = { static_cast<int> (reader.bitsPerSample), reader.usesFloatingPointData };
    return description;
}

juce::int64 AudioFileReaders::framesPresent (const juce::AudioFormatReader& reader, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;
        // Mapping is clipped to the file's real size.
        if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped{ format->createMemoryMappedReader (file) })
            return mapped->mapEntireFile() ? juce::jmin (reader.lengthInSamples, mapped->getMappedSection().getEnd())
                                           : 0;
    }
    return reader.lengthInSamples;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       FileFormat format,
                                                       SampleDepth depth,
                                                       double sampleRate,
                                                       int numChannels)
{
    if (checkDepth (format, depth).failed())
        return nullptr;
    if (format == FileFormat::wav && depth.bits == 32 && !depth.isFloat)
        return std::make_unique<IntegerWavWriter> (stream.release(), sampleRate, numChannels);

    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == FileFormat::flac)
        audioFormat = makeFlacFormat();
    else if (format == FileFormat::aiff)
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (numChannels), depth.bits, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

Quantiser::Quantiser (int bitsPerSample, bool useDither, int numChannels)
    : shift (32 - bitsPerSample)
    , dither (useDither)
    , fullScale (std::ldexp (1.0, bitsPerSample - 1))
    , largest (fullScale - 1.0)
    , smallest (-fullScale)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        Noise generator;
        for (int lane = 0; lane < lanes; ++lane)
            generator.state[(size_t) lane] = 0x9e3779b9u * static_cast<uint32_t> (1 + lane + lanes * channel);
        noise.push_back (generator);
    }
}

void Quantiser::Noise::fill (double* out, int numSamples) noexcept
{
    // Each 32-bit draw gives both uniform variables of a sample, 16 bits each: steps of 2^-16
    // of a least-significant bit are far below anything the dither has to hide.
    constexpr auto unit = 1.0 / 65536.0;
    const auto step = [this] (double* values)
    {
        for (size_t lane = 0; lane < lanes; ++lane)
        {
            auto x = state[lane];
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            state[lane] = x;
            values[lane] = (static_cast<double> (static_cast<int32_t> (x >> 16)) -
                            static_cast<double> (static_cast<int32_t> (x & 0xffffu))) *
                           unit;
        }
    };
    int start = 0;
    for (; start + lanes <= numSamples; start += lanes)
        step (out + start);
    if (start < numSamples)
    {
        std::array<double, lanes> tail;
        step (tail.data());
        std::copy (tail.begin(), tail.begin() + (numSamples - start), out + start);
    }
}

void Quantiser::process (int channel, const float* input, int* output, int numSamples) noexcept
{
    if (dither)
    {
        tpdf.resize (std::max (tpdf.size(), static_cast<size_t> (numSamples)));
        noise[static_cast<size_t> (channel)].fill (tpdf.data(), numSamples);
    }
    else if (tpdf.size() < static_cast<size_t> (numSamples))
    {
        tpdf.assign (static_cast<size_t> (numSamples), 0.0); // no dither: zeros, written once
    }

    // Only a block that reaches full scale can have samples beyond it: count them there alone.
    const auto range = juce::FloatVectorOperations::findMinAndMax (input, numSamples);
    if (range.getStart() < -0.99f || range.getEnd() > 0.99f)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto scaled = static_cast<double> (input[i]) * fullScale;
            clipped += (scaled > largest || scaled < smallest) ? 1 : 0;
        }

    // Two samples at a time. Adding 1.5 * 2^52 leaves a double whose low 32 bits are the value
    // rounded to the nearest integer: rounding without a call or a branch.
    using Pair = dsp::StereoDouble;
    using PairMask = dsp::StereoDoubleMask;
    using FloatPair = float __attribute__ ((vector_size (8)));
    using CodePair = uint32_t __attribute__ ((vector_size (8)));
    using CodeQuad = uint32_t __attribute__ ((vector_size (16)));
    const auto scale = dsp::broadcast<Pair> (fullScale);
    const auto top = dsp::broadcast<Pair> (largest);
    const auto bottom = dsp::broadcast<Pair> (smallest);
    const auto roundingOffset = dsp::broadcast<Pair> (6755399441055744.0);
    const auto quantise = [&] (FloatPair samples, Pair noiseToAdd)
    {
        auto scaled = __builtin_convertvector(samples, Pair) * scale;
        scaled = dsp::select ((PairMask) (scaled == scaled), scaled + noiseToAdd, Pair{}); // NaN as silence
        scaled = dsp::select ((PairMask) (scaled > top), top, scaled);
        scaled = dsp::select ((PairMask) (scaled < bottom), bottom, scaled);
        // The low halves of the two 64-bit lanes, left-justified.
        const auto halves = (CodeQuad) (scaled + roundingOffset);
        return CodePair (__builtin_shufflevector (halves, halves, 0, 2) << static_cast<uint32_t> (shift));
    };

    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        FloatPair samples;
        std::memcpy (&samples, input + i, sizeof (samples));
        Pair noiseToAdd;
        std::memcpy (&noiseToAdd, tpdf.data() + i, sizeof (noiseToAdd));
        const auto codes = quantise (samples, noiseToAdd);
        std::memcpy (output + i, &codes, sizeof (codes));
    }
    if (i < numSamples)
        output[i] =
            static_cast<int> (quantise (FloatPair{ input[i], 0.0f }, Pair{ tpdf[static_cast<size_t> (i)], 0.0 })[0]);
}

} // namespace render
