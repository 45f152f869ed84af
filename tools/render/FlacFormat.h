#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
// The framework's FLAC format, built against the system's libFLAC (Debian strips the copy the
// framework bundles, so the shared code is built without it).
std::unique_ptr<juce::AudioFormat> makeFlacFormat();
} // namespace render
