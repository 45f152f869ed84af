#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <limits>
#include <vector>

// Small state blobs crafted to exploit a reader that trusts the counts and sizes in the
// framework's value-tree stream form. Each is a few bytes of valid-looking stream ending in a
// claim the data cannot back.
namespace hostileblobs
{
constexpr int hugeCount = std::numeric_limits<int>::max();

inline juce::MemoryBlock build (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream stream (blob, false);
    write (stream);
    stream.flush();
    return blob;
}

// A var's stream form: its size in bytes (marker included), its marker, then its payload.
inline void writeVarHeader (juce::MemoryOutputStream& stream, int claimedSize, char marker)
{
    stream.writeCompressedInt (claimedSize);
    stream.writeByte (marker);
}

inline void writeRootWithOneProperty (juce::MemoryOutputStream& stream, const char* name)
{
    stream.writeString ("Sombrix2");
    stream.writeCompressedInt (1);
    stream.writeString (name);
}

// A root claiming 2^31-1 children, of which one follows.
inline juce::MemoryBlock childCount()
{
    return build (
        [] (juce::MemoryOutputStream& stream)
        {
            stream.writeString ("Sombrix2");
            stream.writeCompressedInt (0);
            stream.writeCompressedInt (hugeCount);
            stream.writeString ("PARAM");
            stream.writeCompressedInt (2);
            stream.writeString ("id");
            writeVarHeader (stream, 8, 5);
            stream.writeString ("knob13");
            stream.writeString ("value");
            writeVarHeader (stream, 9, 4);
            stream.writeDouble (12.0);
            stream.writeCompressedInt (0);
        });
}

// A root claiming 2^31-1 properties, of which one follows.
inline juce::MemoryBlock propertyCount()
{
    return build (
        [] (juce::MemoryOutputStream& stream)
        {
            stream.writeString ("Sombrix2");
            stream.writeCompressedInt (hugeCount);
            stream.writeString ("Current_Selected_Preset");
            writeVarHeader (stream, 9, 5);
            stream.writeString ("Hostile");
        });
}

// A binary property claiming 2 GiB, of which 16 bytes follow.
inline juce::MemoryBlock binarySize()
{
    return build (
        [] (juce::MemoryOutputStream& stream)
        {
            writeRootWithOneProperty (stream, "blob");
            writeVarHeader (stream, hugeCount, 8);
            for (int i = 0; i < 16; ++i)
                stream.writeByte ((char) i);
        });
}

// An array property claiming 2^31-1 elements, of which none follows.
inline juce::MemoryBlock arrayCount()
{
    return build (
        [] (juce::MemoryOutputStream& stream)
        {
            writeRootWithOneProperty (stream, "list");
            writeVarHeader (stream, 6, 7);
            stream.writeCompressedInt (hugeCount);
        });
}

// Children nested `levels` deep, each the only child of the one above.
inline juce::MemoryBlock nesting (int levels)
{
    return build (
        [levels] (juce::MemoryOutputStream& stream)
        {
            for (int level = 0; level < levels; ++level)
            {
                stream.writeString ("n");
                stream.writeCompressedInt (0);
                stream.writeCompressedInt (level + 1 < levels ? 1 : 0);
            }
        });
}

// A property count whose size byte claims 5 bytes (compressed integers hold at most 4), then one
// child.
inline juce::MemoryBlock oversizedCompressedInt()
{
    return build (
        [] (juce::MemoryOutputStream& stream)
        {
            stream.writeString ("Sombrix2");
            stream.writeByte ((char) 0x85);
            stream.writeCompressedInt (1);
            stream.writeString ("PARAM");
            stream.writeCompressedInt (1);
            stream.writeString ("id");
            writeVarHeader (stream, 7, 5);
            stream.writeString ("knob5");
            stream.writeCompressedInt (0);
        });
}

struct Named
{
    const char* name;
    juce::MemoryBlock blob;
};

inline std::vector<Named> all()
{
    return { { "child count 2^31-1", childCount() },      { "property count 2^31-1", propertyCount() },
             { "binary claiming 2 GiB", binarySize() },   { "array of 2^31-1 elements", arrayCount() },
             { "nesting 100000 deep", nesting (100000) }, { "compressed int size byte 5", oversizedCompressedInt() } };
}
} // namespace hostileblobs
