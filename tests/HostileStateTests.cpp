// State blobs from project files and shared presets, read by our bounded reader: the framework's
// result wherever the framework copes, a refusal or a bounded reading where it would not.
#include "HostileBlobs.h"
#include "OutputChecks.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "StateReader.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// The framework's reader asserts on the corrupt data these tests give it; only its result counts.
class SilencedAssertions final : private juce::Logger
{
public:
    // Installs itself as the current logger for exactly its own lifetime, remembering the one it
    // replaces so that the destructor can put it back; anything logged in between reaches
    // logMessage and is dropped.
    SilencedAssertions()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~SilencedAssertions() override { juce::Logger::setCurrentLogger (previous); }

private:
    void logMessage (const juce::String&) override {}
    // Whatever logger was current at construction, null included, restored on destruction.
    juce::Logger* previous;
};

// Only the first size bytes of the blob are read, so a truncation is tested without copying; the
// silencer lives only for this one read, so the test's own output still gets through.
juce::ValueTree readByFramework (const juce::MemoryBlock& blob, size_t size)
{
    SilencedAssertions silenced;
    return juce::ValueTree::readFromData (blob.getData(), size);
}

// Same signature as readByFramework, so both readers are always handed identical bytes and sizes.
juce::ValueTree readByUs (const juce::MemoryBlock& blob, size_t size)
{
    return state::readStateTree (blob.getData(), size);
}

// Writes the tree's stream form into a new block; used to compare trees and to hand the processor
// a blob built from an edited tree.
juce::MemoryBlock blobFromTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream stream (blob, false);
    tree.writeToStream (stream);
    return blob;
}

// Trees are compared in stream form, so that values such as NaN compare by their bits; an invalid
// tree is the empty string.
std::string streamOf (const juce::ValueTree& tree)
{
    // Two refusals then compare equal, and a refusal never equals a valid tree, whose stream form
    // always holds at least its type name.
    if (!tree.isValid())
        return {};
    const auto blob = blobFromTree (tree);
    // Built from pointer and size rather than as a C string, so the zero bytes that end each name
    // in the stream form do not cut the comparison short.
    return { static_cast<const char*> (blob.getData()), blob.getSize() };
}

