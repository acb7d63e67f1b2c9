/* The essential CUPS opening: one CUPS-Get-Printers, the opening written with one
 * write, then nothing until QUIT.
 *
 *   bl_cups_open PORT LOCALE */
#define _DEFAULT_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "cups_baseline.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bl_cups_open PORT LOCALE\n");
    return 2;
  }
  struct spool spool = {0};
  int fd = cups_open((unsigned)strtoul(argv[1], NULL, 10), argv[2], &spool);
  if (fd < 0) {
    fprintf(stderr, "bl_cups_open: no opening\n");
    return 1;
  }
  struct pollfd server = {fd, POLLIN, 0};
  while (poll(&server, 1, -1) >= 0 && !cups_server_done(fd)) {
  }
  close(fd);
  free_spool(&spool);
  return 0;
}
