/*
 * Creates the objects behind open printers and tracks which file each was last found in. The file
 * it was opened from stays in the object; a different one goes into a shared, locked map keyed by
 * the object's address, with the moved flag telling whether to look there.
 */
#include "platform/internal/spool_printer_posix.h"

#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

namespace plat::spool {
namespace {

// Never freed: a process uses a handful of spool directories in its life.
const std::string* KeptDir(const std::string& dir) {
  static std::mutex lock;
  static std::set<std::string>& dirs = *new std::set<std::string>;
  std::lock_guard<std::mutex> hold(lock);
  // Set nodes stay in place, so the pointer remains valid as more directories are added, and a
  // repeated directory gets the same one.
  return &*dirs.insert(dir).first;
}

// The files of the printers that moved: rare, so kept aside rather than in
// every open printer.
struct MovedPrinters {
  std::mutex lock;
  std::unordered_map<const PrinterObject*, std::string> files;
};
MovedPrinters& movedPrinters = *new MovedPrinters;

}  // namespace

PrinterObject::~PrinterObject() {
  if (!moved) return;
  std::lock_guard<std::mutex> hold(movedPrinters.lock);
  // Without this, a later printer allocated at the same address could find this one's entry.
  movedPrinters.files.erase(this);
}

namespace posix {

PrinterOwner NewPrinterObject(SpoolerKind kind, const std::string& dir, const std::string& name,
                              const std::string& path) {
  std::string fileName = FileNameOf(path);
  bool own = fileName == PrinterFileName(name);
  // "Lab" opened from "x.printer" takes 4 + 10 = 14 bytes with the file name at 4; opened from
  // "Lab.printer" it takes 4.
  size_t texts = name.size() + 1 + (own ? 0 : fileName.size() + 1);
  PrinterOwner printer = plat::NewWithTexts<PrinterObject>(
      texts, KeptDir(dir), own ? 0 : static_cast<uint32_t>(name.size() + 1), kind, false);
  if (printer == nullptr) return nullptr;
  char* next = plat::PutText(name, plat::TextsOf(printer.get()));
  if (!own) plat::PutText(fileName, next);
  return printer;
}

std::string FileNameOf(const std::string& path) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0: the whole path is the name.
  return path.substr(path.rfind('/') + 1);
}

std::string LastFileOf(const PrinterObject& printer) {
  if (printer.moved) {
    std::lock_guard<std::mutex> hold(movedPrinters.lock);
    auto found = movedPrinters.files.find(&printer);
    if (found != movedPrinters.files.end()) return found->second;
  }
  return printer.OpenedFileName();
}

void Moved(PrinterObject* printer, std::string fileName) {
  std::lock_guard<std::mutex> hold(movedPrinters.lock);
  // Back in the file it was opened from, the printer needs no entry.
  if (fileName == printer->OpenedFileName()) {
    movedPrinters.files.erase(printer);
    printer->moved = false;
    return;
  }
  try {
    movedPrinters.files[printer] = std::move(fileName);
    printer->moved = true;
  } catch (const std::bad_alloc&) {
    movedPrinters.files.erase(printer);
    printer->moved = false;
  }
}

}  // namespace posix
}  // namespace plat::spool