// The processor's saved state, used to check that a refused restore left it byte for byte
// unchanged.
juce::MemoryBlock blobOf (RodarororAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// The state of an instance a user has worked with: values off their defaults, a preset name.
juce::MemoryBlock realBlob()
{
    RodarororAudioProcessor processor;
    for (const auto* id : { ParameterIds::inputGain, ParameterIds::lowQ, ParameterIds::oversampling })
        processor.valueTreeState->getParameter (id)->setValueNotifyingHost (0.7f);
    processor.valueTreeState->state.setProperty ("Current_Selected_Preset", "Warm Bus", nullptr);
    return blobOf (processor);
}

// Every kind of value the stream form knows, nested, for the reader's less travelled paths.
juce::MemoryBlock blobWithEveryValueType()
{
    juce::ValueTree root ("Everything");
    root.setProperty ("int", 42, nullptr);
    // Shifted past 32 bits so the value is stored as a 64-bit integer, not an int.
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("double", -0.1, nullptr);
    // Multi-byte UTF-8 sequences take the text path beyond plain ASCII.
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")), nullptr);
    // The embedded zero byte means the binary's length must come from its size, never from a
    // terminator.
    root.setProperty ("binary", juce::MemoryBlock ("\x01\x00\x02\x03", 4), nullptr);
    // An undefined var, kept distinct from the void var() inside the array below.
    root.setProperty ("undefined", juce::var::undefined(), nullptr);
    juce::Array<juce::var> inner{ 3.5, false, juce::var() };
    // The array holds another array and a void element, so the array reader has to recurse.
    root.setProperty ("array", juce::Array<juce::var>{ 1, "two", juce::var (inner), juce::var() }, nullptr);
    juce::ValueTree child ("child");
    child.setProperty ("id", "knob1", nullptr);
    // The grandchild gives a second nesting level, and "second" a sibling that follows a child
    // with children of its own.
    child.appendChild (juce::ValueTree ("grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("second"), nullptr);
    return blobFromTree (root);
}

void expectSameTreeAsFramework (const juce::MemoryBlock& blob, size_t size)
{
    const auto ours = readByUs (blob, size);
    const auto framework = readByFramework (blob, size);
    // Validity is checked first so that a mismatch stops here, before the longer stream
    // comparison.
    ASSERT_EQ (ours.isValid(), framework.isValid());
    ASSERT_EQ (streamOf (ours), streamOf (framework));
}

// A session's other A/B slot is taken out of the restored tree into the processor's slots; every
// other child stays in the tree.
int childrenBesideTheOtherSlot (const juce::ValueTree& tree)
{
    // For example, a tree with five children, one of them COMPARE, counts four.
    return tree.getNumChildren() - (tree.getChildWithName ("COMPARE").isValid() ? 1 : 0);
}

// Restores the blob and checks that the processor is still whole: its state is the blob's tree
// when our reader accepts it and exactly the previous state when it refuses it, every parameter
// holds a legal value, and the next block comes out finite.
void expectProcessorSurvives (RodarororAudioProcessor& processor, const void* data, size_t size)
{
    // Captured so a refused restore can be checked against the exact previous state.
    const auto before = blobOf (processor);
    // Read again by our reader alone to choose the branch below: the processor is expected to
    // accept exactly what this reader accepts.
    const auto parsed = state::readStateTree (data, size);
    processor.setStateInformation (data, (int) size);

    const auto after = blobOf (processor);
    // Names decoded from invalid UTF-8 do not always survive the framework's writer unchanged, so
    // the restored tree is checked where it lives and the saved blob only for readability.
    EXPECT_TRUE (state::readStateTree (after.getData(), after.getSize()).isValid());
    // Property values are not compared, since restoring may change them (a NaN value ends up
    // clamped); only the type, each property name and a lower bound on the children are checked.
    if (parsed.isValid())
    {
        const auto& restored = processor.valueTreeState->state;
        EXPECT_EQ (restored.getType(), parsed.getType());
        for (int i = 0; i < parsed.getNumProperties(); ++i)
            EXPECT_TRUE (restored.hasProperty (parsed.getPropertyName (i)));
        EXPECT_GE (restored.getNumChildren(), childrenBesideTheOtherSlot (parsed));
    }
    else
    {
        // MemoryBlock equality compares contents, so any change to the saved state fails here.
        EXPECT_EQ (after, before);
    }

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        // A NaN fails both comparisons, so a NaN parameter is caught as well as one out of range.
        ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << parameter->getName (64) << " = " << value;
    }

    auto buffer = testsignals::noise (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // firstBadSample returns an empty string when every sample is finite; otherwise its text names
    // the first bad one.
    EXPECT_EQ (outputchecks::firstBadSample (buffer), juce::String());
}

void expectProcessorSurvives (RodarororAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    expectProcessorSurvives (processor, blob.getData(), blob.getSize());
}
} // namespace

// Every prefix from 0 bytes to the full blob is read, so a blob of N bytes gives N + 1
// comparisons.
TEST (StateReader, GivesTheFrameworksTreeForEveryTruncation)
{
    for (const auto& blob : { realBlob(), blobWithEveryValueType() })
        for (size_t size = 0; size <= blob.getSize(); ++size)
        {
            SCOPED_TRACE ("cut after " + std::to_string (size) + " of " + std::to_string (blob.getSize()));
            expectSameTreeAsFramework (blob, size);
        }
}

TEST (StateReader, GivesTheFrameworksTreeWithEverySingleByteFlipped)
{
    const auto original = realBlob();
    // 0xff inverts a whole byte, 0x80 only its top bit and 0x01 only its lowest.
    for (const auto mask : { 0xff, 0x80, 0x01 })
        for (size_t index = 0; index < original.getSize(); ++index)
        {
            SCOPED_TRACE ("byte " + std::to_string (index) + " ^ " + std::to_string (mask));
            // A fresh copy for each trial, so exactly one byte differs from the original and flips
            // never build up.
            auto blob = original;
            blob[index] = (char) (blob[index] ^ mask);
            expectSameTreeAsFramework (blob, blob.getSize());
        }
}

TEST (StateReader, BoundsOrRefusesCraftedBlobs)
{
    // Builds an expected tree from a type and name-value pairs.
    const auto tree = [] (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree result (type);
        for (const auto& [name, value] : properties)
            result.setProperty (name, value, nullptr);
        return result;
    };
    auto rootWithChild = [] (juce::ValueTree root, juce::ValueTree child)
    {
        root.appendChild (child, nullptr);
        return root;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        juce::ValueTree expected; // invalid: refused
    };
    const Case cases[] = {
        { "child count 2^31-1: the one child present is read",
          hostileblobs::childCount(),
          rootWithChild (tree ("Sombrix2", {}), tree ("PARAM", { { "id", "knob13" }, { "value", 12.0 } })) },
        { "property count 2^31-1: the one property present is read",
          hostileblobs::propertyCount(),
          tree ("Sombrix2", { { "Current_Selected_Preset", "Hostile" } }) },
        { "binary claiming 2 GiB: the bytes present are read",
          hostileblobs::binarySize(),
          tree ("Sombrix2", { { "blob", juce::MemoryBlock ("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17", 16) } }) },
        { "array of 2^31-1 elements: refused", hostileblobs::arrayCount(), {} },
        { "nesting 100000 deep: refused", hostileblobs::nesting (100000), {} },
        { "nesting one level too deep: refused", hostileblobs::nesting (state::maximumNestingDepth + 1), {} },
        { "compressed int with size byte 5: read as 0, as the framework does",
          hostileblobs::oversizedCompressedInt(),
          rootWithChild (tree ("Sombrix2", {}), tree ("PARAM", { { "id", "knob5" } })) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = readByUs (c.blob, c.blob.getSize());
        // Validity is checked on its own so that a wrong accept or refuse reads clearly before the
        // stream difference does.
        EXPECT_EQ (read.isValid(), c.expected.isValid());
        EXPECT_EQ (streamOf (read), streamOf (c.expected));
    }
}

TEST (StateReader, ReadsNestingUpToTheLimitAsTheFrameworkDoes)
{
    // Exactly at the limit: with the limit-plus-one case refused above, this pins the boundary on
    // both sides.
    const auto blob = hostileblobs::nesting (state::maximumNestingDepth);
    expectSameTreeAsFramework (blob, blob.getSize());
    EXPECT_TRUE (readByUs (blob, blob.getSize()).isValid());
}

TEST (StateReader, ReadsVoidElementsPastTheEndOnlyWithinTheDataSize)
{
    // An array cut short reads as void elements up to its count, as the framework reads it, but
    // only as many as the data has bytes.
    const auto arrayClaiming = [] (int count)
    {
        // The blob is a root with one property "list", whose array header claims count elements
        // and is followed by nothing.
        return hostileblobs::build (
            [count] (juce::MemoryOutputStream& stream)
            {
                hostileblobs::writeRootWithOneProperty (stream, "list");
                hostileblobs::writeVarHeader (stream, 6, 7);
                stream.writeCompressedInt (count);
            });
    };
    // The blob is about 21 bytes (9 for "Sombrix2" with its terminator, 2 for the property count,
    // 5 for "list", 2 for the var size, 1 for the marker, 2 for the count), so 10 void elements
    // fit within the data size.
    const auto withinSize = arrayClaiming (10);
    expectSameTreeAsFramework (withinSize, withinSize.getSize());
    EXPECT_EQ (readByUs (withinSize, withinSize.getSize())["list"].size(), 10);

    // A count of about 1021 claims more elements than the blob has bytes, so our reader refuses
    // it.
    const auto beyondSize = arrayClaiming ((int) withinSize.getSize() + 1000);
    EXPECT_FALSE (readByUs (beyondSize, beyondSize.getSize()).isValid());
}

TEST (HostileState, CraftedBlobsLeaveAWorkingProcessor)
{
    RodarororAudioProcessor processor;
    // Prepared once so that the block run after each restore has a sample rate and block size to
    // work with.
    processor.prepareToPlay (48000.0, 64);
    for (const auto& [what, blob] : hostileblobs::all())
    {
        SCOPED_TRACE (what);
        // Moved off before every blob, so each refusal has a known, non-default state to keep and
        // each accepted blob replaces it.
        processor.valueTreeState->getParameter (ParameterIds::midGain)->setValueNotifyingHost (0.9f);
        expectProcessorSurvives (processor, blob);
    }
}

TEST (HostileState, ARefusedBlobLeavesTheStateAsItWas)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter (ParameterIds::midGain)->setValueNotifyingHost (0.9f);
    processor.valueTreeState->state.setProperty ("Current_Selected_Preset", "Mine", nullptr);
    const auto before = blobOf (processor);
    // The two blobs our reader refuses, as BoundsOrRefusesCraftedBlobs shows; each must leave the
    // saved state byte for byte as it was.
    for (const auto& blob : { hostileblobs::arrayCount(), hostileblobs::nesting (100000) })
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (blobOf (processor), before);
    }
}

TEST (HostileState, TruncatedAndFlippedRealBlobsLeaveAWorkingProcessor)
{
    // One processor for every restore, so whatever each one leaves behind is what the next one
    // starts from.
    RodarororAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    const auto original = realBlob();
    for (size_t size = 0; size <= original.getSize(); ++size)
    {
        SCOPED_TRACE ("cut after " + std::to_string (size));
        expectProcessorSurvives (processor, original.getData(), size);
    }
    for (size_t index = 0; index < original.getSize(); ++index)
    {
        SCOPED_TRACE ("byte " + std::to_string (index) + " flipped");
        auto blob = original;
        // Complementing the byte is the same change as XOR with 0xff.
        blob[index] = (char) ~blob[index];
        expectProcessorSurvives (processor, blob);
    }
}

TEST (HostileState, RandomBytesLeaveAWorkingProcessor)
{
    // Half the blobs start like a real one, so that the noise reaches past the root's header.
    RodarororAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    const auto real = realBlob();
    // A fixed seed makes every round, and so every failure, repeatable.
    juce::Random random (20240607);
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::MemoryBlock blob;
        if (round % 2 == 0)
            blob.append (real.getData(), (size_t) random.nextInt ((int) real.getSize()));
        const auto noiseLength = (size_t) random.nextInt (2048);
        // The block grows by exactly noiseLength bytes, and the loop below overwrites all of them;
        // a noise length of 0 on an odd round leaves an empty blob.
        blob.ensureSize (blob.getSize() + noiseLength);
        auto* bytes = static_cast<juce::uint8*> (blob.getData());
        for (auto i = blob.getSize() - noiseLength; i < blob.getSize(); ++i)
            bytes[i] = (juce::uint8) random.nextInt (256);
        expectProcessorSurvives (processor, blob);
    }
}

