#include "client/app/client_main.h"
#include "platform/entry/entry.h"

int ProgramMain(plat::Instance instance, const char* commandLine) {
  return pelorin::ClientMain(instance, commandLine);
}
