// The framework's FLAC codec, compiled here alone: the rest of the build has it switched off.
#undef JUCE_USE_FLAC
#define JUCE_USE_FLAC 1
#define JUCE_INCLUDE_FLAC_CODE 0
#include "FlacFormat.h"

#include <juce_audio_formats/codecs/juce_FlacAudioFormat.cpp>

namespace render
{
std::unique_ptr<juce::AudioFormat> makeFlacFormat()
{
    return std::make_unique<juce::FlacAudioFormat>();
}
} // namespace render
