#pragma once

// What the benchmarks share: the best of several timed rounds, and the line that sets our time
// against the floor's and the target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <type_traits>

namespace bench {

// The fastest of rounds runs of run in milliseconds: a loaded machine wanders. prepare runs before
// each, outside the clock; either is given the round's number when it takes one.
template <typename Prepare, typename Run> double bestOf(int rounds, Prepare&& prepare, Run&& run)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        if constexpr (std::is_invocable_v<Prepare&, int>)
            prepare(round);
        else
            prepare();
        const auto start = std::chrono::steady_clock::now();
        if constexpr (std::is_invocable_v<Run&, int>)
            run(round);
        else
            run();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

template <typename Run> double bestOf(int rounds, Run&& run)
{
    return bestOf(
        rounds, [] {}, std::forward<Run>(run));
}

// An operation measured in turns with others: prepare runs before each round, outside the clock.
struct Timed
{
    std::function<void()> prepare;
    std::function<void()> run;
    double best = 1e300;
};

// Rounds of each in turn, so that all meet the same load of the machine and none finds its data
// still in the cache from its own round before.
inline void bestOfEach(int rounds, std::initializer_list<Timed*> all)
{
    for (int round = 0; round < rounds; ++round) {
        for (Timed* timed : all) {
            timed->prepare();
            const auto start = std::chrono::steady_clock::now();
            timed->run();
            const auto end = std::chrono::steady_clock::now();
            timed->best = std::min(timed->best, std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
}

// "what  <ours>N ms   <floor> N ms   ratio R (target <= T)", marked when the target is missed.
// ours is the label before our time, with its blank ("page "), or empty.
inline void report(int width, const char* what, const char* ours, double oursMs, const char* floor, double floorMs,
                   double target)
{
    const double ratio = oursMs / floorMs;
    std::printf("%-*s %s%9.2f ms   %s %9.2f ms   ratio %5.2f (target <= %g)%s\n", width, what, ours, oursMs, floor,
                floorMs, ratio, target, ratio <= target ? "" : "  MISSED");
}

} // namespace bench
