// Drives the registry from another process: "put KEY PREFIX COUNT" writes COUNT
// texts PREFIX0.., "get KEY NAME" prints a value's text, "del KEY NAME" deletes a
// value, "sleep MS" only waits. The exit code is the first failing result code,
// else 0; standard error also gets that code whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/registry.h"

namespace {

int Put(const char* path, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    plat::reg::Key key;
    int32_t r = plat::reg::CreateKey(path, &key);
    if (r != 0) return r;
    std::string name = prefix + std::to_string(i);
    std::string text = "value of " + name;
    r = plat::reg::SetValue(key, name.c_str(), plat::reg::kTypeSz,
                            reinterpret_cast<const uint8_t*>(text.c_str()),
                            static_cast<uint32_t>(text.size() + 1));
    plat::reg::CloseKey(key);
    if (r != 0) return r;
  }
  return 0;
}

int Get(const char* path, const char* name) {
  plat::reg::Key key;
  int32_t r = plat::reg::OpenKey(path, &key);
  if (r != 0) return r;
  char data[1024];
  uint32_t size = sizeof data - 1;
  r = plat::reg::QueryValue(key, name, nullptr, reinterpret_cast<uint8_t*>(data), &size);
  plat::reg::CloseKey(key);
  if (r != 0) return r;
  data[size] = '\0';
  std::puts(data);
  return 0;
}

int Delete(const char* path, const char* name) {
  plat::reg::Key key;
  int32_t r = plat::reg::CreateKey(path, &key);
  if (r != 0) return r;
  r = plat::reg::DeleteValue(key, name);
  plat::reg::CloseKey(key);
  return r;
}

int Run(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "put") == 0)
    return Put(argv[2], argv[3], std::atoi(argv[4]));
  if (argc == 4 && std::strcmp(argv[1], "get") == 0) return Get(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "del") == 0) return Delete(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
    plat::Sleep(static_cast<uint32_t>(std::atoi(argv[2])));
    return 0;
  }
  std::fputs("usage: registry_tool put KEY PREFIX COUNT | get KEY NAME | del KEY NAME | sleep MS\n",
             stderr);
  return 87;
}

}  // namespace

int main(int argc, char** argv) {
  int result = Run(argc, argv);
  if (result != 0) std::fprintf(stderr, "%d\n", result);
  return result;
}
