// statusd: a reference status server for trying out and testing the client.
#include <cstdio>
#include <iostream>

#include "modules/statusd/server.h"

int main(int argc, char** argv) {
  statusd::Options options;
  std::string error;
  int rc = statusd::ParseOptions(argc, argv, &options, &error);
  if (rc != 0) {
    if (rc == 1) std::fprintf(stderr, "statusd: %s\n", error.c_str());
    std::fputs(statusd::UsageText(), rc == 1 ? stderr : stdout);
    return rc == 1 ? 2 : 0;
  }
  return statusd::RunStatusd(options, stdout, std::cin);
}
