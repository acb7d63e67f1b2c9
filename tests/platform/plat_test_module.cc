// A library for the dynamic library contract tests: one C entry point.
#ifdef _WIN32
#define PLAT_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define PLAT_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLAT_TEST_EXPORT int PlatTestModuleAnswer(int question) {
  return question * 2 + 1;
}
