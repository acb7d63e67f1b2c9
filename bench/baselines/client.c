/* The essential client: the opening for the spool directory's printers, one
 * inotify watch whose events re-read only the named printer and send one QUEUE
 * when its state changed, and a memchr scan of the server's bytes that finds the
 * lines and the block ends. The registry file is read and parsed at each
 * connection, for the settings of that connection and its opening.
 *
 *   bl_client PORT SPOOL_DIR REGISTRY_FILE
 *
 * QUIT ends it; a header it does not know closes the connection (the way the
 * client ends one on an unknown command) and it connects again at once. */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include "baseline.h"

enum { kHeadRoom = 32 };

/* Where the scan stands between two receives. */
struct scan {
  int in_block;         /* inside ALERT's or SYSTRAY_TEXT's key lines */
  size_t line_length;   /* bytes of the current line so far */
  char head[kHeadRoom]; /* its first bytes, enough for the keyword */
};

enum verdict { kGoOn, kQuit, kUnknown };

static int starts_with(const char* line, const char* word) {
  return strncmp(line, word, strlen(word)) == 0;
}

static enum verdict end_of_line(struct scan* s) {
  size_t n = s->line_length < kHeadRoom ? s->line_length : kHeadRoom - 1;
  s->head[n] = '\0';
  if (n > 0 && s->head[n - 1] == '\r') s->head[--n] = '\0';
  s->line_length = 0;
  if (s->in_block) {
    s->in_block = n != 0;
    return kGoOn;
  }
  if (n == 0) return kGoOn;
  if (starts_with(s->head, "QUIT")) return kQuit;
  if (starts_with(s->head, "ALERT ") || starts_with(s->head, "SYSTRAY_TEXT")) {
    s->in_block = 1;
    return kGoOn;
  }
  if (starts_with(s->head, "VERSION ") || starts_with(s->head, "ALERTS_ON_OFF ") ||
      starts_with(s->head, "APPNAMENPARAMS ")) {
    return kGoOn;
  }
  return kUnknown;
}

static enum verdict scan_bytes(struct scan* s, const char* bytes, size_t n) {
  const char* end = bytes + n;
  while (bytes < end) {
    const char* lf = memchr(bytes, '\n', (size_t)(end - bytes));
    const char* stop = lf != NULL ? lf : end;
    if (s->line_length < kHeadRoom) {
      size_t take = (size_t)(stop - bytes);
      if (take > kHeadRoom - s->line_length) take = kHeadRoom - s->line_length;
      memcpy(s->head + s->line_length, bytes, take);
    }
    s->line_length += (size_t)(stop - bytes);
    if (lf == NULL) break;
    enum verdict v = end_of_line(s);
    if (v != kGoOn) return v;
    bytes = lf + 1;
  }
  return kGoOn;
}

static int send_opening(int fd, const char* dir, const char* locale, struct spool* spool) {
  free_spool(spool);
  read_spool(dir, spool);
  struct buffer out = {0};
  append_opening(&out, locale, spool);
  int r = write_all(fd, out.bytes, out.length);
  free(out.bytes);
  return r;
}

static int watch_changes(int inotify, int fd, const char* dir, struct spool* spool) {
  _Alignas(struct inotify_event) char events[16384];
  ssize_t n;
  while ((n = read(inotify, events, sizeof events)) > 0) {
    for (char* at = events; at < events + n;) {
      struct inotify_event* e = (struct inotify_event*)at;
      at += sizeof *e + e->len;
      if (e->len == 0) continue;
      struct printer* p = find_printer(spool, e->name);
      if (p == NULL || !reread_state(dir, p)) continue;
      struct buffer out = {0};
      append_queue(&out, p);
      int r = write_all(fd, out.bytes, out.length);
      free(out.bytes);
      if (r != 0) return -1;
    }
  }
  return 0;
}

/* After this side closed, the server's close is awaited, briefly. */
static void close_in_order(int fd) {
  shutdown(fd, SHUT_WR);
  char scratch[65536];
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 5000) == 1 && recv(fd, scratch, sizeof scratch, 0) > 0) {
  }
  close(fd);
}

/* Serves one connection; gives 1 when the program is to end. */
static int serve(int fd, int inotify, const char* dir, struct spool* spool) {
  static char bytes[65536];
  struct scan s = {0};
  struct pollfd fds[2] = {{inotify, POLLIN, 0}, {fd, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if ((fds[0].revents & POLLIN) && watch_changes(inotify, fd, dir, spool) != 0) return 1;
    if (fds[1].revents == 0) continue;
    ssize_t n = recv(fd, bytes, sizeof bytes, 0);
    if (n <= 0) return 1;
    enum verdict v = scan_bytes(&s, bytes, (size_t)n);
    if (v == kQuit) return 1;
    if (v == kUnknown) {
      close_in_order(fd);
      return 0;
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bl_client PORT SPOOL_DIR REGISTRY_FILE\n");
    return 2;
  }
  unsigned port = (unsigned)strtoul(argv[1], NULL, 10);
  const char* dir = argv[2];
  char printers[4096];
  snprintf(printers, sizeof printers, "%s/printers", dir);
  int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0 || inotify_add_watch(inotify, printers, IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    perror("bl_client: inotify");
    return 1;
  }
  struct spool spool = {0};
  for (;;) {
    struct settings settings;
    if (!read_settings(argv[3], &settings)) {
      perror("bl_client: registry file");
      return 1;
    }
    int fd = connect_loopback(port);
    if (fd < 0) {
      perror("bl_client: connect");
      return 1;
    }
    if (send_opening(fd, dir, settings.locale, &spool) != 0 || serve(fd, inotify, dir, &spool)) {
      close(fd);
      return 0;
    }
  }
}
