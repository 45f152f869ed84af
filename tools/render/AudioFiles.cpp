/*
 * Reads and writes the renderer's audio files. AudioFileReaders::open looks at the first bytes of
 * a stream: FLAC, or an ID3 tag ahead of it, goes to FlacReader, and everything else goes to the
 * registered WAV and AIFF formats. For a streamed WAV, the length is worked out from the file's
 * size. createWriter sends 32-bit integer WAV to IntegerWavWriter and every other case to the
 * framework's writers, refusing any writer whose float or integer kind differs from the request.
 * writableDepths, checkDepth and checkLength tell callers beforehand what each format can hold.
 * Quantiser turns float samples into left-justified integer codes, with optional per-channel TPDF
 * dither and a count of clipped samples.
 */
#include "AudioFiles.h"

#include "FlacFormat.h"
#include "FlacReader.h"
#include "dsp/StereoSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render
{
namespace
{
    // The framework writes every 32-bit WAV as floating point; this writes 32-bit integers, as
    // plain PCM that sox, libsndfile and the framework's own reader all take. Its header has a
    // fixed size: a JUNK chunk holds the place of the ds64 chunk that turns the file into RF64
    // once its RIFF size no longer fits 32 bits, as the framework's WAV writer does.
    class IntegerWavWriter final : public juce::AudioFormatWriter
    {
    public:
        // The header goes at the stream's current position, not at zero. It is written once here
        // with zero sizes, so the audio starts right after a header of fixed size.
        IntegerWavWriter (juce::OutputStream* out, double rate, int channels)
            : AudioFormatWriter (out, "WAV file", rate, static_cast<unsigned int> (channels), 32)
            , headerStart (out->getPosition())
        {
            // Marks the writer as integer, so the framework's float-to-integer paths convert
            // samples before write receives them.
            usesFloatingPointData = false;
            writeHeader();
        }

        // If the stream cannot seek back, as with a pipe, the first header stays as it was, with a
        // data size of 0. startOfStreamedWavData treats that size as a placeholder when the file
        // is read.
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

        // Interleaves the per-channel arrays frame by frame into one buffer and writes it in a
        // single call. With 2 channels and 3 samples, that is 24 bytes ordered L0 R0 L1 R1 L2 R2.
        // Frames are counted only after a write succeeds.
        bool write (const int** samples, int numSamples) override
        {
            interleaved.setSize (static_cast<size_t> (numSamples) * numChannels * 4, false);
            auto* words = static_cast<uint32_t*> (interleaved.getData());
            for (int i = 0; i < numSamples; ++i)
                for (unsigned int channel = 0; channel < numChannels; ++channel)
                    *words++ = juce::ByteOrder::swapIfBigEndian (static_cast<uint32_t> (samples[channel][i]));
            if (!output->write (interleaved.getData(), interleaved.getSize()))
                return false;
            framesWritten += numSamples;
            return true;
        }

    private:
        // RIFF, the JUNK or ds64 chunk, fmt and the data chunk's own header.
        static constexpr juce::uint64 headerBytes = 12 + (8 + 28) + (8 + 16) + 8;

        // Worked example for stereo at 48000 Hz after 48000 frames: blockAlign is 8 and dataBytes
        // is 384000. riffBytes is 80 - 8 + 384000 = 384072, and the byte rate is 384000.
        void writeHeader()
        {
            const auto blockAlign = static_cast<int> (numChannels) * 4;
            const auto dataBytes = static_cast<juce::uint64> (framesWritten) * static_cast<juce::uint64> (blockAlign);
            const auto riffBytes = headerBytes - 8 + dataBytes; // all that follows the RIFF chunk's header
            // The ds64 chunk takes exactly the 36 bytes the JUNK chunk held, so switching to RF64
            // in the destructor's rewrite never moves the audio.
            const auto isRF64 = riffBytes > 0xffffffffull;
            // In RF64 the 32-bit sizes say "see ds64".
            const auto size32 = [isRF64] (juce::uint64 size)
            { return static_cast<int> (isRF64 ? 0xffffffffu : static_cast<juce::uint32> (size)); };

            output->write (isRF64 ? "RF64" : "RIFF", 4);
            output->writeInt (size32 (riffBytes));
            output->write ("WAVE", 4);
            output->write (isRF64 ? "ds64" : "JUNK", 4);
            // The chunk body is 28 bytes: three 64-bit sizes and a 32-bit count of table entries.
            output->writeInt (28);
            output->writeInt64 (isRF64 ? static_cast<juce::int64> (riffBytes) : 0);
            output->writeInt64 (isRF64 ? static_cast<juce::int64> (dataBytes) : 0);
            output->writeInt64 (isRF64 ? framesWritten : 0);
            output->writeInt (0); // no table of further chunk sizes
            output->write ("fmt ", 4);
            output->writeInt (16);
            output->writeShort (1); // PCM
            output->writeShort (static_cast<short> (numChannels));
            // The sample rate is truncated to an integer here, so a rate of 44100.5 is recorded as
            // 44100.
            output->writeInt (static_cast<int> (sampleRate));
            output->writeInt (static_cast<int> (sampleRate) * blockAlign);
            output->writeShort (static_cast<short> (blockAlign));
            output->writeShort (32);
            output->write ("data", 4);
            output->writeInt (size32 (dataBytes));
        }

        juce::int64 headerStart;
        juce::int64 framesWritten = 0;
        // Reused from call to call and never cleared, since every byte is overwritten before it is
        // written out.
        juce::MemoryBlock interleaved;
    };

    // WAV, and any value outside the three named cases, falls through to the framework's WAV
    // format.
    std::unique_ptr<juce::AudioFormat> frameworkFormat (FileFormat format)
    {
        switch (format)
        {
            case FileFormat::flac:
                return makeFlacFormat();
            case FileFormat::aiff:
                return std::make_unique<juce::AiffAudioFormat>();
            case FileFormat::wav:
                break;
        }
        return std::make_unique<juce::WavAudioFormat>();
    }

    // A WAV written to a pipe cannot go back to fill in its sizes, and leaves a placeholder in
    // its data chunk's (0, all ones, or sox's 0x7ffff000): its audio runs to the end of the file.
    // Where that data starts, or nothing when the file gives its size.
    std::optional<juce::int64> startOfStreamedWavData (juce::InputStream& stream)
    {
        // Walks the chunks after RIFF/WAVE, skipping each by its size plus a pad byte when the
        // size is odd. An RF64 file does not start with "RIFF", so it is never treated as
        // streamed. For the usual 44-byte header whose data size is 0, this returns 44, measured
        // from where the stream started.
        const auto start = stream.getPosition();
        const auto total = stream.getTotalLength();
        char id[4];
        if (stream.read (id, 4) != 4 || std::memcmp (id, "RIFF", 4) != 0)
            return std::nullopt;
        stream.readInt();
        if (stream.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
            return std::nullopt;
        while (stream.read (id, 4) == 4)
        {
            const auto size = static_cast<juce::uint32> (stream.readInt());
            const auto dataStart = stream.getPosition();
            if (std::memcmp (id, "data", 4) == 0)
            {
                const auto placeholder = size == 0 || size == 0xffffffffu || size == 0x7ffff000u;
                return placeholder && dataStart <= total ? std::optional<juce::int64> (dataStart - start)
                                                         : std::nullopt;
            }
            // A chunk whose size points past the end makes setPosition fail, and that ends the
            // search with no result.
            if (!stream.setPosition (dataStart + size + (size & 1)))
                break;
        }
        return std::nullopt;
    }

    // The framework's AIFF writer refuses to go on past this many bytes of audio.
    constexpr juce::uint64 aiffDataLimit = 0xfff00000ull;
} // namespace

// Matching ignores case, and "aif" is also taken as AIFF.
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

// The extension's dot is stripped before matching, and a file with no extension gives no format.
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

// Unlike formatNamed, this matches case exactly: "float" means 32-bit float, and only "16", "24"
// and "32" name integer depths.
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

// Each candidate writer is made for stereo at 48000 Hz into a throwaway memory stream and
// destroyed at once. The result keeps the order 16, 24, 32, float.
std::vector<SampleDepth> writableDepths (FileFormat format)
{
    // Asked of the writers themselves, so that what is offered is what is written.
    std::vector<SampleDepth> depths;
    for (const auto depth :
         { SampleDepth{ 16, false }, SampleDepth{ 24, false }, SampleDepth{ 32, false }, SampleDepth{ 32, true } })
        if (createWriter (std::make_unique<juce::MemoryOutputStream>(), format, depth, 48000.0, 2) != nullptr)
            depths.push_back (depth);
    return depths;
}

// The message lists the writable depths with "or" before the last. If they were 16-bit and 24-bit,
// it would end "holds 16-bit or 24-bit)".
juce::Result checkDepth (FileFormat format, SampleDepth depth)
{
    const auto depths = writableDepths (format);
    if (std::find (depths.begin(), depths.end(), depth) != depths.end())
        return juce::Result::ok();

    juce::StringArray names;
    for (const auto& writable : depths)
        names.add (nameOf (writable));
    const auto last = names[names.size() - 1];
    names.remove (names.size() - 1);
    const auto held = names.isEmpty() ? last : names.joinIntoString (", ") + " or " + last;
    return juce::Result::fail (nameOf (format) + " cannot hold " + nameOf (depth) + " samples (" + nameOf (format) +
                               " holds " + held + ")");
}

// The byte count is frames × channels × bytes per sample, with negative frame counts taken as 0.
// For AIFF, 716,000,000 stereo 24-bit frames come to 4,296,000,000 bytes, which is at least
// 0xfff00000 (4,293,918,720), so the check fails. FLAC is limited by frames alone, whatever the
// depth, and WAV is never refused.
juce::Result checkLength (FileFormat format, SampleDepth depth, int numChannels, juce::int64 numFrames)
{
    const auto bytes = static_cast<juce::uint64> (juce::jmax ((juce::int64) 0, numFrames)) *
                       static_cast<juce::uint64> (numChannels) * static_cast<juce::uint64> (depth.bits / 8);
    if (format == FileFormat::aiff && bytes >= aiffDataLimit)
        return juce::Result::fail ("AIFF holds less than 4 GiB of audio, and this is " +
                                   juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (bytes)) +
                                   " (WAV and FLAC hold more)");
    if (format == FileFormat::flac && numFrames >= (juce::int64 (1) << 36))
        return juce::Result::fail ("FLAC holds at most 2^36 frames");
    return juce::Result::ok();
}

// WAV is registered as the default format. FLAC is not registered, because open sends it to
// FlacReader directly.
AudioFileReaders::AudioFileReaders()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileReaders::open (const juce::File& file)
{
    return open (file.createInputStream());
}

// The first 4 bytes are read, then the stream is put back at its start. A stream that cannot seek
// back gives no reader. For a streamed WAV, the placeholder length is replaced by the bytes after
// the data start divided by the frame size. A 44-byte header followed by 19200 bytes of stereo
// 16-bit audio gives 4800 frames. The file length is measured before the reader takes ownership of
// the stream.
std::unique_ptr<juce::AudioFormatReader> AudioFileReaders::open (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return nullptr;
    const auto start = stream->getPosition();
    // FLAC, or an ID3 tag that libFLAC skips on its way to FLAC.
    char magic[4] = {};
    const auto isFlac =
        stream->read (magic, 4) == 4 && (std::memcmp (magic, "fLaC", 4) == 0 || std::memcmp (magic, "ID3", 3) == 0);
    if (!stream->setPosition (start))
        return nullptr;
    if (!isFlac)
    {
        const auto streamedData = startOfStreamedWavData (*stream);
        const auto length = stream->getTotalLength() - start;
        if (!stream->setPosition (start))
            return nullptr;
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
        if (reader != nullptr && streamedData.has_value() && reader->getFormatName().startsWith ("WAV"))
            if (const auto bytesPerFrame = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
                bytesPerFrame > 0)
                reader->lengthInSamples = (length - *streamedData) / bytesPerFrame;
        return reader;
    }

    auto reader = std::make_unique<FlacReader> (stream.release());
    if (!reader->isOpen())
        return nullptr;
    return reader;
}

// Any format name that starts with neither "AIFF" nor "FLAC" is reported as WAV.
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

// FLAC reports its own count of frames present and its damage. For WAV and AIFF, the file is
// memory-mapped and the smaller of the claimed length and the mapped end is taken, so a truncated
// file reports fewer frames present. A failed mapping gives 0, and a format with no mapped reader
// gives the claimed length.
AudioFileReaders::Integrity AudioFileReaders::integrityOf (const juce::AudioFormatReader& reader,
                                                           const juce::File& file)
{
    if (const auto* flac = dynamic_cast<const FlacReader*> (&reader))
        return { flac->getFramesPresent(), flac->getDamage() };

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;
        // Mapping is clipped to the file's real size.
        if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped{ format->createMemoryMappedReader (file) })
            return { mapped->mapEntireFile() ? juce::jmin (reader.lengthInSamples, mapped->getMappedSection().getEnd())
                                             : 0,
                     {} };
    }
    return { reader.lengthInSamples, {} };
}

