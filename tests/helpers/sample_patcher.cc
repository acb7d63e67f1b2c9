// A stand-in for the suite's patcher: reports what it received (working
// directory, arguments, environment) to the file named by PELORIN_RECORD_FILE
// (written whole, then renamed into place), else on standard output. Exits 3,
// so that callers can tell that its outcome does not matter to them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv, char** envp) {
  std::string report;
  std::error_code error;
  report += "cwd=" + std::filesystem::current_path(error).string() + "\n";
  report += "argc=" + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i)
    report += "argv[" + std::to_string(i) + "]=" + argv[i] + "\n";
  for (char** e = envp; *e != nullptr; ++e)
    report += std::string("env=") + *e + "\n";
  const char* target = std::getenv("PELORIN_RECORD_FILE");
  if (target == nullptr || *target == '\0') {
    std::fputs(report.c_str(), stdout);
    return 3;
  }
  std::string temp = std::string(target) + ".part";
  {
    std::ofstream out(temp, std::ios::binary);
    out << report;
  }
  std::filesystem::rename(temp, target, error);
  return 3;
}
