/* The CUPS baselines' common part, on libcups: one CUPS-Get-Printers with only
 * the attributes the opening needs. */
#define _DEFAULT_SOURCE
#include <cups/cups.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "cups_baseline.h"

static const char* const kAttributes[] = {"printer-name",  "printer-make-and-model",
                                          "device-uri",    "printer-is-shared",
                                          "printer-state", "printer-type"};

const char* cups_state_word(int printer_state) {
  if (printer_state == IPP_PSTATE_STOPPED) return "PAUSED";
  return printer_state == IPP_PSTATE_PROCESSING ? "PRINTING" : "IDLE";
}

/* The host and port of a network device URI, as the port text and number. */
static void take_uri(struct printer* p, const char* uri) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (uri == NULL ||
      httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    p->port = strdup(uri != NULL ? uri : "");
    return;
  }
  p->port = strdup(host);
  p->port_number = port > 0 ? (unsigned)port : 9100;
}

static int by_file(const void* a, const void* b) {
  return strcmp(((const struct printer*)a)->file, ((const struct printer*)b)->file);
}

/* One printer group of the response into *p; 1 when it is a queue. */
static int read_group(ipp_attribute_t** at, ipp_t* response, struct printer* p) {
  memset(p, 0, sizeof *p);
  int type = 0;
  p->state = "IDLE";
  for (ipp_attribute_t* a = *at; a != NULL && ippGetGroupTag(a) == IPP_TAG_PRINTER;
       a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    *at = a;
    if (name == NULL) break;
    if (strcmp(name, "printer-name") == 0) {
      p->name = strdup(ippGetString(a, 0, NULL));
    } else if (strcmp(name, "printer-make-and-model") == 0) {
      p->driver = strdup(ippGetString(a, 0, NULL));
    } else if (strcmp(name, "device-uri") == 0) {
      take_uri(p, ippGetString(a, 0, NULL));
    } else if (strcmp(name, "printer-is-shared") == 0) {
      p->shared = ippGetBoolean(a, 0);
    } else if (strcmp(name, "printer-state") == 0) {
      p->state = cups_state_word(ippGetInteger(a, 0));
    } else if (strcmp(name, "printer-type") == 0) {
      type = ippGetInteger(a, 0);
    }
  }
  p->is_default = (type & CUPS_PRINTER_DEFAULT) != 0;
  if (p->name == NULL || (type & (CUPS_PRINTER_CLASS | CUPS_PRINTER_IMPLICIT)) != 0) {
    free(p->name);
    free(p->driver);
    free(p->port);
    return 0;
  }
  p->file = strdup(p->name);
  if (p->port == NULL) p->port = strdup("");
  return 1;
}

int cups_fetch(struct spool* out) {
  out->printers = NULL;
  out->count = 0;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                (int)(sizeof kAttributes / sizeof *kAttributes), NULL, kAttributes);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == NULL) return 0;
  size_t room = 0;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != NULL;
       a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
    if (out->count == room) {
      room = room != 0 ? room * 2 : 64;
      out->printers = realloc(out->printers, room * sizeof *out->printers);
    }
    if (read_group(&a, response, &out->printers[out->count])) ++out->count;
    if (a == NULL) break;
  }
  ippDelete(response);
  qsort(out->printers, out->count, sizeof *out->printers, by_file);
  return 1;
}

static int write_queue(int fd, const struct printer* p) {
  struct buffer out = {0};
  append_queue(&out, p);
  int r = write_all(fd, out.bytes, out.length);
  free(out.bytes);
  return r;
}

int cups_apply_state(int fd, struct spool* spool, const char* name, int printer_state) {
  struct printer* p = find_printer(spool, name);
  const char* now = cups_state_word(printer_state);
  if (p == NULL || strcmp(p->state, now) == 0) return 0;
  p->state = now;
  return write_queue(fd, p);
}

int cups_poll(int fd, struct spool* spool) {
  struct spool fresh;
  if (!cups_fetch(&fresh)) return 0;
  int r = 0;
  for (size_t i = 0; i < fresh.count && r == 0; ++i) {
    struct printer* before = find_printer(spool, fresh.printers[i].file);
    if (before != NULL && strcmp(before->state, fresh.printers[i].state) != 0)
      r = write_queue(fd, &fresh.printers[i]);
  }
  free_spool(spool);
  *spool = fresh;
  return r;
}

int cups_open(unsigned port, const char* locale, struct spool* spool) {
  int fd = connect_loopback(port);
  if (fd < 0) return -1;
  struct buffer out = {0};
  int ok = cups_fetch(spool);
  if (ok) append_opening(&out, locale, spool);
  ok = ok && write_all(fd, out.bytes, out.length) == 0;
  free(out.bytes);
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

int cups_server_done(int fd) {
  char bytes[4096];
  ssize_t n = recv(fd, bytes, sizeof bytes - 1, MSG_DONTWAIT);
  if (n == 0) return 1;
  if (n < 0) return 0;
  bytes[n] = '\0';
  return strstr(bytes, "QUIT") != NULL;
}

int cups_subscribe(const char* recipient) {
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, "ipp://localhost/");
  ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", NULL,
               "printer-state-changed");
  if (recipient != NULL) {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", NULL,
                 recipient);
  } else {
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", NULL,
                 "ippget");
  }
  ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 600);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  ipp_attribute_t* id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER);
  int result = id != NULL ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  return result;
}

void cups_cancel(int subscription) {
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_SUBSCRIPTION);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, "ipp://localhost/");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                subscription);
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
}

long long cups_now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}