// The stream passes to the writer only when one is made. If none is made, the unique_ptr deletes
// the stream. If the kind does not match, destroying the writer destroys the stream with it.
std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream> stream,
                                                       FileFormat format,
                                                       SampleDepth depth,
                                                       double sampleRate,
                                                       int numChannels)
{
    if (format == FileFormat::wav && depth.bits == 32 && !depth.isFloat)
        return std::make_unique<IntegerWavWriter> (stream.release(), sampleRate, numChannels);

    std::unique_ptr<juce::AudioFormatWriter> writer (frameworkFormat (format)->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (numChannels), depth.bits, {}, 0));
    if (writer == nullptr)
        return nullptr;
    stream.release(); // the writer owns it now
    // The framework's writers take a bit count alone: 32 is float in its WAV, refused elsewhere.
    if (writer->isFloatingPoint() != depth.isFloat)
        return nullptr;
    return writer;
}

// shift left-justifies each code in 32 bits: 24-bit codes move up by 8, and 16-bit codes by 16.
// For 16 bits, fullScale is 32768, largest is 32767 and smallest is -32768. Each lane's seed is
// the odd constant times a distinct positive number below 2^32, so no lane of xorshift starts at
// zero, and no two channels share a sequence.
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

// Each lane runs a 32-bit xorshift with shifts 13, 17 and 5. Its high 16 bits minus its low 16
// bits is the difference of two uniform values from 0 to 65535, which gives a triangular spread
// just inside ±1 step. A tail shorter than the lane count still advances every lane and copies
// only the values needed.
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

