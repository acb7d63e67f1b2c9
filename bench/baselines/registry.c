/* The client's settings as it must read them: the registry file opened, read
 * whole and parsed each time, a minimal REGEDIT4 parse that keeps the values of
 * the one settings key, wherever in the file its sections stand. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "baseline.h"

static const char kSettingsKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\V-KN Pelorin]";

static char* read_whole(const char* path, size_t* length) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  size_t room = 65536;
  char* text = malloc(room);
  *length = 0;
  ssize_t n;
  while ((n = read(fd, text + *length, room - *length)) > 0) {
    *length += (size_t)n;
    if (*length == room) text = realloc(text, room *= 2);
  }
  close(fd);
  return text;
}

/* One "Name"=value line of the settings key. */
static void take_value(const char* line, size_t length, struct settings* out) {
  const char* end = line + length;
  if (length < 4 || line[0] != '"') return;
  const char* close = memchr(line + 1, '"', length - 1);
  if (close == NULL || close + 1 >= end || close[1] != '=') return;
  size_t name_length = (size_t)(close - line - 1);
  const char* value = close + 2;
  size_t value_length = (size_t)(end - value);
  if (name_length == 6 && strncasecmp(line + 1, "Locale", 6) == 0 && value_length >= 2 &&
      value[0] == '"' && end[-1] == '"' && value_length - 2 < sizeof out->locale) {
    memcpy(out->locale, value + 1, value_length - 2);
    out->locale[value_length - 2] = '\0';
    return;
  }
  if (value_length < 6 || strncasecmp(value, "dword:", 6) != 0) return;
  unsigned long number = strtoul(value + 6, NULL, 16);
  if (name_length == 8 && strncasecmp(line + 1, "EnumPoll", 8) == 0) out->enum_poll = number;
  if (name_length == 8 && strncasecmp(line + 1, "MaxBlock", 8) == 0) out->max_block = number;
  if (name_length == 7 && strncasecmp(line + 1, "MaxTime", 7) == 0) out->max_time = number;
  if (name_length == 12 && strncasecmp(line + 1, "TriesPerTime", 12) == 0)
    out->tries_per_time = number;
}

int read_settings(const char* path, struct settings* out) {
  memset(out, 0, sizeof *out);
  strcpy(out->locale, "zzzzz");
  size_t length = 0;
  char* text = read_whole(path, &length);
  if (text == NULL) return 0;
  int inside = 0;
  for (const char* line = text; line < text + length;) {
    const char* lf = memchr(line, '\n', (size_t)(text + length - line));
    const char* next = lf != NULL ? lf + 1 : text + length;
    size_t n = (size_t)((lf != NULL ? lf : text + length) - line);
    if (n > 0 && line[n - 1] == '\r') --n;
    if (n > 0 && line[0] == '[') {
      inside = n == sizeof kSettingsKey - 1 && strncasecmp(line, kSettingsKey, n) == 0;
    } else if (inside) {
      take_value(line, n, out);
    }
    line = next;
  }
  free(text);
  return 1;
}
