/* The other end of the station's line for the benchmarks, in C so that the
 * peer itself costs next to nothing and answers at once.
 *
 *   line_peer exchange PATH COUNT TEXT PAUSE_US
 *                                        LSV2 exchanges one after another,
 *                                        each waiting for its answers, the
 *                                        line quiet for PAUSE_US before each
 *   line_peer floor COUNT TEXT PAUSE_US  the same against a trivial C
 *                                        responder on a plain pty pair
 *   line_peer blocks PATH SECONDS TEXT [CHAR_NS]
 *                                        back to back: EOT and the next ENQ
 *                                        in one write
 *   line_peer flood PATH SECONDS         printable text as fast as the line
 *                                        takes it
 *   line_peer paced PATH SECONDS CPS     the same text at CPS characters a
 *                                        second
 *   line_peer respond PATH               the trivial responder alone, until
 *                                        the other end closes
 *
 * PATH is the station's pty link (or a pty slave), or fd:N for a descriptor
 * the peer inherits (the master of a pty pair). Results are printed as
 * "name value" lines: per exchange "enq_dle NS" and "enq_ack NS" (ENQ to
 * DLE, ENQ to DLE '0'), then "exchanges N", "blocks N", "bytes N",
 * "elapsed NS". The text of flood and paced is "%07u " of a counter from 0.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { ENQ = 0x05, STX = 0x02, ETX = 0x03, EOT = 0x04, DLE = 0x10 };
static const int kAnswerMs = 5000;

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void die(const char* what) {
  perror(what);
  exit(1);
}

static int open_raw(const char* path) {
  if (strncmp(path, "fd:", 3) == 0) return atoi(path + 3);
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) die(path);
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

static void write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      die("write");
    }
    p += w;
    n -= (size_t)w;
  }
}

static long g_done; /* exchanges completed, reported when an answer is missing */

/* Reads until the two bytes a, b have come in a row. */
static void expect_pair(int fd, unsigned char a, unsigned char b, int64_t* first_at) {
  int prev = -1;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, kAnswerMs);
    if (r == 0) {
      printf("stalled %ld\n", g_done);
      fprintf(stderr, "no answer %02X %02X from the station after %ld exchanges\n", a, b,
              g_done);
      exit(2);
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      die("poll");
    }
    unsigned char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      die("read");
    }
    int64_t t = now_ns();
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == a && first_at && !*first_at) *first_at = t;
      if (prev == a && buf[i] == b) return;
      prev = buf[i];
    }
  }
}

static size_t frame(const char* text, unsigned char* out) {
  size_t n = 0, len = strlen(text);
  unsigned char bcc = ETX;
  out[n++] = STX;
  for (size_t i = 0; i < len; ++i) {
    out[n++] = (unsigned char)text[i];
    bcc ^= (unsigned char)text[i];
  }
  out[n++] = ETX;
  out[n++] = bcc;
  return n;
}

static int exchanges(int fd, long count, const char* text, long pause_us) {
  unsigned char block[4096];
  size_t len = frame(text, block);
  int64_t start = now_ns();
  for (long i = 0; i < count; ++i) {
    if (pause_us > 0) {
      struct timespec p = {pause_us / 1000000, (pause_us % 1000000) * 1000};
      nanosleep(&p, NULL);
    }
    const unsigned char enq = ENQ;
    int64_t dle_at = 0;
    int64_t t0 = now_ns();
    write_all(fd, &enq, 1);
    expect_pair(fd, DLE, '0', &dle_at);
    int64_t t1 = now_ns();
    write_all(fd, block, len);
    expect_pair(fd, DLE, '1', NULL);
    const unsigned char eot = EOT;
    write_all(fd, &eot, 1);
    printf("enq_dle %lld\nenq_ack %lld\n", (long long)(dle_at - t0), (long long)(t1 - t0));
    ++g_done;
  }
  printf("exchanges %ld\nelapsed %lld\n", count, (long long)(now_ns() - start));
  return 0;
}

/* Answers bids and blocks at once: the least a station can do. */
static void responder(int fd) {
  int after_etx = 0, in_block = 0;
  for (;;) {
    unsigned char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      _exit(0);
    }
    for (ssize_t i = 0; i < n; ++i) {
      unsigned char c = buf[i];
      if (after_etx) {
        after_etx = in_block = 0;
        write_all(fd, (const unsigned char*)"\x10" "1", 2);
      } else if (in_block) {
        if (c == ETX) after_etx = 1;
      } else if (c == STX) {
        in_block = 1;
      } else if (c == ENQ) {
        write_all(fd, (const unsigned char*)"\x10" "0", 2);
      }
    }
  }
}

static int floor_run(long count, const char* text, long pause_us) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) die("pty");
  int slave = open_raw(ptsname(master));
  pid_t child = fork();
  if (child < 0) die("fork");
  if (child == 0) {
    close(slave);
    responder(master);
  }
  close(master);
  exchanges(slave, count, text, pause_us);
  close(slave);
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  return 0;
}

