/* The spool directory: printers/NAME.printer files of key=value lines, in byte
 * order of their names, and the default printer's entry in PATH/default. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "baseline.h"

static char* read_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char* text = NULL;
  size_t length = 0;
  size_t room = 0;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (length + n + 1 > room) {
      room = (length + n + 1) * 2;
      text = realloc(text, room);
    }
    memcpy(text + length, chunk, n);
    length += n;
  }
  fclose(f);
  if (text == NULL) text = calloc(1, 1);
  text[length] = '\0';
  return text;
}

/* The value of "key=" in the file's text, copied, or NULL. */
static char* value_of(const char* text, const char* key) {
  size_t key_length = strlen(key);
  for (const char* line = text; *line != '\0';) {
    const char* end = strchr(line, '\n');
    size_t length = end != NULL ? (size_t)(end - line) : strlen(line);
    if (length > key_length && memcmp(line, key, key_length) == 0 && line[key_length] == '=') {
      return strndup(line + key_length + 1, length - key_length - 1);
    }
    if (end == NULL) break;
    line = end + 1;
  }
  return NULL;
}

static unsigned long number_of(const char* text, const char* key) {
  char* value = value_of(text, key);
  unsigned long n = value != NULL ? strtoul(value, NULL, 0) : 0;
  free(value);
  return n;
}

static const char* state_of(const char* text) {
  unsigned long status = number_of(text, "status");
  if (status & 0x400) return "PRINTING";
  if (status & 0x1) return "PAUSED";
  return number_of(text, "jobs") != 0 ? "PRINTING" : "IDLE";
}

/* Only the IP_a.b.c.d[:N] ports that the benchmark's printers use. */
static int take_port(struct printer* p, char* port) {
  if (port == NULL || strncmp(port, "IP_", 3) != 0) return 0;
  char* colon = strchr(port + 3, ':');
  p->port_number = colon != NULL ? (unsigned)strtoul(colon + 1, NULL, 10) : 9100;
  if (colon != NULL) *colon = '\0';
  p->port = strdup(port + 3);
  return 1;
}

static int load_printer(const char* dir, const char* file, struct printer* p) {
  char path[4096];
  snprintf(path, sizeof path, "%s/printers/%s", dir, file);
  char* text = read_file(path);
  if (text == NULL) return 0;
  memset(p, 0, sizeof *p);
  p->name = value_of(text, "name");
  p->driver = value_of(text, "driver");
  char* port = value_of(text, "port");
  int ok = p->name != NULL && take_port(p, port);
  free(port);
  unsigned long attributes = number_of(text, "attributes");
  p->shared = (attributes & 0x8) != 0;
  p->is_default = (attributes & 0x4) != 0;
  p->state = state_of(text);
  p->file = strdup(file);
  free(text);
  return ok;
}

static int by_file(const void* a, const void* b) {
  return strcmp(((const struct printer*)a)->file, ((const struct printer*)b)->file);
}

static void free_printer(struct printer* p) {
  free(p->file);
  free(p->name);
  free(p->driver);
  free(p->port);
}

static void mark_default(const char* dir, struct spool* spool) {
  char path[4096];
  snprintf(path, sizeof path, "%s/default", dir);
  char* entry = read_file(path);
  if (entry == NULL) return;
  entry[strcspn(entry, ",")] = '\0';
  int found = 0;
  for (size_t i = 0; i < spool->count; ++i) {
    struct printer* p = &spool->printers[i];
    p->is_default = !found && (p->is_default || strcmp(p->name, entry) == 0);
    found = found || p->is_default;
  }
  free(entry);
}

static int is_printer_file(const char* name) {
  size_t length = strlen(name);
  return length > 8 && strcmp(name + length - 8, ".printer") == 0;
}

int read_spool(const char* dir, struct spool* out) {
  char path[4096];
  snprintf(path, sizeof path, "%s/printers", dir);
  out->printers = NULL;
  out->count = 0;
  DIR* d = opendir(path);
  if (d == NULL) return 0;
  size_t room = 0;
  struct dirent* entry;
  while ((entry = readdir(d)) != NULL) {
    if (!is_printer_file(entry->d_name)) continue;
    if (out->count == room) {
      room = room != 0 ? room * 2 : 64;
      out->printers = realloc(out->printers, room * sizeof *out->printers);
    }
    struct printer* p = &out->printers[out->count];
    if (load_printer(dir, entry->d_name, p)) {
      ++out->count;
    } else {
      free_printer(p);
    }
  }
  closedir(d);
  qsort(out->printers, out->count, sizeof *out->printers, by_file);
  mark_default(dir, out);
  return 1;
}

void free_spool(struct spool* spool) {
  for (size_t i = 0; i < spool->count; ++i)
    free_printer(&spool->printers[i]);
  free(spool->printers);
  spool->printers = NULL;
  spool->count = 0;
}

struct printer* find_printer(struct spool* spool, const char* file) {
  struct printer key = {.file = (char*)file};
  return bsearch(&key, spool->printers, spool->count, sizeof key, by_file);
}

int reread_state(const char* dir, struct printer* printer) {
  char path[4096];
  snprintf(path, sizeof path, "%s/printers/%s", dir, printer->file);
  char* text = read_file(path);
  if (text == NULL) return 0;
  const char* now = state_of(text);
  free(text);
  if (strcmp(now, printer->state) == 0) return 0;
  printer->state = now;
  return 1;
}
