#pragma once

#include "Render.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace render
{
// Renders jobs on worker threads, one processor each, in the order given; a failing job does not
// stop the others. Every job starts from the same parameter values on a freshly prepared
// processor, so its output does not depend on which worker takes it or how many there are.
class Batch
{
public:
    struct Finished
    {
        size_t job = 0;
        juce::Result result = juce::Result::ok();
        Report report;
    };

    // One worker for each processor; every job starts from `startValues`, whatever a processor held.
    Batch (std::vector<Job> jobs,
           const Options& options,
           std::vector<std::unique_ptr<RodarororAudioProcessor>> processors,
           std::vector<float> startValues);
    ~Batch();

    // Waits at most `milliseconds` for jobs to finish, and hands over those that have.
    std::vector<Finished> waitForFinished (int milliseconds);
    bool isDone() const;

    // The jobs being rendered and how far each has got (0 to 1).
    std::vector<std::pair<size_t, double>> running() const;
    const std::vector<Job>& getJobs() const { return jobs; }

private:
    struct Worker
    {
        std::unique_ptr<RodarororAudioProcessor> processor;
        std::atomic<size_t> job{ 0 };
        std::atomic<bool> busy{ false };
        std::atomic<double> fraction{ 0.0 };
        std::thread thread;
    };

    void work (Worker& worker);

    const std::vector<Job> jobs;
    const Options options;
    const std::vector<float> startValues;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<size_t> nextJob{ 0 };

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Finished> finished;
    size_t finishedCount = 0;
};
} // namespace render
