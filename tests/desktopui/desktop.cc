/*
 * Runs the parts of a private desktop as child processes that meet in one scratch directory.
 * StartBus has to come first: it creates the directory, the fake programs and the probe.
 * StartScreen then sets the display, which dunst receives through its environment, so it belongs
 * before StartDunst. Dunst runs the scripts, which leave files in the directory, and the wait
 * functions poll those files. StopDesktop also clears up a desktop that was only partly started.
 */
#include "tests/desktopui/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/clock.h"
#include "platform/testing/scratch.h"

namespace desktoptest {
namespace fs = std::filesystem;
namespace pt = plat::testing;

namespace {

// The @DIR@ marks in this and the texts below are filled in by WithDir. The policy lets any
// connection own any name and send to any other, so tests can play every role on the bus.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@DIR@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Notifications stay until closed, so the test decides when they go.
constexpr const char* kDunstConfig = R"([global]
    font = DejaVu Sans 10
    origin = top-right
    offset = 12x12
    width = 400
    markup = full
    min_icon_size = 32
    max_icon_size = 32
    frame_width = 2
    show_indicators = no
    dmenu = @DIR@/bin/dmenu
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
[record]
    appname = "*"
    script = @DIR@/bin/record
)";

// Keeps what dunst shows, one file a notification (a replaced one again), named
// so that the names sort in the order shown.
constexpr const char* kRecordScript = R"(#!/bin/sh
f="@DIR@/shown/$(date +%s%N)-$DUNST_ID"
{ printf 'id=%s\n' "$DUNST_ID"; printf 'app=%s\n' "$DUNST_APP_NAME"; printf 'summary=%s\n' "$DUNST_SUMMARY";
  printf 'urgency=%s\n' "$DUNST_URGENCY"; printf 'body=%s' "$DUNST_BODY"; } > "$f.part"
mv "$f.part" "$f"
)";

// Stands in for dmenu: keeps the lines offered, answers with the chosen one.
constexpr const char* kDmenuScript = R"(#!/bin/sh
cat > "@DIR@/menu.part"
choice=$(cat "@DIR@/choice")
[ -n "$choice" ] && grep -m1 -F -- "$choice" "@DIR@/menu.part"
mv "@DIR@/menu.part" "@DIR@/menu"
)";

// Adds one line a call, so the number of lines tells how often a link was opened.
constexpr const char* kOpenerScript = R"(#!/bin/sh
printf '%s\n' "$*" >> "@DIR@/opened"
)";

// The search starts again from the beginning after each replacement, so the directory's own path
// must not contain the mark, or the loop would not end. The 5 is the mark's length.
std::string WithDir(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("@DIR@")) != std::string::npos;)
    text.replace(at, 5, dir);
  return text;
}

bool WriteScript(const Desktop& d, const std::string& name, const char* text) {
  std::string path = d.dir + "/bin/" + name;
  if (!pt::WriteWholeFile(path, WithDir(text, d.dir))) return false;
  std::error_code error;
  // The file has to be executable, as dunst starts these scripts as programs.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

// Takes the first regular file of that name along the test's own PATH, not the desktop's, so the
// fakes in bin are not found here. Empty entries are passed over; no hit gives an empty string.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream entries(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(entries, dir, ':');) {
    std::error_code error;
    fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

// The environment is put together at this moment, so a program started before StartScreen gets an
// empty DISPLAY.
pt::Child* StartProgram(const Desktop& d, std::vector<std::string> argv) {
  argv[0] = FindProgram(argv[0]);
  pt::ChildSpec setup;
  setup.argv = std::move(argv);
  setup.replaceEnvironment = true;
  setup.environment = pt::EnvironmentWith(DesktopEnvironment(d));
  setup.workingDirectory = d.dir;
  return pt::StartChild(setup);
}

// The condition is tried before the clock is read, so it runs at least once even with a timeout of
// 0. A slow condition can carry the wait past its deadline.
template <class Ready>
bool WaitFor(uint32_t timeoutMs, Ready ready) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (!ready()) {
    if (plat::GetTickCount() >= deadline) return false;
    plat::Sleep(20);
  }
  return true;
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, and an empty text
// gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

Shown ReadShown(const std::string& path) {
  Shown s;
  std::string text = pt::ReadWholeFile(path);
  // The body comes last and may span lines, so only the text before it is split into fields. With
  // "id=3\nbody=Hi\nid=7" the id is 3 and the body is "Hi\nid=7"; the 6 skips the newline and
  // "body=".
  size_t body = text.find("\nbody=");
  for (const std::string& line : Lines(text.substr(0, body))) {
    if (line.rfind("id=", 0) == 0) s.id = static_cast<uint32_t>(std::atol(line.c_str() + 3));
    if (line.rfind("app=", 0) == 0) s.app = line.substr(4);
    if (line.rfind("summary=", 0) == 0) s.summary = line.substr(8);
    if (line.rfind("urgency=", 0) == 0) s.urgency = line.substr(8);
  }
  if (body != std::string::npos) s.body = text.substr(body + 6);
  return s;
}

std::vector<Shown> AllShown(const Desktop& d) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(d.dir + "/shown", error)) {
    // The record script writes under a .part name and renames when done, so leaving those out
    // means that only complete files are read.
    if (entry.path().extension() != ".part") files.push_back(entry.path().string());
  }
  // The names begin with the time in nanoseconds, so sorting them puts the oldest first.
  std::sort(files.begin(), files.end());
  std::vector<Shown> shown;
  for (const std::string& f : files)
    shown.push_back(ReadShown(f));
  return shown;
}

