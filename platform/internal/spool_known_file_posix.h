// Internal to the POSIX spooler: a file of a spool directory's printers/ as the
// directory's state (platform/internal/spool_state_posix.h) knows it, in one
// block with its name and the printer it held when last read, as a directory
// may hold thousands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/internal/printer_entry_posix.h"
#include "platform/trailing_texts.h"

namespace plat::spool::posix {

class KnownFile;
using KnownFileOwner = plat::WithTexts<KnownFile>;

class KnownFile {
 private:
  struct Made {  // only Make constructs one
    explicit Made() = default;
  };

 public:
  explicit KnownFile(Made) {}

  // A file not read yet; null without memory.
  static KnownFileOwner New(std::string_view fileName);
  // A new block for the file holding printer (none when null), in the list's
  // place of this one and not fresh; null without memory.
  KnownFileOwner Holding(const PrinterEntry* printer) const;
  // Frees a file the state owns.
  static void Delete(KnownFile* file) { KnownFileOwner owned(file); }

  std::string_view FileName() const { return {Texts(), fileNameSize_}; }
  bool named() const { return Has(kNamed); }  // it held a printer (the read succeeded)
  std::string_view Name() const;
  // The printer with the path of its file.
  PrinterEntry Entry(std::string path) const;

  // Read since its last change, and from a file whose changes the watch sees.
  bool fresh() const { return Has(kFresh); }
  void set_fresh(bool fresh) { Set(kFresh, fresh); }
  // Its place in the directory's list, from 1; 0 when not listed.
  uint32_t listAt() const { return listAt_; }
  void set_listAt(uint32_t at) { listAt_ = at; }

 private:
  enum Flag : uint8_t {
    kNamed = 1,
    kOwnName = 2,  // the file is NAME.printer, and the name is not stored
    kFresh = 4,
    kOpenFails = 8,
    kGetPrinterFails = 16,
    kNotifyFails = 32,
  };

  static KnownFileOwner Make(std::string_view fileName, const PrinterEntry* printer);
  bool Has(Flag flag) const { return (flags_ & flag) != 0; }
  void Set(Flag flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  // Right after the last member, in the tail padding: the file name, then the
  // printer's name (unless it is the file's own), driver and port.
  static size_t TextsAt();
  const char* Texts() const { return plat::TextsOf(this, TextsAt()); }

  uint32_t listAt_ = 0;
  uint32_t fileNameSize_ = 0;
  // Offsets from the end of the file name.
  uint32_t driverAt_ = 0;
  uint32_t portAt_ = 0;
  uint32_t end_ = 0;
  uint32_t attributes_ = 0;
  uint32_t status_ = 0;
  uint32_t jobs_ = 0;
  uint8_t flags_ = 0;
};

inline std::string_view KnownFileName(const KnownFile* file) {
  return file->FileName();
}

}  // namespace plat::spool::posix
