/*
 * Runs a Batch's jobs on one thread per processor. Each worker claims the next job index from an
 * atomic counter, renders it with renderFile, then appends the result under the mutex and wakes
 * any waiter. The caller polls waitForFinished to collect results and running for progress. isDone
 * turns true only once every job has finished and been handed over. The destructor joins every
 * thread, so destroying a Batch blocks until all jobs have rendered.
 */
#include "Batch.h"

namespace render
{
Batch::Batch (std::vector<Job> jobsToRender,
              const Options& optionsToUse,
              std::vector<std::unique_ptr<RodarororAudioProcessor>> processors,
              std::vector<float> values)
    : jobs (std::move (jobsToRender))
    , options (optionsToUse)
    , startValues (std::move (values))
{
    for (auto& processor : processors)
    {
        workers.push_back (std::make_unique<Worker>());
        workers.back()->processor = std::move (processor);
    }
    // Each thread holds a reference to its own heap-allocated Worker, whose address does not
    // change however the vector grows.
    for (auto& worker : workers)
        worker->thread = std::thread ([this, &worker = *worker] { work (worker); });
}

Batch::~Batch()
{
    for (auto& worker : workers)
        worker->thread.join();
}

void Batch::work (Worker& worker)
{
    // The atomic post-increment gives each index to exactly one worker; the counter may run past
    // jobs.size() as idle workers test it, which only ends their loops.
    for (auto index = nextJob++; index < jobs.size(); index = nextJob++)
    {
        // Progress and job are set before busy, so a running() caller that sees busy never reads
        // the previous job's fraction.
        worker.fraction = 0.0;
        worker.job = index;
        worker.busy = true;
        Finished done;
        done.job = index;
        done.result = renderFile (*worker.processor,
                                  startValues,
                                  jobs[index],
                                  options,
                                  done.report,
                                  [&worker] (double fraction) { worker.fraction = fraction; });
        // busy is cleared before the result is published, so a finished job no longer shows in
        // running().
        worker.busy = false;

        const std::lock_guard<std::mutex> guard (lock);
        finished.push_back (std::move (done));
        ++finishedCount;
        changed.notify_all();
    }
}

std::vector<Batch::Finished> Batch::waitForFinished (int milliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    // Wakes early on the first result, or once every job is counted; otherwise returns after the
    // timeout, possibly with nothing.
    changed.wait_for (guard,
                      std::chrono::milliseconds (milliseconds),
                      [this] { return !finished.empty() || finishedCount == jobs.size(); });
    return std::exchange (finished, {});
}

bool Batch::isDone() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Also requires the queue to be empty, so a caller that stops on isDone has already collected
    // the last results.
    return finishedCount == jobs.size() && finished.empty();
}

std::vector<std::pair<size_t, double>> Batch::running() const
{
    std::vector<std::pair<size_t, double>> result;
    for (const auto& worker : workers)
        if (worker->busy)
            result.emplace_back (worker->job.load(), worker->fraction.load());
    return result;
}
} // namespace render
