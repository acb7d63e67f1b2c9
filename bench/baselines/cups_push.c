/* The essential pushed watch of CUPS, on libcups and sd-bus: the opening, one
 * subscription to printer-state-changed with notify-recipient-uri dbus://, then
 * for each PrinterStateChanged signal (PrinterStopped for a pause, which the
 * scheduler sends in its place) one Get-Printer-Attributes of that printer
 * and its QUEUE when the state changed; the list asked for again every POLL_MS.
 * The subscription is cancelled on QUIT.
 *
 *   bl_cups_push PORT LOCALE POLL_MS */
#define _DEFAULT_SOURCE
#include <cups/cups.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "cups_baseline.h"

struct watch {
  int fd;
  struct spool spool;
  int failed;
};

/* The printer's state now, or 0. */
static int printer_state(const char* printer) {
  static const char* const wanted[] = {"printer-state"};
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", NULL, "localhost", 0,
                   "/printers/%s", printer);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, uri);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, NULL,
                wanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  int result = state != NULL ? ippGetInteger(state, 0) : 0;
  ippDelete(response);
  return result;
}

/* The signal begins with the event's text, the printer's URI and its name. */
static int on_state_changed(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  (void)error;
  struct watch* w = userdata;
  const char *text = NULL, *uri = NULL, *printer = NULL;
  if (sd_bus_message_read(message, "sss", &text, &uri, &printer) < 0 || printer == NULL) return 0;
  int state = printer_state(printer);
  if (state != 0 && cups_apply_state(w->fd, &w->spool, printer, state) != 0) w->failed = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bl_cups_push PORT LOCALE POLL_MS\n");
    return 2;
  }
  long long poll_ms = atoll(argv[3]);
  struct watch w = {-1, {0}, 0};
  sd_bus* bus = NULL;
  if (sd_bus_open_system(&bus) < 0 ||
      sd_bus_add_match(bus, NULL,
                       "type='signal',interface='org.cups.cupsd.Notifier',"
                       "member='PrinterStateChanged'",
                       on_state_changed, &w) < 0 ||
      sd_bus_add_match(bus, NULL,
                       "type='signal',interface='org.cups.cupsd.Notifier',"
                       "member='PrinterStopped'",
                       on_state_changed, &w) < 0) {
    fprintf(stderr, "bl_cups_push: no system bus\n");
    return 1;
  }
  int subscription = cups_subscribe("dbus://");
  if (subscription != 0) w.fd = cups_open((unsigned)strtoul(argv[1], NULL, 10), argv[2], &w.spool);
  if (w.fd < 0) {
    fprintf(stderr, "bl_cups_push: no subscription or no opening\n");
    return 1;
  }
  long long poll_at = cups_now_ms() + poll_ms;
  while (!w.failed) {
    while (sd_bus_process(bus, NULL) > 0) {
    }
    long long wait = poll_at - cups_now_ms();
    struct pollfd fds[2] = {{w.fd, POLLIN, 0},
                            {sd_bus_get_fd(bus), (short)sd_bus_get_events(bus), 0}};
    int ready = poll(fds, 2, wait > 0 ? (int)wait : 0);
    if (ready > 0 && fds[0].revents != 0 && cups_server_done(w.fd)) break;
    if (cups_now_ms() >= poll_at) {
      if (cups_poll(w.fd, &w.spool) != 0) break;
      poll_at = cups_now_ms() + poll_ms;
    }
  }
  cups_cancel(subscription);
  close(w.fd);
  free_spool(&w.spool);
  sd_bus_flush_close_unref(bus);
  return 0;
}
