/*
 * Picks the spooler from an override or the environment, and reads a spool directory's printer
 * files and default entry. ReadPrinters lists and sorts the file names, then parses file by file:
 * ReadSmallFile fetches the bytes and ApplyLine takes one line at a time. Nothing read is kept
 * here, so a repeated call goes to the file system again. The state shared between threads is the
 * override, under its own lock, and an atomic count of file reads. The ANSI conversions depend on
 * the locale in force when they run.
 */
#include "platform/internal/spool_dir_posix.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cwchar>
#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/internal/spooler_seams.h"
#include "platform/testing/spooler_for_testing.h"
#include "platform/utf.h"

namespace plat::spool {
namespace posix {
namespace {

// An open descriptor, closed with its owner.
class FileOwner {
 public:
  explicit FileOwner(int fd) : fd_(fd) {}
  ~FileOwner() { close(fd_); }
  // Not copyable, as two owners would close the same descriptor twice.
  FileOwner(const FileOwner&) = delete;
  FileOwner& operator=(const FileOwner&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Lets a unique_ptr close the listing on every return path; it does not call the deleter for a
// null pointer, so a failed opendir is fine.
struct DirCloser {
  void operator()(DIR* listing) const { closedir(listing); }
};

struct OverrideState {
  std::mutex lock;
  std::optional<std::string> choice;
};
OverrideState overrideState;

std::atomic<uint64_t> printerFileReads{0};

std::string SpoolerChoice() {
  {
    std::lock_guard<std::mutex> hold(overrideState.lock);
    // The text is copied while the lock is held, so a concurrent change of the override cannot
    // touch what the caller gets.
    if (overrideState.choice) return *overrideState.choice;
  }
  const char* env = std::getenv("PELORIN_SPOOLER");
  return env ? env : "";
}

// The whole text must be a number that fits 32 bits, else the result is 0: "0x1F" gives 31, while
// "12a", "-1" and "4294967296" give 0.
uint32_t ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

void ApplyLine(std::string_view line, PrinterEntry* printer, bool* named) {
  // Only the first '=' splits, so "port=a=b" sets the port to "a=b". When a key is repeated, the
  // last line wins.
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view key = line.substr(0, equals);
  std::string_view value = line.substr(equals + 1);
  if (key == "name") {
    printer->name = value;
    *named = true;
  } else if (key == "driver") {
    printer->driver = value;
  } else if (key == "port") {
    printer->port = value;
  } else if (key == "attributes") {
    printer->attributes = ParseNumber(value);
  } else if (key == "status") {
    printer->status = ParseNumber(value);
  } else if (key == "jobs") {
    printer->jobs = ParseNumber(value);
  } else if (value == "fail") {
    if (key == "open") printer->openFails = true;
    if (key == "getprinter") printer->getPrinterFails = true;
    if (key == "notify") printer->notifyFails = true;
  }
}

void StripLineEnd(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

// The whole of a small file, read with plain system calls: a spool directory of
// thousands of printers is read at every start.
bool ReadSmallFile(const std::string& path, std::string* text) {
  int opened;
  // A signal can interrupt open before it yields a descriptor; that is no failure of the file, so
  // it is tried again.
  do {
    opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return false;
  FileOwner fd(opened);
  char buffer[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file, a negative count an error that fails the whole read, whatever
    // was appended before it. A file of 10000 bytes takes reads of 4096, 4096 and 1808, and the
    // short last one ends the loop without another call.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text->append(buffer, static_cast<size_t>(n));
    // Printer files are regular files, which give less than asked for only at
    // their end.
    if (static_cast<size_t>(n) < sizeof buffer) break;
  }
  return ok;
}

}  // namespace

SpoolerKind CurrentSpooler(std::string* dir) {
  std::string choice = SpoolerChoice();
  if (choice.empty() || choice == "cups") return SpoolerKind::kCups;
  // The prefix counts only at the start, and "dir:" with no path after it is no spooler. *dir is
  // written for a spool directory alone.
  if (choice.rfind("dir:", 0) != 0 || choice.size() == 4) return SpoolerKind::kNone;
  *dir = choice.substr(4);
  return SpoolerKind::kDirectory;
}

bool CurrentSpoolDirectory(std::string* dir) {
  return CurrentSpooler(dir) == SpoolerKind::kDirectory;
}

bool ReadPrinterFile(const std::string& path, PrinterEntry* printer) {
  // Counts attempts, failed ones included. Relaxed order is enough, as no other data is published
  // through the counter.
  printerFileReads.fetch_add(1, std::memory_order_relaxed);
  std::string text;
  if (!ReadSmallFile(path, &text)) return false;
  // Parsed into a local entry, so a file that fails leaves *printer untouched, and fields without
  // a line keep their defaults.
  PrinterEntry read;
  read.path = path;
  bool named = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without '\n' is still parsed; taking all of the rest then ends the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ApplyLine(line, &read, &named);
  }
  if (!named) return false;
  *printer = std::move(read);
  return true;
}

bool IsPrinterFileName(const std::string& name) {
  // The strict comparison turns away a file called just ".printer", which has nothing before the
  // ending.
  return name.size() > kPrinterFileEnd.size() && name.ends_with(kPrinterFileEnd);
}

std::string PrinterFileName(const std::string& printerName) {
  return printerName + std::string(kPrinterFileEnd);
}

std::vector<std::string> ListPrinterFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> listing(opendir((dir + "/printers").c_str()));
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing.get())) {
    std::string name = entry->d_name;
    // Only finished files: a writer's temporary file has another ending.
    if (IsPrinterFileName(name)) names.push_back(std::move(name));
  }
  // readdir promises no order; sorting by bytes gives the spooler order that callers rely on.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<PrinterEntry> ReadPrinters(const std::string& dir) {
  std::vector<PrinterEntry> printers;
  for (const std::string& name : ListPrinterFiles(dir)) {
    PrinterEntry printer;
    if (ReadPrinterFile(PrinterFilePath(dir, name), &printer))
      printers.push_back(std::move(printer));
  }
  return printers;
}

bool ReadDefaultEntry(const std::string& dir, std::string* entry) {
  std::ifstream in(dir + "/default", std::ios::binary);
  if (!in) return false;
  std::string line;
  // An empty file gives an empty entry and still succeeds; only a file that does not open fails.
  // getline drops the '\n', leaving a possible '\r' to StripLineEnd.
  std::getline(in, line);
  StripLineEnd(&line);
  *entry = std::move(line);
  return true;
}

std::string PrinterFilePath(const std::string& dir, const std::string& fileName) {
  return dir + "/printers/" + fileName;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool LocaleKeepsAscii() {
  // Probes the current locale with one letter, from a fresh shift state.
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  return std::wcrtomb(bytes, L'A', &state) == 1 && bytes[0] == 'A';
}

std::string Utf8ToAnsi(const std::string& text) {
  if (IsAscii(text) && LocaleKeepsAscii()) return text;
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (size_t at = 0; at < text.size();) {
    char32_t code = NextUtf8CodePoint(text, &at);
    size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
    if (length == static_cast<size_t>(-1)) {
      // After a failed conversion the shift state is unspecified, so it starts afresh before the
      // next character.
      state = std::mbstate_t{};
      out.push_back('?');
    } else {
      out.append(bytes, length);
    }
  }
  return out;
}

std::string AnsiToUtf8(const std::string& text) {
  if (IsAscii(text) && LocaleKeepsAscii()) return text;
  std::string out;
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    wchar_t wide = 0;
    size_t length = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
      state = std::mbstate_t{};
      AppendUtf8(kReplacementCharacter, &out);
      // Steps one byte past an invalid or cut-off sequence, so the loop always advances: in a
      // UTF-8 locale, a three-byte character cut to two bytes gives two replacement characters.
      ++at;
      continue;
    }
    AppendUtf8(static_cast<char32_t>(wide), &out);
    // mbrtowc returns 0 for a zero byte, which still takes up one byte of the text.
    at += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace posix

uint64_t PrinterFileReadsForTesting() {
  return posix::printerFileReads.load();
}

bool SetSpoolerOverrideForTesting(const char* choice) {
  std::lock_guard<std::mutex> hold(posix::overrideState.lock);
  // Null removes the override, so that the environment decides again; any other text is copied,
  // and the caller need not keep it.
  if (choice == nullptr) {
    posix::overrideState.choice.reset();
  } else {
    posix::overrideState.choice = choice;
  }
  return true;
}

namespace seams {
void ResetPlatformSeamsForTesting() {
  SetSpoolerOverrideForTesting(nullptr);
  SetCupsLeaseForTesting(0);
  SetCupsRequestTimeoutForTesting(0);
}
}  // namespace seams

}  // namespace plat::spool
