#include "StateReader.h"

namespace state
{
namespace
{
    // The type markers of the framework's var stream form.
    enum VarMarker : char
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    // Reads strings and fixed-size numbers through the framework's own stream functions, so that text
    // decoding and the values read at a cut are the framework's by construction; only counts and
    // sizes are handled here.
    class BoundedTreeReader
    {
    public:
        BoundedTreeReader (const void* data, size_t numBytes)
            : input (data, numBytes, false)
            , missingElementAllowance (numBytes)
        {
        }

        juce::ValueTree readTree (int depth)
        {
            const auto type = input.readString();
            if (type.isEmpty())
                return {};

            if (depth > maximumNestingDepth)
                return refuse<juce::ValueTree>();

            juce::ValueTree tree (type);
            const auto numProperties = readCompressedInt();
            if (numProperties < 0)
                return tree;

            // Past the end every further name reads as empty and is skipped, so stopping there gives
            // the same properties without looping over a count nobody wrote.
            for (int i = 0; i < numProperties && !input.isExhausted(); ++i)
            {
                const auto name = input.readString();
                if (name.isEmpty())
                    continue;

                auto value = readVar (depth + 1);
                if (failed)
                    return {};
                tree.setProperty (name, std::move (value), nullptr);
            }

            // No storage is reserved for the claimed count: every child read takes at least one byte,
            // and the first one that cannot be read ends the list.
            const auto numChildren = readCompressedInt();
            for (int i = 0; i < numChildren; ++i)
            {
                auto child = readTree (depth + 1);
                if (failed)
                    return {};
                if (!child.isValid())
                    break;
                tree.appendChild (child, nullptr);
            }
            return tree;
        }

        bool hasFailed() const noexcept { return failed; }

    private:
        template <typename Result> Result refuse()
        {
            failed = true;
            return {};
        }

        size_t bytesRemaining() { return (size_t) input.getNumBytesRemaining(); }

        // The framework's compressed integer, including what it returns for a size byte above 4 or a
        // value cut short, but without the assertion its own reader raises on such data.
        int readCompressedInt()
        {
            const auto sizeByte = (juce::uint8) input.readByte();
            if (sizeByte == 0)
                return 0;

            const auto numBytes = sizeByte & 0x7f;
            if (numBytes > 4)
                return 0;

            char bytes[4] = {};
            if (input.read (bytes, numBytes) != numBytes)
                return 0;

            const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);
            return (int) ((sizeByte & 0x80) != 0 ? 0u - magnitude : magnitude);
        }

        juce::var readVar (int depth)
        {
            const auto numBytes = readCompressedInt();
            if (numBytes <= 0)
                return {};

            switch (input.readByte())
            {
                case intMarker:
                    return input.readInt();
                case int64Marker:
                    return input.readInt64();
                case boolTrueMarker:
                    return true;
                case boolFalseMarker:
                    return false;
                case doubleMarker:
                    return input.readDouble();
                case stringMarker:
                {
                    // A memory stream copies no more than the input still holds.
                    juce::MemoryOutputStream text;
                    text.writeFromInputStream (input, numBytes - 1);
                    return text.toUTF8();
                }
                case binaryMarker:
                {
                    juce::MemoryBlock block (juce::jmin ((size_t) numBytes - 1, bytesRemaining()));
                    if (!block.isEmpty())
                        input.read (block.getData(), (int) block.getSize());
                    return block;
                }
                case arrayMarker:
                    return readArray (depth);
                default:
                    input.skipNextBytes (numBytes - 1);
                    return {};
            }
        }

        juce::var readArray (int depth)
        {
            if (depth > maximumNestingDepth)
                return refuse<juce::var>();

            const auto numElements = readCompressedInt();
            if (numElements > 0 && (size_t) numElements > bytesRemaining() + missingElementAllowance)
                return refuse<juce::var>();

            juce::Array<juce::var> elements;
            for (int i = 0; i < numElements; ++i)
            {
                if (input.isExhausted())
                {
                    // The framework reads every element past the end as void. Written arrays never end
                    // early, so such elements are allowed only up to the data's size in all.
                    const auto missing = (size_t) (numElements - i);
                    if (missing > missingElementAllowance)
                        return refuse<juce::var>();
                    missingElementAllowance -= missing;
                    elements.insertMultiple (-1, juce::var(), (int) missing);
                    break;
                }

                auto element = readVar (depth + 1);
                if (failed)
                    return {};
                elements.add (std::move (element));
            }
            return elements;
        }

        juce::MemoryInputStream input;
        size_t missingElementAllowance;
        bool failed = false;
    };
} // namespace

juce::ValueTree readStateTree (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    BoundedTreeReader reader (data, numBytes);
    auto tree = reader.readTree (1);
    return reader.hasFailed() ? juce::ValueTree() : tree;
}

std::optional<juce::MemoryBlock> readStateFile (const juce::File& file, juce::int64 maximumBytes)
{
    if (!file.existsAsFile())
        return std::nullopt;

    const auto size = file.getSize();
    if (size > maximumBytes)
        return std::nullopt;

    juce::MemoryBlock content;
    if (size == 0)
        return content; // devices and pipes report no size either, and are never opened

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return std::nullopt;

    // The file may have grown since its size was taken.
    stream.readIntoMemoryBlock (content, maximumBytes + 1);
    if (static_cast<juce::int64> (content.getSize()) > maximumBytes)
        return std::nullopt;

    return content;
}
} // namespace state
