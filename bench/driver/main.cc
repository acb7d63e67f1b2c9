// The benchmark driver: every measurement of the client and the launcher beside
// the programs that do only the essential work, each repeated, in one run.
//
//   pelorin_bench [quick] OUT_DIR
//
// Writes OUT_DIR/results.json, results.md (the table) and plot.dat, and prints
// the table.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "bench/driver/cups_runs.h"
#include "bench/driver/launcher_runs.h"
#include "bench/driver/process_posix.h"
#include "bench/driver/report.h"
#include "bench/driver/runs.h"
#include "bench/driver/wire.h"
#include "platform/net.h"
#include "platform/testing/scratch.h"

namespace bench {
namespace {

namespace pt = plat::testing;

struct CountPlan {
  int printers;
  int changes;
};

// What one mode measures. There must be at least two counts: the memory per printer is the
// difference between the last two.
struct Plan {
  std::string mode;
  int repetitions;
  std::vector<CountPlan> counts;  // the first has one printer, the last the most
  std::vector<size_t> alertSizes;
  size_t alertBytes;
};

// CUPS queues of the private schedulers.
constexpr int kCupsQueues = 300;

// Changes per run fall with the count, as each costs more; one printer gets
// enough of them for a 99th percentile.
Plan FullPlan() {
  return Plan{"full",
              5,
              {{1, 200}, {10, 100}, {100, 50}, {500, 20}, {1000, 8}, {3000, 3}},
              {100, 10 * 1024, 100 * 1024, 1024 * 1024},
              4 * 1024 * 1024};
}

// Keeps the same highest count as the full plan, but its memory rows compare 3000 printers with
// 500, where the full plan compares 3000 with 1000.
Plan QuickPlan() {
  return Plan{"quick",
              3,
              {{1, 100}, {500, 10}, {3000, 2}},
              {100, 10 * 1024, 100 * 1024, 1024 * 1024},
              2 * 1024 * 1024};
}

// CUPS: queues, runs, changes per run (a pulled one takes half a pull interval
// on average), and the idle runs with the seconds each is measured over.
CupsPlan FullCupsPlan() {
  return CupsPlan{kCupsQueues, 5, 50, 12, 2, 60};
}

CupsPlan QuickCupsPlan() {
  return CupsPlan{kCupsQueues, 3, 20, 8, 1, 30};
}

// The settings among this many keys of the registry file, and alerts sent at once.
constexpr int kRegistryKeys = 40000;
constexpr int kAlertsAtOnce = 20;

const char* SideName(Side side) {
  return side == Side::kProject ? "project" : "baseline";
}

// All runs of one side at one count.
using Runs = std::vector<RunFigures>;

// The outer index of project and baseline is the count's place in the plan, the inner one the
// repetition. The launcher and CUPS members are filled by other threads while the client runs go
// on, so they may be read only after those threads are joined.
struct Collected {
  std::vector<Runs> project;  // by count index
  std::vector<Runs> baseline;
  Runs registryProject;  // one printer, the large registry, the alerts at once
  Runs registryBaseline;
  Runs emptyProject;  // no printers: the descriptors every client has
  Runs emptyBaseline;
  std::vector<LauncherFigures> launcherProject;
  std::vector<LauncherFigures> launcherBaseline;
  CupsPlan cupsPlan;
  CupsResults cups;
};

// Takes one value from each run that succeeded and summarises them: with 5 runs of which one
// failed, the spread is over 4. If all failed, Summarize gets an empty list.
template <typename Figures, typename Take>
Spread Over(const std::vector<Figures>& runs, Take take) {
  std::vector<double> values;
  for (const Figures& f : runs) {
    if (f.ok) values.push_back(take(f));
  }
  return Summarize(values);
}

// Divides to whole units and drops the rest: 100 gives "100 B", 10240 gives "10 KiB", 1048576
// gives "1 MiB", but 1536 gives "1 KiB".
std::string Kib(size_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                              : std::to_string(bytes / 1024) + " KiB";
}

std::string RegistryKeys() {
  return std::to_string(kRegistryKeys) + " registry keys";
}

std::string Printers(int n) {
  return std::to_string(n) + (n == 1 ? " printer" : " printers");
}

void AddRow(Report* report, const std::string& id, const std::string& label, Spread project,
            Spread baseline) {
  report->rows.push_back(Row{id, label, std::move(project), std::move(baseline)});
}

// Memory per printer from the runs of the most printers and of the count before
// it, pairing runs of the same repetition: what one more printer costs, with the
// same code run in both (a run of one printer or none runs less of it, and the
// one-printer run has had alerts, whose memory a client may keep).
Spread PerPrinter(const Runs& most, const Runs& fewer, int printers, long RunFigures::*kb) {
  std::vector<double> values;
  for (size_t r = 0; r < most.size() && r < fewer.size(); ++r) {
    // Both runs of a pair must have succeeded and have a figure that is not negative; otherwise
    // the pair is left out, and the others still count.
    if (!most[r].ok || !fewer[r].ok || most[r].*kb < 0 || fewer[r].*kb < 0) continue;
    // Turns units of 1024 bytes into units of 1000 and shares them among the added printers. With
    // 3000 printers against 1000, a difference of 40000 becomes 40960 KB, and over 2000 printers
    // 20.48 KB each. The result may be negative if the larger run used less.
    values.push_back(static_cast<double>(most[r].*kb - fewer[r].*kb) * 1024.0 / 1000.0 / printers);
  }
  return Summarize(values);
}

// Fills report->series as well as rows, one point for each count in the plan's order.
// AddMostPrinterRows reads the last point, so this must run before it.
void AddCountRows(const Plan& plan, const Collected& c, Report* report) {
  for (size_t i = 0; i < plan.counts.size(); ++i) {
    int n = plan.counts[i].printers;
    auto cpu = [](const RunFigures& f) { return f.cpuPerChangeMs; };
    // One median for each run; the row then shows the spread of these medians, not one median over
    // the changes of all runs together.
    auto latency = [](const RunFigures& f) { return Median(f.latenciesMs); };
    auto opening = [](const RunFigures& f) { return f.openingMs; };
    SeriesPoint point{n,
                      Over(c.project[i], cpu),
                      Over(c.baseline[i], cpu),
                      Over(c.project[i], latency),
                      Over(c.baseline[i], latency),
                      Over(c.project[i], opening),
                      Over(c.baseline[i], opening)};
    report->series.push_back(point);
    AddRow(report, "cpu_per_change_" + std::to_string(n),
           "CPU per queue change, " + Printers(n) + " (ms)", point.projectCpu, point.baselineCpu);
  }
  // A second pass, so that the CPU rows of all counts stand together in the table, followed by the
  // latency rows.
  for (const SeriesPoint& point : report->series) {
    AddRow(report, "change_to_wire_" + std::to_string(point.printers),
           "change to QUEUE on the wire, last of " + Printers(point.printers) + ", median (ms)",
           point.projectLatency, point.baselineLatency);
  }
}

void AddOnePrinterRows(const Plan& plan, const Collected& c, Report* report) {
  // The first count is the one whose runs are given alert sizes, so the alert rows below can be
  // made from no other count.
  const Runs& p = c.project.front();
  const Runs& b = c.baseline.front();
  auto p99 = [](const RunFigures& f) { return Percentile(f.latenciesMs, 99); };
  auto worst = [](const RunFigures& f) { return Percentile(f.latenciesMs, 100); };
  AddRow(report, "change_to_wire_1_p99", "change to wire, 1 printer, p99 (ms)", Over(p, p99),
         Over(b, p99));
  AddRow(report, "change_to_wire_1_max", "change to wire, 1 printer, maximum (ms)", Over(p, worst),
         Over(b, worst));
  for (size_t k = 0; k < plan.alertSizes.size(); ++k) {
    // Index k is the place in plan.alertSizes. A failed run may have fewer entries, but Over
    // passes it by before this is called.
    auto perMiB = [k](const RunFigures& f) { return f.alertCpuMsPerMiB[k]; };
    AddRow(report, "alert_cpu_per_mib_" + std::to_string(plan.alertSizes[k]),
           "CPU per MiB of ALERT, " + Kib(plan.alertSizes[k]) + " values (ms)", Over(p, perMiB),
           Over(b, perMiB));
  }
  auto start = [](const RunFigures& f) { return f.startToFirstByteMs; };
  AddRow(report, "start_to_first_byte", "start to first byte on the wire, no other client (ms)",
         Over(p, start), Over(b, start));
}

void AddMostPrinterRows(const Plan& plan, const Collected& c, Report* report) {
  int most = plan.counts.back().printers;
  const Runs& p = c.project.back();
  const Runs& b = c.baseline.back();
  auto fds = [](const RunFigures& f) { return static_cast<double>(f.descriptors); };
  // The point of the highest count, put there by AddCountRows; the opening's spreads are reused
  // from it instead of being worked out again.
  const SeriesPoint& last = report->series.back();
  AddRow(report, "opening_" + std::to_string(most), "opening sequence, " + Printers(most) + " (ms)",
         last.projectOpening, last.baselineOpening);
  AddRow(report, "descriptors_0", "file descriptors, " + Printers(0), Over(c.emptyProject, fds),
         Over(c.emptyBaseline, fds));
  AddRow(report, "descriptors_" + std::to_string(most), "file descriptors, " + Printers(most),
         Over(p, fds), Over(b, fds));
  // The count just before the highest. In the full plan, with six counts, this is index 4, or 1000
  // printers, and the memory is shared among 3000 - 1000 = 2000.
  size_t before = plan.counts.size() - 2;
  int fewer = plan.counts[before].printers;
  std::string range = Printers(fewer) + " to " + std::to_string(most) + " (KB)";
  AddRow(report, "pss_per_printer", "memory (PSS) per printer, " + range,
         PerPrinter(p, c.project[before], most - fewer, &RunFigures::pssKb),
         PerPrinter(b, c.baseline[before], most - fewer, &RunFigures::pssKb));
  // Without the pages of files mapped (the programs and their libraries), whose
  // share moves with whatever else maps them at the time.
  AddRow(report, "anon_pss_per_printer", "memory (PSS of anonymous pages) per printer, " + range,
         PerPrinter(p, c.project[before], most - fewer, &RunFigures::anonPssKb),
         PerPrinter(b, c.baseline[before], most - fewer, &RunFigures::anonPssKb));
}

void AddLauncherRows(const Collected& c, Report* report) {
  auto wakeUps = [](const LauncherFigures& f) { return f.wakeUps; };
  auto cpu = [](const LauncherFigures& f) { return f.cpuMs; };
  auto wall = [](const LauncherFigures& f) { return f.wallS; };
  AddRow(report, "launcher_wake_ups", "launcher, 20 s of waiting: wake-ups in all",
         Over(c.launcherProject, wakeUps), Over(c.launcherBaseline, wakeUps));
  AddRow(report, "launcher_cpu", "launcher, 20 s of waiting: CPU (ms)",
         Over(c.launcherProject, cpu), Over(c.launcherBaseline, cpu));
  AddRow(report, "launcher_wall", "launcher, start to end (s)", Over(c.launcherProject, wall),
         Over(c.launcherBaseline, wall));
}

// A note does more than inform: Main exits with 1 if there is any. Notes are added without a lock,
// so only the main thread may call this.
void Note(Report* report, const std::string& text) {
  std::fprintf(stderr, "bench: %s\n", text.c_str());
  report->notes.push_back(text);
}

// Both sides must have sent the same opening for the same printers, or the
// baseline would not be doing the same work.
void CompareOpenings(const Plan& plan, const Collected& c, Report* report) {
  // Takes the first successful run of each side at each count and compares the bytes. A count
  // where one side has none is passed over here; RunAndNote has already noted those failures.
  for (size_t i = 0; i < plan.counts.size(); ++i) {
    const RunFigures* p = nullptr;
    const RunFigures* b = nullptr;
    for (const RunFigures& f : c.project[i])
      if (f.ok && p == nullptr) p = &f;
    for (const RunFigures& f : c.baseline[i])
      if (f.ok && b == nullptr) b = &f;
    if (p != nullptr && b != nullptr && p->opening != b->opening) {
      Note(report, "the openings differ at " + Printers(plan.counts[i].printers));
    }
  }
}

// A failed run is noted and still returned. Collect stores it in its place, so the index stays the
// repetition, which PerPrinter relies on when it pairs runs.
RunFigures RunAndNote(Side side, const RunPlan& run, const Setup& setup, const std::string& tag,
                      const std::string& what, int repetition, const Plan& plan, Report* report) {
  auto began = Clock::now();
  RunFigures f = RunOnce(side, run, setup, tag);
  std::fprintf(stderr, "bench: run %d/%d, %s, %s: %s (%.1f s)\n", repetition + 1, plan.repetitions,
               what.c_str(), SideName(side), f.ok ? "ok" : f.error.c_str(),
               MsBetween(began, Clock::now()) / 1000);
  if (!f.ok) {
    Note(report, std::string(SideName(side)) + ", " + what + ", run " +
                     std::to_string(repetition + 1) + ": " + f.error);
  }
  return f;
}

void Collect(const Plan& plan, const Setup& setup, Collected* c, Report* report) {
  c->project.assign(plan.counts.size(), Runs{});
  c->baseline.assign(plan.counts.size(), Runs{});
  // Repetitions are the outer loop and the two sides follow each other directly, so a slow change
  // in the machine's load touches all counts and both sides instead of falling on one.
  for (int r = 0; r < plan.repetitions; ++r) {
    for (size_t i = 0; i < plan.counts.size(); ++i) {
      RunPlan run{plan.counts[i].printers, plan.counts[i].changes, {}, plan.alertBytes};
      // Alerts go only with the first count. The other runs get an empty list, so their memory is
      // measured without alerts before it.
      if (i == 0) run.alertSizes = plan.alertSizes;
      for (Side side : {Side::kProject, Side::kBaseline}) {
        // Made of the side's first letter, the count and the repetition: the project with 3000
        // printers in the third repetition is p3000-2. The empty and registry runs below use 0 and
        // reg in place of the count, which keeps the tags apart.
        std::string tag = std::string(SideName(side)).substr(0, 1) + std::to_string(run.printers) +
                          "-" + std::to_string(r);
        RunFigures f = RunAndNote(side, run, setup, tag, Printers(run.printers), r, plan, report);
        (side == Side::kProject ? c->project : c->baseline)[i].push_back(std::move(f));
      }
    }
    // No printers, no changes and no alerts: what is left is what a connected program holds by
    // itself, used for the descriptor rows.
    RunPlan empty{0, 0, {}, 0};
    for (Side side : {Side::kProject, Side::kBaseline}) {
      std::string tag = std::string(SideName(side)).substr(0, 1) + "0-" + std::to_string(r);
      RunFigures f = RunAndNote(side, empty, setup, tag, Printers(0), r, plan, report);
      (side == Side::kProject ? c->emptyProject : c->emptyBaseline).push_back(std::move(f));
    }
    // One printer and no changes: this run is for the time to the first byte and for the alerts
    // sent together, both with a large registry.
    RunPlan registry{1, 0, {}, 0, kRegistryKeys, kAlertsAtOnce};
    for (Side side : {Side::kProject, Side::kBaseline}) {
      std::string tag = std::string(SideName(side)).substr(0, 1) + "reg-" + std::to_string(r);
      RunFigures f =
          RunAndNote(side, registry, setup, tag, "40,000 registry keys", r, plan, report);
      (side == Side::kProject ? c->registryProject : c->registryBaseline).push_back(std::move(f));
    }
  }
}

void AddCupsRows(const Collected& c, Report* report) {
  const CupsResults& cups = c.cups;
  // Failures are noted here and not where they happen, because the CUPS runs know nothing of the
  // report.
  for (const CupsFigures& f : cups.openings)
    if (!f.ok) Note(report, "CUPS run: " + f.error);
  for (const CupsFigures& f : cups.openings) {
    // A run is ok only when both openings were read, so a failed one is not also reported as a
    // difference. One note is enough, hence the break.
    if (f.ok && f.opening != f.baselineOpening) {
      Note(report, "the CUPS openings of the client and bl_cups_open differ");
      break;
    }
  }
  std::string queues = std::to_string(kCupsQueues) + " CUPS queues";
  const std::vector<CupsFigures>& o = cups.openings;
  AddRow(report, "cups_opening_baseline_" + std::to_string(kCupsQueues),
         "CUPS: opening, " + queues + ", beside bl_cups_open (ms)",
         Over(o, [](const CupsFigures& f) { return f.openingMs; }),
         Over(o, [](const CupsFigures& f) { return f.baselineOpeningMs; }));
  // The client's figures are the same as in the row above; only what stands beside them changes.
  // The ids differ so that both rows can be found.
  AddRow(report, "cups_opening_" + std::to_string(kCupsQueues),
         "CUPS: opening, " + queues + ", beside lpstat -l -p (ms)",
         Over(o, [](const CupsFigures& f) { return f.openingMs; }),
         Over(o, [](const CupsFigures& f) { return f.lpstatMs; }));
  auto requests = [](const CupsFigures& f) { return static_cast<double>(f.openingRequests); };
  AddRow(
      report, "cups_opening_requests_baseline_" + std::to_string(kCupsQueues),
      "CUPS: IPP requests of the opening, " + queues + ", beside bl_cups_open", Over(o, requests),
      Over(o, [](const CupsFigures& f) { return static_cast<double>(f.baselineOpeningRequests); }));
  AddRow(report, "cups_opening_requests_" + std::to_string(kCupsQueues),
         "CUPS: IPP requests of the opening, " + queues + ", beside lpstat -l -p",
         Over(o, requests),
         Over(o, [](const CupsFigures& f) { return static_cast<double>(f.lpstatRequests); }));
  auto median = [](const CupsChangeFigures& f) { return Median(f.latenciesMs); };
  auto p99 = [](const CupsChangeFigures& f) { return Percentile(f.latenciesMs, 99); };
  for (Delivery d : {Delivery::kPushed, Delivery::kPulled}) {
    const auto& byDelivery = cups.changes[static_cast<int>(d)];
    const auto& idle = cups.idle[static_cast<int>(d)];
    // Index 0 is the client and 1 the baseline, following the order of CupsSide; the rows below
    // rely on it for their two columns.
    for (const auto* side : {&byDelivery[0], &byDelivery[1]})
      for (const CupsChangeFigures& f : *side)
        if (!f.ok) Note(report, "CUPS change run: " + f.error);
    for (const auto* side : {&idle[0], &idle[1]})
      for (const CupsIdleFigures& f : *side)
        if (!f.ok) Note(report, "CUPS idle run: " + f.error);
    std::string how = d == Delivery::kPushed ? "pushed" : "pulled";
    // Used for the label only. The plan gives the number, so it must be the one the runs were made
    // with.
    int changes = d == Delivery::kPushed ? c.cupsPlan.pushedChanges : c.cupsPlan.pulledChanges;
    std::string over = std::to_string(changes) + " changes";
    AddRow(report, "cups_change_to_wire_" + how,
           "CUPS: change to QUEUE on the wire, " + how + ", median of " + over + " (ms)",
           Over(byDelivery[0], median), Over(byDelivery[1], median));
    AddRow(report, "cups_change_to_wire_" + how + "_p99",
           "CUPS: change to QUEUE on the wire, " + how + ", p99 of " + over + " (ms)",
           Over(byDelivery[0], p99), Over(byDelivery[1], p99));
    // Pulled, the pulls go on whether anything changes or not: counted as idle.
    auto requests = [](const CupsChangeFigures& f) { return f.requestsPerChange; };
    if (d == Delivery::kPushed) {
      AddRow(report, "cups_change_requests_" + how, "CUPS: IPP requests per change, " + how,
             Over(byDelivery[0], requests), Over(byDelivery[1], requests));
    }
    auto perMinute = [](const CupsIdleFigures& f) { return f.requestsPerMinute; };
    auto wakeUps = [](const CupsIdleFigures& f) { return f.wakeUpsPerMinute; };
    AddRow(report, "cups_idle_requests_" + how, "CUPS: idle, " + how + ", IPP requests per minute",
           Over(idle[0], perMinute), Over(idle[1], perMinute));
    AddRow(report, "cups_idle_wake_ups_" + how, "CUPS: idle, " + how + ", wake-ups per minute",
           Over(idle[0], wakeUps), Over(idle[1], wakeUps));
  }
}

// Both rows come from the registry runs alone; the start on a small registry has its own row, made
// by AddOnePrinterRows.
void AddRegistryRows(const Collected& c, Report* report) {
  auto start = [](const RunFigures& f) { return f.startToFirstByteMs; };
  auto alerts = [](const RunFigures& f) { return f.alertsToCloseMs; };
  AddRow(report, "start_to_first_byte_registry",
         "start to first byte, settings among " + RegistryKeys() + " (ms)",
         Over(c.registryProject, start), Over(c.registryBaseline, start));
  AddRow(report, "alerts_at_once_registry",
         std::to_string(kAlertsAtOnce) + " alerts at once to the close, settings among " +
             RegistryKeys() + " (ms)",
         Over(c.registryProject, alerts), Over(c.registryBaseline, alerts));
}

int Main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
  // With quick, a directory must follow: "pelorin_bench quick" alone has argc 2 where 3 is needed
  // and prints the usage, so quick is not taken as the directory.
  if (argc != (quick ? 3 : 2)) {
    std::fprintf(stderr, "usage: pelorin_bench [quick] OUT_DIR\n");
    return 2;
  }
  std::string outDir = argv[argc - 1];
  IgnoreBrokenPipes();
  uint16_t granted = 0;
  plat::net::Startup(0x0002, &granted);
  Plan plan = quick ? QuickPlan() : FullPlan();
  Setup setup{pt::ProgramBeside(""), pt::MakeScratchDirectory("bench")};
  if (setup.scratch.empty()) return 1;
  // Program paths are made as binDir + "/name", so a trailing slash is dropped first.
  if (!setup.binDir.empty() && setup.binDir.back() == '/') setup.binDir.pop_back();

