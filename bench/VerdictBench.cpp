// The solver's verdict on numbered deals, as the table asks for it: how
// many deals it answers, how long each answer takes and how much memory the
// search adds, with automatic collection off and on.
//
//   verdict_bench [--deals A-B | --list N,N,...] [--random N] [--seed S] [--threads T]
//                 [--collection off|on|both] [--iterations N] [--positions N]
//                 [--best-first N] [--memory MB] [--seconds S] [--for-play] [--no-fork] [--raw FILE]
//                 [--merge FILE...] [--slowest K]
//
// Each search runs in a child process of its own (unless --no-fork), so the
// memory it adds is its own: the child's peak resident size less its size
// when the search began. Every winning answer's moves are played again by
// the rules (with the table's collection when it is on) and must win.
// --raw writes one line per deal, and --merge reads such files back, so a
// long run can be made in parts, on several machines or at several times.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"
#include "game/table/PositionSolver.h"

namespace {

using Clock = std::chrono::steady_clock;

// The outcome of one search. It holds plain values only, because inChild sends it through a pipe
// as raw bytes; a member that owns memory, such as a string, would arrive as a pointer into the
// dead child.
struct Sample {
  int64_t deal = 0;
  bool collecting = false;
  int verdict = 0;  // solver::Verdict
  // The solve call alone; dealing the cards and replaying the moves are not timed.
  double ms = 0;
  // Filled in by inChild; it stays 0 when the search runs in this process.
  double mb = 0;
  int64_t iterations = 0;
  int moves = 0;
  int runs = 0;         // moves of a win that carry more than one card
  bool checked = true;  // a win's moves win
};

// Deals row by row: card k goes to the end of column k mod 8. With 52 cards, columns 0-3 get 7 and
// columns 4-7 get 6; card 8 lands on card 0.
solver::Position dealt(int32_t n) {
  solver::Position p;
  const auto cards = numbereddeal::dealtOrder(n);
  for (size_t k = 0; k < cards.size(); ++k) p.columns[k % 8].push_back(cards[k]);
  return p;
}

// Reads one field of /proc/self/status, in kB. A line such as "VmRSS:   20480 kB" gives 20480,
// since atol skips the blanks and stops at the unit. The colon must follow the name directly, so a
// longer field with the same beginning does not match. Without the file or the field the result is
// 0.
long statusKb(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

// Replays a win on its own copy of the position. A move the rules refuse ends the replay as a
// failure, and so does a last position that is not won. When collecting, cards are collected after
// each move, as the moves were found under automatic collection and may rely on it.
bool wins(solver::Position p, const std::vector<solver::Move>& moves, bool collecting) {
  for (const solver::Move& m : moves) {
    if (!solver::apply(p, m)) return false;
    if (collecting) solver::collectAll(p);
  }
  return solver::isWon(p);
}

// Runs one search in the calling process and turns the solver's result into a Sample.
Sample measure(int64_t deal, bool collecting, const solver::Budget& budget) {
  Sample s;
  s.deal = deal;
  s.collecting = collecting;
  const solver::Position p = dealt(static_cast<int32_t>(deal));
  const auto start = Clock::now();
  const solver::Result r =
      solver::solve(p, budget, nullptr, collecting ? solver::Collection::Automatic : solver::Collection::Optional);
  // The clock is read before the replay below, so checking a win does not add to its time.
  s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  s.verdict = static_cast<int>(r.verdict);
  s.iterations = r.iterations;
  s.moves = static_cast<int>(r.moves.size());
  for (const solver::Move& m : r.moves) s.runs += m.count > 1 ? 1 : 0;
  // Other verdicts have no win to replay and keep checked at true, so the report does not count
  // them as bad wins.
  if (r.verdict == solver::Verdict::Winnable) s.checked = wins(p, r.moves, collecting);
  return s;
}

// Forks, measures in the child and gets the Sample back through a pipe. Without a pipe it falls
// back to measuring here, which leaves mb at 0. The child's answer stays in the pipe until it is
// read, so the parent can read first and wait for the exit afterwards.
Sample inChild(int64_t deal, bool collecting, const solver::Budget& budget) {
  int fds[2];
  if (pipe(fds) != 0) return measure(deal, collecting, budget);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Taken before the search, so that what the child inherited from the parent is not charged to
    // the solver.
    const long before = statusKb("VmRSS");
    Sample s = measure(deal, collecting, budget);
    // Peak less starting size, in kB, brought to MB: 20480 before and a peak of 71680 give 51200 /
    // 1024 = 50. The floor of 0 covers a peak that reads lower than the start.
    s.mb = static_cast<double>(std::max(0L, statusKb("VmHWM") - before)) / 1024.0;
    const ssize_t written = write(fds[1], &s, sizeof s);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which could otherwise print the parent's pending output a second time.
    _exit(written == static_cast<ssize_t>(sizeof s) ? 0 : 1);
  }
  // A read meets the end of a pipe only when no write end is open, so the parent gives up its own
  // before reading.
  close(fds[1]);
  Sample s;
  s.deal = deal;
  s.collecting = collecting;
  s.verdict = static_cast<int>(solver::Verdict::Cancelled);  // the child died
  Sample got;
  // Only a complete Sample replaces the failed one prepared above; a failed fork or a short read
  // leaves the verdict at Cancelled, which the report prints as "failed".
  if (pid > 0 && read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) s = got;
  close(fds[0]);
  int status = 0;
  // Reaps the child, or a long run would pile up finished processes.
  if (pid > 0) waitpid(pid, &status, 0);
  return s;
}

// Nearest-rank percentile for q from 0 to 1; v is a copy, so sorting it leaves the caller's order
// alone. Of 5 values, q = 0.9 gives 0.9 * 4 + 0.5 = 4.1, so index 4, the largest. Of 4 values the
// median is index 2, the upper of the middle two. No values give 0.
double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

const char* verdictName(int v) {
  switch (static_cast<solver::Verdict>(v)) {
    case solver::Verdict::Winnable:
      return "winnable";
    case solver::Verdict::NotWinnable:
      return "cannot be won";
    case solver::Verdict::Unknown:
      return "unknown";
    case solver::Verdict::Cancelled:
      return "failed";
  }
  return "?";
}

// Prints the figures for one collection setting. With no samples of that setting it prints
// nothing, so main can call it for both whatever was run.
void report(const std::vector<Sample>& all, bool collecting, size_t slowest) {
  std::vector<Sample> samples;
  for (const Sample& s : all) {
    if (s.collecting == collecting) samples.push_back(s);
  }
  if (samples.empty()) return;
  std::printf("\n== automatic collection %s: %zu deals ==\n", collecting ? "on" : "off", samples.size());
  std::map<int, int> counts;
  std::vector<double> ms, mb, moves;
  int unchecked = 0;
  int64_t runs = 0;
  int withRuns = 0;
  for (const Sample& s : samples) {
    runs += s.runs;
    withRuns += s.runs > 0 ? 1 : 0;
    ++counts[s.verdict];
    ms.push_back(s.ms);
    mb.push_back(s.mb);
    // Kept for wins alone, so the percentiles of moves are not pulled down by searches without an
    // answer.
    if (s.verdict == static_cast<int>(solver::Verdict::Winnable)) moves.push_back(s.moves);
    unchecked += s.checked ? 0 : 1;
  }
  for (const auto& [v, n] : counts) {
    std::printf("  %-14s %7d  (%.3f %%)\n", verdictName(v), n, 100.0 * n / static_cast<double>(samples.size()));
  }
  std::printf("  wins whose moves do not win: %d\n", unchecked);
  std::printf("  wins playing a run in one flight: %d (%lld such moves)\n", withRuns, static_cast<long long>(runs));
  std::printf("  time to the verdict, ms:   median %8.2f  p90 %8.2f  p99 %8.2f  p99.9 %8.2f  max %8.2f\n",
              percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99), percentile(ms, 0.999),
              percentile(ms, 1.0));
  std::printf("  peak extra memory, MB:     median %8.2f  p90 %8.2f  p99 %8.2f  p99.9 %8.2f  max %8.2f\n",
              percentile(mb, 0.5), percentile(mb, 0.9), percentile(mb, 0.99), percentile(mb, 0.999),
              percentile(mb, 1.0));
  std::printf("  moves of a win:            median %8.0f  p99 %8.0f  max %8.0f\n", percentile(moves, 0.5),
              percentile(moves, 0.99), percentile(moves, 1.0));
  // Upper edges in ms. A bucket includes its lower edge and not its upper one, so 5 ms counts
  // under "<10 ms". The edges must rise, because the last one is also where the open bucket at the
  // end begins.
  const double edges[] = {5, 10, 20, 50, 100, 250, 500, 1000, 2000};
  std::printf("  time histogram:");
  double low = 0;
  for (double edge : edges) {
    const auto n = std::count_if(ms.begin(), ms.end(), [&](double v) { return v >= low && v < edge; });
    std::printf("  <%g ms: %ld", edge, static_cast<long>(n));
    low = edge;
  }
  std::printf("  >=%g ms: %ld\n", low,
              static_cast<long>(std::count_if(ms.begin(), ms.end(), [&](double v) { return v >= low; })));
  // From here on the samples run from slowest to fastest, which also orders the list of unanswered
  // deals below.
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms > b.ms; });
  std::printf("  slowest:");
  for (size_t i = 0; i < std::min(slowest, samples.size()); ++i) {
    std::printf(" %lld (%.0f ms, %s)", static_cast<long long>(samples[i].deal), samples[i].ms,
                verdictName(samples[i].verdict));
  }
  std::printf("\n  not winnable or not answered:");
  int shown = 0;
  for (const Sample& s : samples) {
    // The count goes up only for deals that are not wins, and goes on past the 60 printed; that is
    // how the last line knows whether to add the dots.
    if (s.verdict != static_cast<int>(solver::Verdict::Winnable) && shown++ < 60) {
      std::printf(" %lld (%s)", static_cast<long long>(s.deal), verdictName(s.verdict));
    }
  }
  std::printf("%s\n", shown > 60 ? " ..." : "");
}

}  // namespace

