#include "platform/error_text.h"

namespace plat {

std::string SystemErrorLine(uint32_t code) {
  std::string text = SystemErrorText(code);
  size_t end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace plat
