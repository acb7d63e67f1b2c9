// The spool directory's printer file reader over any bytes, with what the
// spooler makes of a printer's texts: their ANSI form and the port's class.
#include <clocale>

#include "platform/internal/port_classify.h"
#include "platform/internal/spool_dir_posix.h"
#include "platform/utf.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

bool HoldsLineEnd(const std::string& text) {
  return text.find('\n') != std::string::npos;
}

// In a UTF-8 locale the ANSI form is the text with malformed bytes replaced, so
// it converts back unchanged.
void CheckAnsiForm(const std::string& text) {
  std::string ansi = plat::spool::posix::Utf8ToAnsi(text);
  FUZZ_CHECK(plat::spool::posix::AnsiToUtf8(ansi) == ansi);
}

void CheckPortClass(const std::string& port) {
  plat::com::PortClass found = plat::com::ClassifyPortName(plat::Utf8ToUtf16(port));
  switch (found.kind) {
    case 0:
      return;
    case plat::com::kPortKindIpAddress:
    case plat::com::kPortKindNetworkHost:
      FUZZ_CHECK(!found.text.empty() && found.number >= 1 && found.number <= 65535);
      return;
    case plat::com::kPortKindDirect:
      FUZZ_CHECK(found.number == 0 && !found.text.empty());
      return;
    default:
      FUZZ_CHECK(!"a port kind that no getter serves");
  }
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  static const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  std::string path = WriteInputFile("x.printer", data, size);
  plat::spool::posix::PrinterEntry printer;
  if (!plat::spool::posix::ReadPrinterFile(path, &printer)) return 0;
  FUZZ_CHECK(printer.path == path);
  for (const std::string* text : {&printer.name, &printer.driver, &printer.port}) {
    FUZZ_CHECK(!HoldsLineEnd(*text));
    if (utf8Locale) CheckAnsiForm(*text);
  }
  CheckPortClass(printer.port);
  return 0;
}
