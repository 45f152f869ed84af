// Opening the editor and painting it the first time, at a window scale on a screen of a display
// scale, as a host opens it: what it costs in time, and the memory its pictures then hold.
#include "PluginEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{
// Bytes of the heap in use, mapped blocks (large pictures) included.
double heapInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

void BM_OpenAndPaintEditor (benchmark::State& state)
{
    const auto windowScale = (float) state.range (0) / 100.0f;
    const auto displayScale = (float) state.range (1) / 100.0f;
    // The window's size goes to a scratch settings file, not the machine's.
    const EditorSettings::ScopedFolder settings (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sombrix2-bench-settings"));
    RodarororAudioProcessor processor;
    double held = 0.0;

    for (auto _ : state)
    {
        const auto before = heapInUse();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (juce::roundToInt (1100.0f * windowScale), juce::roundToInt (550.0f * windowScale));
        const auto firstPaint = editor->createComponentSnapshot (editor->getLocalBounds(), true, displayScale);
        benchmark::DoNotOptimize (firstPaint.getPixelAt (0, 0));
        // What stays with the open editor, not the snapshot this benchmark took of it.
        held = heapInUse() - before - (double) firstPaint.getWidth() * firstPaint.getHeight() * 4.0;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    state.SetLabel (juce::String (windowScale).toStdString() + "x window, " +
                    juce::String (displayScale).toStdString() + "x screen");
    state.counters["held_MB"] = held / (1024.0 * 1024.0);
}
} // namespace

// 1x, and 3x: the largest window on a 2x screen.
BENCHMARK (BM_OpenAndPaintEditor)
    ->Args ({ 100, 100 })
    ->Args ({ 75, 200 })
    ->Args ({ 150, 200 })
    ->Unit (benchmark::kMillisecond);
