/*
 * Builds and reads back the compact block that stands for one printer file: fixed numbers and
 * flags, followed directly by its texts without terminators. Make does all the writing, for New
 * and for Holding, and Name and Entry find the texts again through the stored offsets. The order
 * in which Make copies the texts must therefore match those offsets.
 */
#include "platform/internal/spool_known_file_posix.h"

#include <utility>

#include "platform/internal/spool_dir_posix.h"

namespace plat::spool::posix {

// Counted from the last member rather than sizeof: with eight 4-byte numbers before it, flags_ is
// at 32 and the texts start at 33, where sizeof would usually give 36.
size_t KnownFile::TextsAt() {
  return offsetof(KnownFile, flags_) + sizeof flags_;
}

KnownFileOwner KnownFile::Make(std::string_view fileName, const PrinterEntry* printer) {
  bool own = printer != nullptr && PrinterFileName(printer->name) == fileName;
  size_t texts = fileName.size();
  if (printer != nullptr) {
    texts += (own ? 0 : printer->name.size()) + printer->driver.size() + printer->port.size();
  }
  KnownFileOwner file = plat::NewWithTexts<KnownFile>(texts, TextsAt(), Made{});
  if (file == nullptr) return nullptr;
  char* at = plat::TextsOf(file.get(), TextsAt());
  file->fileNameSize_ = static_cast<uint32_t>(fileName.size());
  at += fileName.copy(at, fileName.size());
  if (printer == nullptr) return file;
  // Each text ends where the next begins. Name "Lab", driver "PS" and port "LPT1" in a file of
  // another name give 3, 5 and 9.
  file->driverAt_ = own ? 0 : static_cast<uint32_t>(printer->name.size());
  file->portAt_ = file->driverAt_ + static_cast<uint32_t>(printer->driver.size());
  file->end_ = file->portAt_ + static_cast<uint32_t>(printer->port.size());
  if (!own) at += printer->name.copy(at, printer->name.size());
  at += printer->driver.copy(at, printer->driver.size());
  printer->port.copy(at, printer->port.size());
  file->attributes_ = printer->attributes;
  file->status_ = printer->status;
  file->jobs_ = printer->jobs;
  file->Set(kNamed, true);
  file->Set(kOwnName, own);
  file->Set(kOpenFails, printer->openFails);
  file->Set(kGetPrinterFails, printer->getPrinterFails);
  file->Set(kNotifyFails, printer->notifyFails);
  return file;
}

KnownFileOwner KnownFile::New(std::string_view fileName) {
  return Make(fileName, nullptr);
}

// The block's room is fixed when it is allocated, so new contents need a new block; this one stays
// unchanged.
KnownFileOwner KnownFile::Holding(const PrinterEntry* printer) const {
  KnownFileOwner file = Make(FileName(), printer);
  if (file == nullptr) return nullptr;
  file->listAt_ = listAt_;
  return file;
}

std::string_view KnownFile::Name() const {
  // Cuts the ending off the file name: "Lab.printer" has 11 characters, less 8 leaves "Lab". The
  // view lasts only as long as the block.
  if (Has(kOwnName)) return FileName().substr(0, fileNameSize_ - kPrinterFileEnd.size());
  return {Texts() + fileNameSize_, driverAt_};
}

PrinterEntry KnownFile::Entry(std::string path) const {
  PrinterEntry entry;
  const char* texts = Texts() + fileNameSize_;
  entry.name = Name();
  entry.driver.assign(texts + driverAt_, portAt_ - driverAt_);
  entry.port.assign(texts + portAt_, end_ - portAt_);
  entry.attributes = attributes_;
  entry.status = status_;
  entry.jobs = jobs_;
  entry.path = std::move(path);
  entry.openFails = Has(kOpenFails);
  entry.getPrinterFails = Has(kGetPrinterFails);
  entry.notifyFails = Has(kNotifyFails);
  return entry;
}

}  // namespace plat::spool::posix
