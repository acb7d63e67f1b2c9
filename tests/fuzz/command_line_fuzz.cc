// The Windows command-line splitter over any text, and the quoting that goes
// with it: the arguments it gives, joined again, split back to themselves, and
// so does any list of arguments (the input cut at its zero bytes) whose program
// holds no quote.
#include <vector>

#include "platform/internal/command_line.h"
#include "tests/fuzz/fuzz_support.h"

namespace pelorin::fuzz {
namespace {

std::vector<std::string> CutAtZeros(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t zero = text.find('\0', start);
    pieces.push_back(text.substr(start, zero - start));
    if (zero == std::string::npos) return pieces;
    start = zero + 1;
  }
}

void CheckRoundTrip(const std::vector<std::string>& argv) {
  std::string line = plat::JoinCommandLine(argv);
  FUZZ_CHECK(plat::SplitCommandLine(line.c_str()) == argv);
}

}  // namespace
}  // namespace pelorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelorin::fuzz;
  std::string text = AsText(data, size);
  std::vector<std::string> split = plat::SplitCommandLine(text.c_str());
  FUZZ_CHECK(!split.empty());
  CheckRoundTrip(split);
  std::vector<std::string> argv = CutAtZeros(text);
  if (argv[0].find('"') == std::string::npos) CheckRoundTrip(argv);
  return 0;
}
