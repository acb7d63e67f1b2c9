/* The essential launcher: the registry file read once per attempt, 2 s apart,
 * 10 attempts, then the patcher started with the default directory on its PATH.
 * One wake-up per attempt and none in between.
 *
 *   bl_launcher REGISTRY_FILE KEY_PATH DEFAULT_DIR PATCHER [ARGS...] */
#define _DEFAULT_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

extern char** environ;

enum { kAttempts = 10, kSecondsApart = 2 };

/* Whether the file has a section for the key (the value would follow it). */
static int key_present(const char* file, const char* key) {
  FILE* f = fopen(file, "r");
  if (f == NULL) return 0;
  char line[4096];
  int found = 0;
  size_t n = strlen(key);
  while (!found && fgets(line, sizeof line, f) != NULL) {
    found = line[0] == '[' && strncasecmp(line + 1, key, n) == 0 && line[n + 1] == ']';
  }
  fclose(f);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: bl_launcher REGISTRY_FILE KEY_PATH DEFAULT_DIR PATCHER [ARGS...]\n");
    return 2;
  }
  for (int n = 0; n < kAttempts && !key_present(argv[1], argv[2]); ++n) {
    struct timespec wait = {kSecondsApart, 0};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  const char* path = getenv("PATH");
  size_t room = (path != NULL ? strlen(path) : 0) + strlen(argv[3]) + 8;
  char* entry = malloc(room);
  snprintf(entry, room, "PATH=%s:%s", path != NULL ? path : "", argv[3]);
  char* env[] = {entry, NULL};
  pid_t pid;
  return posix_spawn(&pid, argv[4], NULL, NULL, argv + 4, env) == 0 ? 1 : 0;
}
