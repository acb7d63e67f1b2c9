// Internal to the POSIX spooler: an open printer (a PrinterHandle), whichever
// backend (platform/internal/spool_backend_posix.h) it was opened from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/internal/spool_dir_posix.h"
#include "platform/spooler.h"
#include "platform/trailing_texts.h"

namespace plat::spool {

// Allocated with its texts after it (the UTF-8 name, then the file name it was
// opened from unless that is the name's own, each ended by a zero), as
// thousands of printers may be open.
struct PrinterObject {
  // The spool directory's: the directory, one text for all printers opened in it.
  const std::string* dir;
  uint32_t fileNameAt;  // 0: the file name is the name's own
  posix::SpoolerKind kind;
  // Last found in another file of printers/ than the one it was opened from.
  bool moved;

  // Forgets where it moved to.
  ~PrinterObject();

  const char* Texts() const { return plat::TextsOf(this); }
  std::string Name() const { return Texts(); }
  std::string OpenedFileName() const {
    return fileNameAt != 0 ? Texts() + fileNameAt : posix::PrinterFileName(Texts());
  }
};

}  // namespace plat::spool

namespace plat::spool::posix {

using PrinterOwner = plat::WithTexts<PrinterObject>;

// A printer of that name opened from the file at path (of a spool directory,
// else empty); null without memory.
PrinterOwner NewPrinterObject(SpoolerKind kind, const std::string& dir, const std::string& name,
                              const std::string& path);

// The last part of path.
std::string FileNameOf(const std::string& path);

// The file in printers/ where the printer was last found.
std::string LastFileOf(const PrinterObject& printer);
// Now found in fileName. Without memory for it, the printer's next read looks
// for it again.
void Moved(PrinterObject* printer, std::string fileName);

}  // namespace plat::spool::posix
