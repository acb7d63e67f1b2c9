// A stand-in for a program the status server asks the client to start: writes its
// further arguments, joined with spaces, into the file its first argument names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string text;
  for (int i = 2; i < argc; ++i)
    text += (i > 2 ? " " : "") + std::string(argv[i]);
  std::string temporary = std::string(argv[1]) + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return 1;
  }
  std::error_code error;
  std::filesystem::rename(temporary, argv[1], error);
  return error ? 1 : 0;
}