TEST (HostileState, ANotANumberValueReadsAsZeroAndIsClamped)
{
    RodarororAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    // Parsed with the framework's reader so that the two children whose id matches the parameters
    // can be edited in place.
    auto tree = juce::ValueTree::readFromData (realBlob().getData(), realBlob().getSize());
    tree.getChildWithProperty ("id", ParameterIds::highQ)
        .setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // Text rather than a number, so the restore has to convert a string to a value.
    tree.getChildWithProperty ("id", ParameterIds::inputGain).setProperty ("value", "nan", nullptr);
    expectProcessorSurvives (processor, blobFromTree (tree));

    // The test expects highQ's NaN, read as zero, to be clamped to 0.2, and inputGain's NaN text
    // to read as 0.
    EXPECT_EQ (processor.valueTreeState->getRawParameterValue (ParameterIds::highQ)->load(), 0.2f);
    EXPECT_EQ (processor.valueTreeState->getRawParameterValue (ParameterIds::inputGain)->load(), 0.0f);
}

TEST (HostileState, DuplicateIdsThatAreNotTextAreTakenOverAsTheyAre)
{
    RodarororAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto tree = juce::ValueTree::readFromData (realBlob().getData(), realBlob().getSize());
    for (int copy = 0; copy < 2; ++copy)
    {
        juce::ValueTree child ("PARAM");
        // Two identical children with a binary id, which no text id can match.
        child.setProperty ("id", juce::MemoryBlock ("\x01\x02", 2), nullptr);
        child.setProperty ("value", 3.0, nullptr);
        tree.appendChild (child, nullptr);
    }
    expectProcessorSurvives (processor, blobFromTree (tree));
    // Exact equality, stricter than the lower bound in expectProcessorSurvives: neither duplicate
    // may be dropped or merged.
    EXPECT_EQ (processor.valueTreeState->state.getNumChildren(), childrenBesideTheOtherSlot (tree));
}
