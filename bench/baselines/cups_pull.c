/* The essential pulled watch of CUPS: the opening, one pull subscription to
 * printer-state-changed, then a Get-Notifications every PULL_MS whose events
 * carry the new state, each change written as one QUEUE; the list asked for
 * again every POLL_MS. The subscription is cancelled on QUIT.
 *
 *   bl_cups_pull PORT LOCALE PULL_MS POLL_MS */
#define _DEFAULT_SOURCE
#include <cups/cups.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cups_baseline.h"

/* The events after *sequence, applied; -1 when a write failed. */
static int pull(int fd, int subscription, int* sequence, struct spool* spool) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_NOTIFICATIONS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, "ipp://localhost/");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                subscription);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                *sequence + 1);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == NULL) return 0;
  const char* printer = NULL;
  int state = 0;
  int r = 0;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != NULL && r == 0;
       a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    if (ippGetGroupTag(a) != IPP_TAG_EVENT_NOTIFICATION || name == NULL) {
      if (printer != NULL && state != 0) r = cups_apply_state(fd, spool, printer, state);
      printer = NULL;
      state = 0;
      continue;
    }
    if (strcmp(name, "printer-name") == 0) printer = ippGetString(a, 0, NULL);
    if (strcmp(name, "printer-state") == 0) state = ippGetInteger(a, 0);
    if (strcmp(name, "notify-sequence-number") == 0 && ippGetInteger(a, 0) > *sequence)
      *sequence = ippGetInteger(a, 0);
  }
  if (r == 0 && printer != NULL && state != 0) r = cups_apply_state(fd, spool, printer, state);
  ippDelete(response);
  return r;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: bl_cups_pull PORT LOCALE PULL_MS POLL_MS\n");
    return 2;
  }
  long long pull_ms = atoll(argv[3]);
  long long poll_ms = atoll(argv[4]);
  int subscription = cups_subscribe(NULL);
  struct spool spool = {0};
  int fd =
      subscription != 0 ? cups_open((unsigned)strtoul(argv[1], NULL, 10), argv[2], &spool) : -1;
  if (fd < 0) {
    fprintf(stderr, "bl_cups_pull: no subscription or no opening\n");
    return 1;
  }
  int sequence = 0;
  long long pull_at = cups_now_ms() + pull_ms;
  long long poll_at = cups_now_ms() + poll_ms;
  for (;;) {
    long long next = pull_at < poll_at ? pull_at : poll_at;
    long long wait = next - cups_now_ms();
    struct pollfd server = {fd, POLLIN, 0};
    int ready = poll(&server, 1, wait > 0 ? (int)wait : 0);
    if (ready > 0 && cups_server_done(fd)) break;
    long long now = cups_now_ms();
    if (now >= pull_at) {
      if (pull(fd, subscription, &sequence, &spool) != 0) break;
      pull_at = now + pull_ms;
    }
    if (now >= poll_at) {
      if (cups_poll(fd, &spool) != 0) break;
      poll_at = now + poll_ms;
    }
  }
  cups_cancel(subscription);
  close(fd);
  free_spool(&spool);
  return 0;
}