/* With char_ns, also "late NS" per exchange: from the moment the block's
 * check character is on a line of that pace (the block written in one
 * piece onto a quiet line, its first byte taken at once) to the DLE of the
 * answer. */
static int blocks(int fd, double seconds, const char* text, int64_t char_ns) {
  unsigned char block[4096];
  size_t len = frame(text, block);
  const unsigned char enq = ENQ;
  const unsigned char eot_enq[2] = {EOT, ENQ};
  int64_t start = now_ns(), end = start + (int64_t)(seconds * 1e9);
  long count = 0;
  write_all(fd, &enq, 1);
  for (;;) {
    expect_pair(fd, DLE, '0', NULL);
    write_all(fd, block, len);
    const int64_t check_due = now_ns() + (int64_t)(len - 1) * char_ns;
    int64_t answer_at = 0;
    expect_pair(fd, DLE, '1', &answer_at);
    if (char_ns > 0) printf("late %lld\n", (long long)(answer_at - check_due));
    g_done = ++count;
    if (now_ns() >= end) break;
    write_all(fd, eot_enq, 2);
  }
  const unsigned char eot = EOT;
  write_all(fd, &eot, 1);
  printf("blocks %ld\nelapsed %lld\n", count, (long long)(now_ns() - start));
  return 0;
}

/* The endless text "0000000 0000001 ...", produced in pieces. */
struct Text {
  unsigned counter;
  char piece[16];
  int pos, len;
};

static size_t text_next(struct Text* t, unsigned char* out, size_t max) {
  size_t n = 0;
  while (n < max) {
    if (t->pos == t->len) {
      t->len = snprintf(t->piece, sizeof t->piece, "%07u ", t->counter++);
      t->pos = 0;
    }
    out[n++] = (unsigned char)t->piece[t->pos++];
  }
  return n;
}

/* cps 0: as fast as the line takes it (the writes block when it is full). */
static int stream(int fd, double seconds, double cps) {
  struct Text t = {0, {0}, 0, 0};
  unsigned char buf[4096];
  size_t have = 0, at = 0;
  long long total = 0;
  int64_t start = now_ns(), end = start + (int64_t)(seconds * 1e9);
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  struct timespec tick;
  clock_gettime(CLOCK_MONOTONIC, &tick);
  for (;;) {
    int64_t now = now_ns();
    if (now >= end) break;
    size_t want = sizeof buf;
    if (cps > 0) {
      long long due = (long long)((double)(now - start) * cps / 1e9);
      if (due - total <= 0) {
        tick.tv_nsec += 1000000;
        if (tick.tv_nsec >= 1000000000) {
          tick.tv_nsec -= 1000000000;
          ++tick.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL);
        continue;
      }
      if ((size_t)(due - total) < want) want = (size_t)(due - total);
    }
    if (at == have) {
      have = text_next(&t, buf, want);
      at = 0;
    }
    ssize_t w = write(fd, buf + at, have - at);
    if (w > 0) {
      at += (size_t)w;
      total += w;
    } else if (w < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (w < 0 && errno != EINTR) {
      die("write");
    }
  }
  fcntl(fd, F_SETFL, flags);
  /* What is cut off in the middle of a piece stays unsent. */
  printf("bytes %lld\nelapsed %lld\n", total, (long long)(now_ns() - start));
  return 0;
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc == 6 && strcmp(argv[1], "exchange") == 0) {
    return exchanges(open_raw(argv[2]), atol(argv[3]), argv[4], atol(argv[5]));
  }
  if (argc == 5 && strcmp(argv[1], "floor") == 0) {
    return floor_run(atol(argv[2]), argv[3], atol(argv[4]));
  }
  if ((argc == 5 || argc == 6) && strcmp(argv[1], "blocks") == 0) {
    return blocks(open_raw(argv[2]), atof(argv[3]), argv[4], argc == 6 ? atoll(argv[5]) : 0);
  }
  if (argc == 4 && strcmp(argv[1], "flood") == 0) {
    return stream(open_raw(argv[2]), atof(argv[3]), 0);
  }
  if (argc == 5 && strcmp(argv[1], "paced") == 0) {
    return stream(open_raw(argv[2]), atof(argv[3]), atof(argv[4]));
  }
  if (argc == 3 && strcmp(argv[1], "respond") == 0) responder(open_raw(argv[2]));
  fprintf(stderr,
          "usage: line_peer exchange PATH COUNT TEXT PAUSE_US | floor COUNT TEXT PAUSE_US |\n"
          "       blocks PATH SECONDS TEXT | flood PATH SECONDS | paced PATH SECONDS CPS |\n"
          "       respond PATH\n");
  return 2;
}