// Reads the options, gets samples either from raw files or by searching, and reports each
// collection setting. With --merge nothing is searched and no raw file is written.
int main(int argc, char** argv) {
  int64_t from = 1;
  int64_t to = 32000;
  int randomCount = 0;
  uint64_t seed = 1;
  // Half the hardware threads, but at least one: hardware_concurrency may return 0 when the number
  // is not known.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  std::string collection = "both";
  bool fork = true;
  size_t slowest = 10;
  std::string raw;
  std::vector<std::string> merge;
  std::vector<int64_t> listed;
  // Starts from the limits in SolveController; the options below replace single fields.
  solver::Budget budget{SolveController::SOLVE_MAX_ITERATIONS, SolveController::SOLVE_MAX_SECONDS,
                        SolveController::SOLVE_MAX_POSITIONS, SolveController::SOLVE_MAX_MEMORY,
                        SolveController::SOLVE_BEST_FIRST_POSITIONS};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--deals") {
      const std::string v = next();
      const size_t dash = v.find('-');
      from = std::atoll(v.c_str());
      // "100-200" gives 100 and 200, as atoll stops at the dash; "617" alone gives the range 617
      // to 617.
      to = dash == std::string::npos ? from : std::atoll(v.c_str() + dash + 1);
    } else if (a == "--list") {
      // Only these deals, comma-separated.
      std::istringstream items(next());
      std::string item;
      while (std::getline(items, item, ',')) {
        if (!item.empty()) listed.push_back(std::atoll(item.c_str()));
      }
    } else if (a == "--random") {
      randomCount = std::atoi(next().c_str());
      // An empty range, so the default deals are not searched along with the random ones. Options
      // are read in order, so a --deals after --random puts a range back.
      from = 1;
      to = 0;
    } else if (a == "--seed") {
      seed = std::strtoull(next().c_str(), nullptr, 10);
    } else if (a == "--threads") {
      threads = static_cast<unsigned>(std::max(1, std::atoi(next().c_str())));
    } else if (a == "--collection") {
      collection = next();
    } else if (a == "--iterations") {
      budget.iterations = std::atoll(next().c_str());
    } else if (a == "--positions") {
      budget.positions = std::atoll(next().c_str());
    } else if (a == "--best-first") {
      budget.bestFirst = std::atoll(next().c_str());
    } else if (a == "--memory") {
      // Parsed as a fraction, so 0.5 means 524288 bytes.
      budget.memoryBytes = static_cast<size_t>(std::atof(next().c_str()) * 1024 * 1024);
    } else if (a == "--seconds") {
      budget.seconds = std::atof(next().c_str());
    } else if (a == "--for-play") {
      // As solve-from-here asks: a win of single cards where there is one.
      budget.singleCards = true;
    } else if (a == "--no-fork") {
      fork = false;
    } else if (a == "--raw") {
      raw = next();
    } else if (a == "--merge") {
      while (i + 1 < argc && argv[i + 1][0] != '-') merge.push_back(argv[++i]);
    } else if (a == "--slowest") {
      slowest = static_cast<size_t>(std::atoi(next().c_str()));
    } else {
      std::fprintf(stderr, "unknown option %s (see the head of bench/VerdictBench.cpp)\n", a.c_str());
      return 2;
    }
  }

  std::vector<Sample> samples;
  if (!merge.empty()) {
    for (const std::string& file : merge) {
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        Sample s;
        int collecting = 0;
        int checked = 1;
        if (fields >> s.deal >> collecting >> s.verdict >> s.ms >> s.mb >> s.iterations >> s.moves >> checked) {
          // Read apart from the test above, so a line without this last field is still accepted
          // and counts 0 runs.
          fields >> s.runs;
          s.collecting = collecting != 0;
          s.checked = checked != 0;
          samples.push_back(s);
        }
      }
    }
  } else {
    std::vector<int64_t> deals = listed;
    if (listed.empty()) {
      for (int64_t n = from; n <= to; ++n) deals.push_back(n);
    }
    if (randomCount > 0) {
      // The same seed repeats the same draws with the same standard library; the distribution's
      // algorithm is not fixed by the standard, so another library may draw other deals. Draws are
      // independent, so a deal can come up twice.
      std::mt19937_64 random(seed);
      std::uniform_int_distribution<int64_t> pick(numbereddeal::FIRST_DEAL, numbereddeal::LAST_DEAL);
      for (int k = 0; k < randomCount; ++k) deals.push_back(pick(random));
    }
    std::vector<std::pair<int64_t, bool>> jobs;
    for (int64_t n : deals) {
      // "both" passes this test and the next, so each deal becomes two jobs: 32000 deals make
      // 64000 searches.
      if (collection != "on") jobs.emplace_back(n, false);
      if (collection != "off") jobs.emplace_back(n, true);
    }
    // Sized before the threads start. Each job writes its own element and the vector does not move
    // meanwhile, so the results need no lock and keep the order of the jobs.
    samples.resize(jobs.size());
    std::atomic<size_t> nextJob{0};
    std::atomic<size_t> done{0};
    std::mutex printing;
    const auto started = Clock::now();
    auto work = [&] {
      // The atomic counter hands each index to one thread; a thread that gets a slow deal does not
      // hold up the rest.
      for (size_t j = nextJob++; j < jobs.size(); j = nextJob++) {
        samples[j] =
            fork ? inChild(jobs[j].first, jobs[j].second, budget) : measure(jobs[j].first, jobs[j].second, budget);
        const size_t d = ++done;
        if (d % 2000 == 0) {
          std::lock_guard<std::mutex> lock(printing);
          std::fprintf(stderr, "%zu of %zu, %.0f s\n", d, jobs.size(),
                       std::chrono::duration<double>(Clock::now() - started).count());
        }
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    std::printf(
        "%zu searches on %u threads in %.1f s; budget: %lld library iterations, %lld positions, "
        "%.0f MB, %.1f s\n",
        jobs.size(), threads, std::chrono::duration<double>(Clock::now() - started).count(),
        static_cast<long long>(budget.iterations), static_cast<long long>(budget.positions),
        static_cast<double>(budget.memoryBytes) / (1024 * 1024), budget.seconds);
    if (randomCount > 0) {
      std::printf("random deals: %d drawn with seed %llu\n", randomCount, static_cast<unsigned long long>(seed));
    }
    if (!raw.empty()) {
      std::ofstream out(raw);
      for (const Sample& s : samples) {
        // The order of the fields must match the reading under --merge.
        out << s.deal << ' ' << (s.collecting ? 1 : 0) << ' ' << s.verdict << ' ' << s.ms << ' ' << s.mb << ' '
            << s.iterations << ' ' << s.moves << ' ' << (s.checked ? 1 : 0) << ' ' << s.runs << '\n';
      }
    }
  }
  report(samples, false, slowest);
  report(samples, true, slowest);
  return 0;
}
