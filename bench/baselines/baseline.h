/* The essential work of the client, as small as it can be written: the spool
 * directory read into a table, the protocol's bytes formatted into a buffer, and
 * a loopback connection. The benchmark sets these programs beside the real ones. */
#ifndef PELORIN_BENCH_BASELINE_H
#define PELORIN_BENCH_BASELINE_H

#include <stddef.h>

struct printer {
  char* file; /* NAME.printer, the key of the table's byte order */
  char* name;
  char* driver;
  char* port; /* the port text sent: the address of an IP_ port */
  unsigned port_number;
  int shared;
  int is_default;
  const char* state; /* IDLE, PRINTING or PAUSED */
};

struct spool {
  struct printer* printers;
  size_t count;
};

/* The settings the client reads from its registry file's key. */
struct settings {
  char locale[64];
  unsigned long enum_poll;
  unsigned long max_block;
  unsigned long max_time;
  unsigned long tries_per_time;
};

struct buffer {
  char* bytes;
  size_t length;
  size_t room;
};

/* spool.c */
int read_spool(const char* dir, struct spool* out);
void free_spool(struct spool* spool);
/* Re-reads one printer's file; gives 1 when its queue state changed. */
int reread_state(const char* dir, struct printer* printer);
struct printer* find_printer(struct spool* spool, const char* file);

/* registry.c: opens, reads and parses the file; 0 when it cannot be read. */
int read_settings(const char* path, struct settings* out);

/* wire.c */
void append(struct buffer* buffer, const char* text);
void append_queue(struct buffer* buffer, const struct printer* printer);
void append_opening(struct buffer* buffer, const char* locale, const struct spool* spool);
int connect_loopback(unsigned port);
int write_all(int fd, const char* bytes, size_t length);

#endif
