#pragma once
// Starting the game's own executable from a benchmark: the binary built beside the benchmarks, run as a
// process of its own with its output thrown away, and its peak resident memory read while it runs.

#include <string>
#include <vector>

namespace bench_game {

// The game's executable, beside this benchmark's.
std::string game_binary();

// Runs `binary` with `args` once, in this process's environment with `env` ("NAME=value" entries) set over
// it, its output thrown away; false when it could not start or did not end well. `max_rss_kb`, when given,
// takes the process's peak resident memory: its own high-water mark, read while it runs. (The rusage of the
// reaped process cannot tell it: the kernel counts into it the peak of the memory the process had before it
// started the game's binary, which for a spawned process is this one's, grown by the benchmarks before.)
bool run_game_process(const std::string& binary, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, long* max_rss_kb = nullptr);

} // namespace bench_game
