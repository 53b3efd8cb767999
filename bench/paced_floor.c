/* The paced floor: the least a station must do that takes its line at the
 * line's pace. A trivial LSV2 responder on the master of a pty pair that
 * gives each byte the moment it is on the wire, one character time after
 * the one before (a byte after a quiet line at once), and sends an answer
 * when the byte that calls for it is due there: DLE '0' after an ENQ, DLE
 * '1' after a block's check character. Nothing else: no screen, no monitor.
 *
 *   paced_floor fd:N [CHAR_NS]   CHAR_NS defaults to 11 bits at 115200 baud
 *
 * Runs until the other end closes.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

enum { ENQ = 0x05, STX = 0x02, ETX = 0x03 };

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void sleep_until(int64_t t) {
  struct timespec ts = {(time_t)(t / 1000000000), (long)(t % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {
  }
}

static void write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    p += w;
    n -= (size_t)w;
  }
}

int main(int argc, char** argv) {
  if (argc < 2 || strncmp(argv[1], "fd:", 3) != 0) {
    fprintf(stderr, "usage: paced_floor fd:N [CHAR_NS]\n");
    return 2;
  }
  const int fd = atoi(argv[1] + 3);
  /* Timer slack of a microsecond, as the station asks for its waits. */
  prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  const int64_t char_ns = argc > 2 ? atoll(argv[2]) : 11LL * 1000000000 / 115200;
  int64_t next_free = 0; /* when the receiver can take the next byte */
  int after_etx = 0, in_block = 0;
  for (;;) {
    unsigned char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return 0;
    }
    const int64_t arrived = now_ns();
    for (ssize_t i = 0; i < n; ++i) {
      const int64_t due = arrived > next_free ? arrived : next_free;
      next_free = due + char_ns;
      const unsigned char c = buf[i];
      const unsigned char* answer = NULL;
      if (after_etx) {
        after_etx = in_block = 0;
        answer = (const unsigned char*)"\x10" "1";
      } else if (in_block) {
        if (c == ETX) after_etx = 1;
      } else if (c == STX) {
        in_block = 1;
      } else if (c == ENQ) {
        answer = (const unsigned char*)"\x10" "0";
      }
      if (answer) {
        if (due > arrived) sleep_until(due);
        write_all(fd, answer, 2);
      }
    }
  }
}
