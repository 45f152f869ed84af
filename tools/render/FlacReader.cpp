/*
 * Reads a FLAC stream for the framework by driving libFLAC's stream decoder one frame at a time,
 * and records where the stream is damaged or ends early. The Decoder's callbacks pull bytes from
 * the reader's input stream, fill the header fields from STREAMINFO, and hand each decoded frame
 * to takeFrame. takeFrame keeps that single frame, left-justified in 32 bits per channel.
 * readSamples serves requests from the held frame, decoding on when reading continues where it
 * stopped and seeking otherwise. Decoder errors wait as pending and become a damage message only
 * when a later frame arrives.
 */
#include "FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace render
{
// libFLAC's decoder with its callbacks, which read from the reader's stream.
struct FlacReader::Decoder
{
    explicit Decoder (FlacReader& ownerToUse)
        : owner (ownerToUse)
        , handle (FLAC__stream_decoder_new())
    {
    }

    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }

    // Opening needs a STREAMINFO block, since only that sets the rate and channel count the reader
    // reports.
    bool start()
    {
        return handle != nullptr &&
               FLAC__stream_decoder_init_stream (
                   handle, read, seek, tell, length, isAtEnd, write, metadata, error, this) ==
                   FLAC__STREAM_DECODER_INIT_STATUS_OK &&
               FLAC__stream_decoder_process_until_end_of_metadata (handle) && seenStreamInfo;
    }

    static FLAC__StreamDecoderReadStatus
    read (const FLAC__StreamDecoder*, FLAC__byte* buffer, size_t* bytes, void* self)
    {
        auto& input = *static_cast<Decoder*> (self)->owner.input;
        // A request for zero bytes is treated as a failure, aborting the decode.
        if (*bytes == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        const auto got = input.read (buffer, static_cast<size_t> (*bytes));
        *bytes = static_cast<size_t> (juce::jmax (0, static_cast<int> (got)));
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        auto& input = *static_cast<Decoder*> (self)->owner.input;
        return input.setPosition (static_cast<juce::int64> (offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                     : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        *offset = static_cast<FLAC__uint64> (static_cast<Decoder*> (self)->owner.input->getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* self)
    {
        const auto total = static_cast<Decoder*> (self)->owner.input->getTotalLength();
        // A stream of unknown length reports the length as unsupported rather than passing on a
        // negative number.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *bytes = static_cast<FLAC__uint64> (total);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<Decoder*> (self)->owner.input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus
    write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self)
    {
        auto& decoder = *static_cast<Decoder*> (self);
        const auto& header = frame->header;
        // libFLAC numbers every frame it hands over by its first sample.
        decoder.owner.takeFrame (static_cast<juce::int64> (header.number.sample_number),
                                 static_cast<int> (header.blocksize),
                                 static_cast<int> (header.bits_per_sample),
                                 header.channels,
                                 reinterpret_cast<const int* const*> (buffer));
        decoder.frameTaken = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& decoder = *static_cast<Decoder*> (self);
        const auto& info = block->data.stream_info;
        auto& owner = decoder.owner;
        owner.sampleRate = info.sample_rate;
        owner.numChannels = info.channels;
        owner.bitsPerSample = info.bits_per_sample;
        owner.lengthInSamples = static_cast<juce::int64> (info.total_samples);
        // FLAC holds integer samples only; readSamples hands them out as left-justified 32-bit
        // integers.
        owner.usesFloatingPointData = false;
        decoder.seenStreamInfo = true;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
    {
        // The checksum, header and sync errors get their own wording; any other status falls
        // through to the general message.
        const auto* what = [status]
        {
            switch (status)
            {
                case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
                    return "fails its checksum";
                case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
                    return "has a broken header";
                case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
                    return "is broken (the decoder lost its place)";
                case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
                case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
                    break;
            }
            return "cannot be decoded";
        }();
        // Only noted here: takeFrame turns it into damage when audio follows, and decodeNextFrame
        // treats it as the file's end when none does.
        static_cast<Decoder*> (self)->owner.noteError (what);
    }

    FlacReader& owner;
    FLAC__StreamDecoder* handle;
    bool seenStreamInfo = false;
    bool frameTaken = false;
};

FlacReader::FlacReader (juce::InputStream* source)
    : AudioFormatReader (source, "FLAC file")
    , decoder (std::make_unique<Decoder> (*this))
{
    // Both values come from STREAMINFO through the metadata callback, so a zero in either refuses
    // the stream.
    opened = decoder->start() && numChannels > 0 && sampleRate > 0.0;
    if (!opened)
        return;
    // One buffer per stream channel, resized to each frame's length in takeFrame.
    frameSamples.assign (numChannels, {});

    // A stream written where the encoder could not go back to its header (a pipe) has no length
    // there: the frames are counted once, and the stream read again from the start.
    if (lengthInSamples == 0 && decodeNextFrame() && frameLength > 0)
    {
        while (decodeNextFrame())
        {
        }
        // The last frame decoded ends the stream; for example, a last frame starting at 88064 and
        // 4096 long gives 92160 frames.
        lengthInSamples = frameStart + frameLength;
        // The counting loop ended by reaching the end, which set endOfStream; it is cleared so the
        // whole counted length stays readable.
        endOfStream = -1;
        // The counting pass stops at the first damage, so a damaged stream of unknown length is
        // refused.
        opened = damage.isEmpty() && seekTo (0);
    }
}

FlacReader::~FlacReader() = default;

void FlacReader::noteError (const char* what)
{
    // A seek lands in the middle of frames on its way, and says so; only reading counts.
    if (!seeking)
        pendingError = what;
}

juce::String FlacReader::placeOf (juce::int64 frame) const
{
    // At 44100 Hz, frame 44100 gives "at 1.000 s (frame 44100)".
    const auto seconds = static_cast<double> (frame) / sampleRate;
    return "at " + juce::String (seconds, 3) + " s (frame " + juce::String (frame) + ")";
}

void FlacReader::takeFrame (
    juce::int64 firstFrame, int numFrames, int bitsInFrame, unsigned int channelsInFrame, const int* const* samples)
{
    // Where the next frame should begin if nothing was skipped since the held frame.
    const auto expected = frameStart + frameLength;
    // Only the first damage found is kept, and once set, later frames are not checked.
    if (damage.isEmpty())
    {
        // libFLAC hands over silence for a frame that failed its check, and simply skips what it
        // could not parse: either is damage once audio follows it.
        if (pendingError != nullptr)
            damage = "the FLAC frame " + placeOf (expected) + " " + pendingError;
        else if (channelsInFrame != numChannels || bitsInFrame < 4 || bitsInFrame > 32)
            damage = "the FLAC frame " + placeOf (firstFrame) + " does not match the stream's header";
        else if (firstFrame != expected && frameLength > 0)
            damage = "FLAC frames are missing " + placeOf (expected);
    }
    pendingError = nullptr;

    frameStart = firstFrame;
    frameLength = juce::jmax (0, numFrames);
    // Left-justifies each sample: a 16-bit frame shifts by 16, so -1 becomes 0xFFFF0000. The clamp
    // keeps the shift between 0 and 28 even for a frame that failed the header check.
    const auto shift = static_cast<unsigned int> (32 - juce::jlimit (4, 32, bitsInFrame));
    for (unsigned int channel = 0; channel < numChannels; ++channel)
    {
        auto& destination = frameSamples[channel];
        destination.resize (static_cast<size_t> (frameLength));
        // A frame with fewer channels than the stream repeats its last channel into the rest.
        const auto* source = samples[juce::jmin (channel, channelsInFrame - 1)];
        for (int i = 0; i < frameLength; ++i)
            destination[static_cast<size_t> (i)] = static_cast<int> (static_cast<uint32_t> (source[i]) << shift);
    }
}

bool FlacReader::decodeNextFrame()
{
    decoder->frameTaken = false;
    // Taken before decoding, since takeFrame moves frameStart and frameLength.
    const auto before = frameStart + frameLength;
    if (!FLAC__stream_decoder_process_single (decoder->handle))
        return false;
    // A frame decoded while damage is recorded still counts as a failure, so readers stop at the
    // first damage.
    if (decoder->frameTaken && damage.isEmpty())
        return true;
    if (!decoder->frameTaken && FLAC__stream_decoder_get_state (decoder->handle) == FLAC__STREAM_DECODER_END_OF_STREAM)
        endOfStream = before; // an error with no audio after it is where a cut file ends
    return false;
}

bool FlacReader::seekTo (juce::int64 frame)
{
    pendingError = nullptr;
    frameLength = 0;
    // With no held length, the gap check in takeFrame is skipped for the next frame, and
    // readSamples sees the sought position as sequential unless the seek has already delivered a
    // frame.
    frameStart = frame;
    endOfStream = -1;
    seeking = true;
    const auto sought = FLAC__stream_decoder_seek_absolute (decoder->handle, static_cast<FLAC__uint64> (frame));
    seeking = false;
    if (sought)
        return true;
    // A failed seek leaves the decoder needing a flush before it reads again.
    FLAC__stream_decoder_flush (decoder->handle);
    return false;
}

bool FlacReader::readSamples (int* const* destChannels,
                              int numDestChannels,
                              int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile,
                              int numSamples)
{
    const auto fill = [&] (int at, const std::vector<int>* from, juce::int64 fromIndex, int count)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            auto* destination = destChannels[channel];
            if (destination == nullptr)
                continue;
            destination += startOffsetInDestBuffer + at;
            if (from == nullptr || channel >= static_cast<int> (numChannels))
                std::fill (destination, destination + count, 0);
            else
                std::memcpy (destination, from[channel].data() + fromIndex, sizeof (int) * static_cast<size_t> (count));
        }
    };

    int done = 0;
    while (done < numSamples)
    {
        const auto position = startSampleInFile + done;
        const auto remaining = numSamples - done;
        // Positions before the start, past the length, or past where a cut file ended are filled
        // with silence. For example, position -3 with 10 samples remaining gives 3 silent samples
        // before reading from frame 0.
        if (position < 0 || position >= lengthInSamples || (endOfStream >= 0 && position >= endOfStream))
        {
            const auto silent =
                position < 0 ? static_cast<int> (juce::jmin ((juce::int64) remaining, -position)) : remaining;
            fill (done, nullptr, 0, silent);
            done += silent;
            continue;
        }
        if (position >= frameStart && position < frameStart + frameLength)
        {
            const auto count =
                static_cast<int> (juce::jmin ((juce::int64) remaining, frameStart + frameLength - position));
            fill (done, frameSamples.data(), position - frameStart, count);
            done += count;
            continue;
        }

        const auto sequential = position == frameStart + frameLength;
        // Reading on from the held frame decodes the next one; any other position needs a seek.
        if (!sequential && !seekTo (position))
            return false;
        if (sequential && !decodeNextFrame())
        {
            // A decode failure is an error unless it marked the end of a cut file; then the next
            // pass fills the rest with silence.
            if (damage.isNotEmpty() || endOfStream < 0)
                return false;
            continue; // the end of a file cut short: silence from here on
        }
        // A frame delivered by the seek can still be marked as damaged by takeFrame.
        if (damage.isNotEmpty())
            return false;
    }
    return true;
}
} // namespace render