  auto began = Clock::now();
  Report report;
  report.mode = plan.mode;
  report.repetitions = plan.repetitions;
  Collected collected;
  // The launchers mostly sleep: they wait beside the client's runs.
  std::thread launchers(RunLaunchers, std::cref(setup), plan.repetitions,
                        &collected.launcherProject, &collected.launcherBaseline);
  // So do the idle CUPS runs, on schedulers of their own.
  collected.cupsPlan = quick ? QuickCupsPlan() : FullCupsPlan();
  // Reads cupsPlan by reference, which is why the plan is set before this line and must not change
  // while the thread runs.
  std::thread cupsIdle(RunCupsIdle, std::cref(setup.binDir), std::cref(setup.scratch),
                       std::cref(collected.cupsPlan), &collected.cups);
  Collect(plan, setup, &collected, &report);
  // Writes the openings and changes of the same CupsResults whose idle part the other thread is
  // filling. The two touch different members, so they need no lock.
  RunCupsOpeningsAndChanges(setup.binDir, setup.scratch, collected.cupsPlan, &collected.cups);
  // Nothing below may move above these joins: the rows read what the threads write, and the
  // scratch directory must outlast the programs running in it.
  launchers.join();
  cupsIdle.join();
  for (const auto* side : {&collected.launcherProject, &collected.launcherBaseline}) {
    for (const LauncherFigures& f : *side)
      if (!f.ok) Note(&report, "launcher run: " + f.error);
  }
  // From here the order sets the order of the rows, and AddCountRows has to come before
  // AddMostPrinterRows, which uses its series.
  CompareOpenings(plan, collected, &report);
  AddCountRows(plan, collected, &report);
  AddOnePrinterRows(plan, collected, &report);
  AddMostPrinterRows(plan, collected, &report);
  AddRegistryRows(collected, &report);
  AddCupsRows(collected, &report);
  AddLauncherRows(collected, &report);
  report.seconds = MsBetween(began, Clock::now()) / 1000;
  // The figures are in memory by now, and the output directory is made separately, so the reports
  // lose nothing by this.
  pt::RemoveScratchDirectory(setup.scratch);

  std::filesystem::create_directories(outDir);
  pt::WriteWholeFile(outDir + "/results.json", Json(report));
  pt::WriteWholeFile(outDir + "/results.md", MarkdownTable(report));
  pt::WriteWholeFile(outDir + "/plot.dat", PlotData(report));
  std::printf("%s", TextTable(report).c_str());
  std::printf("(%s, %d runs each, %.0f s)\n", plan.mode.c_str(), plan.repetitions, report.seconds);
  // The reports are written and printed in either case; 1 tells that some run failed or that
  // openings differed, so the table may rest on fewer runs than planned.
  return report.notes.empty() ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  return bench::Main(argc, argv);
}
