/* The client's messages, formatted into one buffer so that each goes out with one
 * write, and the loopback connection they go out on. */
#define _DEFAULT_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "baseline.h"

/* Grows the buffer only when the text does not fit, and then to twice what is needed: with length
   10, room 16 and a text of 8 bytes, 18 > 16 makes the room 36. The terminating NUL is not copied,
   so readers must go by length. Growing may move the bytes, so a pointer kept into them does not
   outlast a call. */
void append(struct buffer* buffer, const char* text) {
  size_t n = strlen(text);
  if (buffer->length + n > buffer->room) {
    buffer->room = (buffer->length + n) * 2;
    buffer->bytes = realloc(buffer->bytes, buffer->room);
  }
  memcpy(buffer->bytes + buffer->length, text, n);
  buffer->length += n;
}

/* A NULL value is sent as an empty one: the key and its "=" still go out. */
static void append_key(struct buffer* buffer, const char* key, const char* value) {
  append(buffer, key);
  append(buffer, "=");
  append(buffer, value != NULL ? value : "");
  append(buffer, "\r\n");
}

void append_queue(struct buffer* buffer, const struct printer* p) {
  append(buffer, "QUEUE ");
  append(buffer, p->state);
  append(buffer, "\r\n");
  append_key(buffer, "PrinterName", p->name);
  append_key(buffer, "DriverName", p->driver);
  append_key(buffer, "PortName", p->port);
  append(buffer, "\r\n");
}

/* Unlike append_queue, this ends without a blank line; append_opening adds one after the last
   device, so that all devices make one message. */
static void append_device(struct buffer* buffer, const struct printer* p) {
  char number[16];
  snprintf(number, sizeof number, "%u", p->port_number);
  append(buffer, "ENUM DEVICE\r\n");
  append_key(buffer, "PrinterName", p->name);
  append_key(buffer, "DriverName", p->driver);
  append_key(buffer, "PortName", p->port);
  append_key(buffer, "PortNumber", number);
  append_key(buffer, "PortType", "NETWORK");
  append_key(buffer, "isDefault", p->is_default ? "true" : "false");
  append_key(buffer, "isShared", p->shared ? "true" : "false");
}

void append_opening(struct buffer* buffer, const char* locale, const struct spool* spool) {
  append(buffer, "VERSION 100\r\n\r\nLOCALE ");
  append(buffer, locale);
  append(buffer, "\r\n\r\nGET SYSTRAY_TEXT\r\n\r\n");
  /* With no printers this line stands in for the devices, so the blank line below still ends a
     message. */
  if (spool->count == 0) append(buffer, "ENUM NODEVICE\r\n");
  for (size_t i = 0; i < spool->count; ++i)
    append_device(buffer, &spool->printers[i]);
  append(buffer, "\r\n");
  for (size_t i = 0; i < spool->count; ++i)
    append_queue(buffer, &spool->printers[i]);
  append(buffer, "GET ALERTS_ON_OFF\r\n\r\n");
}

int connect_loopback(unsigned port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int write_all(int fd, const char* bytes, size_t length) {
  /* send may take only part: of 1000 bytes with 600 taken, the next round sends the last 400. */
  while (length > 0) {
    /* With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end the
       process. */
    ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes += n;
    length -= (size_t)n;
  }
  return 0;
}