// Clearing the caller's pointer keeps a second stop from releasing the same child twice.
void Stop(pt::Child** child) {
  if (*child != nullptr) pt::ReleaseChild(*child);
  *child = nullptr;
}

}  // namespace

std::string MissingPrograms() {
  std::string missing;
  for (const char* name : {"dbus-daemon", "dbus-send", "Xvfb", "dunst", "dunstctl"}) {
    if (FindProgram(name).empty()) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  return missing;
}

bool StartBus(Desktop* d, const std::string& tag, std::string* why) {
  d->dir = pt::MakeScratchDirectory("desktop-" + tag);
  // The scripts write into these directories but do not create them.
  for (const char* sub : {"bin", "shown"})
    fs::create_directories(d->dir + "/" + sub);
  d->busAddress = "unix:path=" + d->dir + "/bus";
  std::string config = d->dir + "/bus.conf";
  bool written =
      pt::WriteWholeFile(config, WithDir(kBusConfig, d->dir)) &&
      WriteScript(*d, "record", kRecordScript) && WriteScript(*d, "dmenu", kDmenuScript) &&
      WriteScript(*d, "xdg-open", kOpenerScript) && pt::WriteWholeFile(d->dir + "/choice", "");
  if (!written) {
    *why = "the desktop's files could not be written in " + d->dir;
    return false;
  }
  // With --nofork the daemon stays the process started here, so ending the child ends the bus.
  d->bus = StartProgram(*d, {"dbus-daemon", "--config-file=" + config, "--nofork", "--nosyslog"});
  bool up = d->bus != nullptr && WaitFor(kDesktopWaitMs, [d] {
              // The socket's file can exist before the daemon accepts connections, so opening the
              // probe is part of what is retried. A failed attempt leaves a null bus and nothing
              // to release.
              return fs::exists(d->dir + "/bus") && OpenProbe(&d->probe, d->busAddress);
            });
  if (!up) *why = "dbus-daemon did not start: " + (d->bus ? pt::ChildErrors(d->bus) : "");
  return up;
}

bool StartScreen(Desktop* d, std::string* why) {
  // Xvfb takes the first free display itself and names it on descriptor 3.
  std::string numberFile = d->dir + "/display";
  // The shell is needed only to open descriptor 3 on the number file. Its exec makes Xvfb the
  // child itself, so that Stop ends the server and not just a shell. The second "sh" becomes $0,
  // which makes the directory $1 and the file $2.
  d->screen = StartProgram(*d, {"sh", "-c",
                                "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 800x480x24 "
                                "-fbdir \"$1\" 3>\"$2\"",
                                "sh", d->dir, numberFile});
  std::string number;
  bool up = d->screen != nullptr && WaitFor(kDesktopWaitMs, [&] {
              number = pt::ReadWholeFile(numberFile);
              // The newline shows that the number is complete; without this test "1" could be
              // taken from a display "12".
              return number.find('\n') != std::string::npos;
            });
  if (!up) {
    *why = "Xvfb did not start: " + (d->screen ? pt::ChildErrors(d->screen) : "");
    return false;
  }
  // "12\n" becomes ":12".
  d->display = ":" + number.substr(0, number.find('\n'));
  d->screenFile = d->dir + "/Xvfb_screen0";
  return true;
}

bool StartDunst(Desktop* d, std::string* why) {
  std::string config = d->dir + "/dunstrc";
  if (!pt::WriteWholeFile(config, WithDir(kDunstConfig, d->dir))) {
    *why = "no dunst configuration";
    return false;
  }
  d->dunst = StartProgram(*d, {"dunst", "-config", config});
  // Owning the notification name is the sign that dunst is ready for requests; a running process
  // alone would not show it.
  bool up = d->dunst != nullptr &&
            WaitForOwner(d->probe, "org.freedesktop.Notifications", kDesktopWaitMs);
  if (!up) *why = "dunst did not start: " + (d->dunst ? pt::ChildErrors(d->dunst) : "");
  return up;
}

bool StartWatcher(Desktop* d, std::string* why) {
  d->watcher = pt::StartChild(
      pt::ChildSpec{{SNI_WATCHER_PATH}, true, pt::EnvironmentWith(DesktopEnvironment(*d)), d->dir});
  bool up = d->watcher != nullptr &&
            !WaitForOutputLines(d->watcher, "watching", 1, kDesktopWaitMs).empty();
  if (!up)
    *why = "the watcher stand-in did not start: " + (d->watcher ? pt::ChildErrors(d->watcher) : "");
  return up;
}

void StopDesktop(Desktop* d, bool keepDirectory) {
  CloseProbe(&d->probe);
  // The bus goes last, because the other parts are its clients. Parts that were never started are
  // null and are skipped.
  for (pt::Child** child : {&d->watcher, &d->dunst, &d->screen, &d->bus})
    Stop(child);
  // A killed X server leaves its lock and socket behind.
  if (!d->display.empty()) {
    std::error_code error;
    // The display ":12" gives "/tmp/.X12-lock". Errors are ignored, as the files may be gone
    // already.
    fs::remove("/tmp/.X" + d->display.substr(1) + "-lock", error);
    fs::remove("/tmp/.X11-unix/X" + d->display.substr(1), error);
  }
  if (!keepDirectory && !d->dir.empty()) pt::RemoveScratchDirectory(d->dir);
}

// The scratch bin directory leads the PATH, so dunst and the client find the fake dmenu and
// xdg-open before any installed ones. The configuration home is the scratch directory too, which
// keeps the user's own settings out.
std::vector<std::string> DesktopEnvironment(const Desktop& d) {
  const char* path = std::getenv("PATH");
  return {"DBUS_SESSION_BUS_ADDRESS=" + d.busAddress, "DISPLAY=" + d.display,
          "XDG_CONFIG_HOME=" + d.dir,
          "PATH=" + d.dir + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")};
}

// When the time runs out, the result of the last look is returned, so the caller must check the
// size.
std::vector<Shown> WaitForShown(const Desktop& d, size_t count, uint32_t timeoutMs) {
  std::vector<Shown> shown;
  WaitFor(timeoutMs, [&] {
    shown = AllShown(d);
    return shown.size() >= count;
  });
  return shown;
}

bool Dunstctl(const Desktop& d, const std::vector<std::string>& args, std::string* out) {
  pt::ChildSpec setup;
  setup.argv = {FindProgram("dunstctl")};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.replaceEnvironment = true;
  setup.environment = pt::EnvironmentWith(DesktopEnvironment(d));
  pt::ChildResult result = pt::RunChild(setup, kDesktopWaitMs);
  // The output is handed over even when the command failed; the return value alone tells whether
  // it counts.
  if (out != nullptr) *out = result.out;
  return result.ended && result.exitCode == 0;
}

int DisplayedCount(const Desktop& d) {
  std::string out;
  if (!Dunstctl(d, {"count", "displayed"}, &out) || out.empty()) return -1;
  return std::atoi(out.c_str());
}

// A failed dunstctl counts as -1, which matches no real count, so the wait simply tries again. One
// try may itself take up to kDesktopWaitMs.
bool WaitForDisplayedCount(const Desktop& d, int count, uint32_t timeoutMs) {
  return WaitFor(timeoutMs, [&] { return DisplayedCount(d) == count; });
}

std::vector<std::string> ChooseInContextMenu(const Desktop& d, const std::string& choice) {
  std::error_code error;
  // The old menu file must go first, or the wait below would find it at once and return the lines
  // of an earlier menu. The choice is written before the menu opens because the fake dmenu reads
  // it as soon as it runs.
  fs::remove(d.dir + "/menu", error);
  pt::WriteWholeFile(d.dir + "/choice", choice);
  if (!Dunstctl(d, {"context"})) return {};
  // The fake moves the file into place as its last step, so once it exists it holds every line.
  pt::WaitForFile(d.dir + "/menu", kDesktopWaitMs);
  return Lines(pt::ReadWholeFile(d.dir + "/menu"));
}

// The file grows for as long as the desktop lives, so count includes links opened earlier in the
// test.
std::vector<std::string> WaitForOpened(const Desktop& d, size_t count, uint32_t timeoutMs) {
  std::vector<std::string> opened;
  WaitFor(timeoutMs, [&] {
    opened = Lines(pt::ReadWholeFile(d.dir + "/opened"));
    return opened.size() >= count;
  });
  return opened;
}

std::vector<std::string> WaitForOutputLines(pt::Child* child, const std::string& prefix,
                                            size_t count, uint32_t timeoutMs) {
  std::vector<std::string> found;
  pt::WaitChildOutput(
      child,
      [&](const std::string& out) {
        // The condition may run many times over growing output, so the list is built anew each
        // time; otherwise earlier lines would count twice.
        found.clear();
        for (const std::string& line : Lines(out)) {
          if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found.size() >= count;
      },
      timeoutMs);
  return found;
}

}  // namespace desktoptest
