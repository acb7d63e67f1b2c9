#include <cstdio>

#include "launcher/launcher.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  // Every diagnostic line goes out when it is logged, also into a pipe.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // The runtime's place is the machine's to choose: a user's own settings would
  // choose what runs with the rights of whoever starts the launcher.
  plat::reg::UseMachineRegistryOnly();
  return quillet::runLauncher(argc, argv);
}