// With dither, the buffer grows as needed and is refilled on each call from this channel's own
// generator. Without dither, it is zeroed once when it grows and never written again, so the same
// path adds nothing.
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
        // NaN is the only value that differs from itself, so only NaN becomes silence, without
        // noise. Noise is added before the clamps, so the clamped result is always a legal code.
        scaled = dsp::select ((PairMask) (scaled == scaled), scaled + noiseToAdd, Pair{}); // NaN as silence
        scaled = dsp::select ((PairMask) (scaled > top), top, scaled);
        scaled = dsp::select ((PairMask) (scaled < bottom), bottom, scaled);
        // The low halves of the two 64-bit lanes, left-justified.
        const auto halves = (CodeQuad) (scaled + roundingOffset);
        // Elements 0 and 2 are the low words of the two doubles on a little-endian machine. A
        // 24-bit code of 5 comes out as 5 << 8 = 1280.
        return CodePair (__builtin_shufflevector (halves, halves, 0, 2) << static_cast<uint32_t> (shift));
    };

    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        FloatPair samples;
        // memcpy loads and stores pairs without assuming any alignment of the callers' buffers.
        std::memcpy (&samples, input + i, sizeof (samples));
        Pair noiseToAdd;
        std::memcpy (&noiseToAdd, tpdf.data() + i, sizeof (noiseToAdd));
        const auto codes = quantise (samples, noiseToAdd);
        std::memcpy (output + i, &codes, sizeof (codes));
    }
    // For an odd count, the last sample goes through the pair path with a zero partner, and only
    // lane 0 is kept.
    if (i < numSamples)
        output[i] =
            static_cast<int> (quantise (FloatPair{ input[i], 0.0f }, Pair{ tpdf[static_cast<size_t> (i)], 0.0 })[0]);
}

} // namespace render
