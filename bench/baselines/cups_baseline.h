/* What the CUPS baselines share: the scheduler's queues read with one
 * CUPS-Get-Printers into the table the opening is written from, a state change
 * applied to it as one QUEUE, and the bench server's QUIT. */
#ifndef PELORIN_BENCH_CUPS_BASELINE_H
#define PELORIN_BENCH_CUPS_BASELINE_H

#include "baseline.h"

/* The queues (classes left out), in byte order of their names; 0 on failure. */
int cups_fetch(struct spool* out);
/* IDLE, PRINTING or PAUSED for an IPP printer-state. */
const char* cups_state_word(int printer_state);
/* Sets the named queue's state and writes its QUEUE when it changed; -1 when
 * the write failed. */
int cups_apply_state(int fd, struct spool* spool, const char* name, int printer_state);
/* The list asked for again: a QUEUE for each queue whose state changed. */
int cups_poll(int fd, struct spool* spool);
/* Connects to the bench's server and writes the opening; the socket or -1. */
int cups_open(unsigned port, const char* locale, struct spool* spool);
/* A subscription to printer-state-changed of every queue, its events sent to
 * the recipient URI, or kept to be pulled when NULL; its id, or 0. */
int cups_subscribe(const char* recipient);
void cups_cancel(int subscription);
long long cups_now_ms(void);
/* Reads what the server sent; 1 once it said QUIT or closed. */
int cups_server_done(int fd);

#endif
