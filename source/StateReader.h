#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <optional>

namespace state
{
// Trees nested deeper than this (counting arrays held in properties as a level too) are refused.
// The plug-in's own tree is two levels deep.
constexpr int maximumNestingDepth = 32;

// Reads a value tree from the framework's binary stream form, giving exactly the tree that
// juce::ValueTree::readFromData gives, truncated data included, for all data that reader copes
// with. Unlike that reader it trusts no count or size in the data: nothing is reserved or looped
// over beyond what the remaining bytes can hold, so the memory it takes stays within a small
// multiple of the data's size. Data it cannot read within its bounds (nesting deeper than
// maximumNestingDepth, or arrays claiming more elements than the data could hold) gives an
// invalid tree, as does data whose first string is empty.
juce::ValueTree readStateTree (const void* data, size_t numBytes);

// Reads a state file (a preset) whole. Such files are outside input, shared between users:
// anything that is not a plain file of at most `maximumBytes` is treated as unreadable rather
// than read, so that a huge file, a device or a pipe given a preset's name cannot stall the
// reader. An empty file gives an empty block.
std::optional<juce::MemoryBlock> readStateFile (const juce::File& file, juce::int64 maximumBytes);
} // namespace state
