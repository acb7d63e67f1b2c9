#include <cstdio>

#include "launcher/launcher.h"

int main(int argc, char** argv) {
  // Every diagnostic line goes out when it is logged, also into a pipe.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  return quillet::runLauncher(argc, argv);
}
