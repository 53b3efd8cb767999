// pruefplatz-sim: one simulated device on a serial line. A single loop
// waits on the line, the signals and the device's next deadline.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/file_writer.h"
#include "paths/echoed.h"
#include "platform/steady/steady.h"
#include "sim/garno.h"
#include "sim/kav.h"
#include "sim/line.h"
#include "sim/mirax.h"
#include "sim/options.h"
#include "sim/tolv.h"
#include "version.h"

namespace {

using sim::Millis;

// The time of day, to the millisecond, at the head of each log line.
std::string time_of_day() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  char buf[32];
  // tv_nsec is below 1000000000, so the division gives 0 to 999 and %03ld keeps the width: 7045000
  // ns prints as .007.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                ts.tv_nsec / 1000000);
  return buf;
}

std::unique_ptr<sim::Device> make_device(const sim::Options& o, sim::Log& log,
                                         const sim::Timing& timing, Millis now) {
  if (o.family == "garno")
    return std::make_unique<sim::GarnoNode>(log, timing, o.terminal_seconds, now);
  if (o.family == "tolv500")
    return std::make_unique<sim::Tolv500>(log, timing, o.terminal_seconds, now);
  if (o.family == "tolv600") return std::make_unique<sim::Tolv600>(log, timing);
  if (o.family == "mirax") return std::make_unique<sim::Mirax>(log, timing);
  // Whatever is left is taken as kav; parse_options has refused unknown families, so a family
  // newly accepted there needs its own branch here or it runs as a Kav.
  return std::make_unique<sim::Kav>(log, timing, o.bad_check);
}

// Says what the program that started the simulator waits for: "ok", or
// why the simulator cannot run. The descriptor is closed after it.
void tell_starter(int fd, const std::string& what) {
  if (fd < 0) return;
  [[maybe_unused]] const auto n = ::write(fd, what.data(), what.size());
  ::close(fd);
}

// For failures before "ok" has been sent: tell_starter closes the ready descriptor, so a second
// message could land in an unrelated file that has been given the same number.
int fail(const sim::Options& o, const std::string& what, int status) {
  std::fprintf(stderr, "pruefplatz-sim: %s\n", paths::escaped_lines(what).c_str());
  tell_starter(o.ready_fd, what);
  return status;
}

// Milliseconds from now to `at` for poll, -1 for never.
int wait_for(Millis at, Millis now) {
  if (at == sim::kNever) return -1;
  // A deadline already past gives 0 and poll returns at once (at 1200, now 1250: -50 becomes 0);
  // one too far off for an int is cut, and the loop works out the rest on its next turn.
  return static_cast<int>(std::clamp<Millis>(at - now, 0, INT_MAX));
}

int run(const sim::Options& o) {
  // Signals come through a descriptor: no handler and nothing global.
  sigset_t ending;
  sigemptyset(&ending);
  // Blocked before the descriptor is made and the line opened: an unblocked signal would end the
  // process at once, without the destructors that restore the device and remove the link.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  // A reader that closes its pipe then causes a write error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  auto line = sim::Line::open(o.line, o.baud, error);
  if (!line) return fail(o, error, 1);
  // With both on, the outputs are left alone, so a pseudo-terminal is refused only when one of
  // them is to be off.
  if ((!o.dsr || !o.cts) && !line->set_outputs(o.dsr, o.cts, error)) {
    return fail(o, std::string(o.dsr ? "--cts off" : "--dsr off") + ": " + error, 1);
  }
  std::unique_ptr<capture::Capture> cap;
  if (!o.capture.empty()) {
    capture::Format format = capture::Format::kText;
    capture::parse_format(o.capture_format, format);
    cap = capture::Capture::open(o.capture, steady::now_ms(), error, format,
                                 "pruefplatz-sim " PRUEFPLATZ_VERSION);
    if (!cap) return fail(o, "--capture " + error, 1);
    cap->describe(
        "", o.family + " on " + line->description() + ", " + std::to_string(o.baud) + " baud 8N2");
  }
  // The log goes to standard output without waiting: a reader that stalls
  // costs log lines, never the device's answers.
  std::unique_ptr<capture::FileWriter> out;
  if (!o.quiet) {
    out = capture::FileWriter::open("-", "log", error);
    if (!out) return fail(o, error, 1);
    out->set_drop_note([](std::uint64_t bytes) {
      return time_of_day() + "    log: " + std::to_string(bytes) + " bytes dropped\n";
    });
  }
  // Said only once line, capture and log are open, so no failure to open these can follow an "ok".
  tell_starter(o.ready_fd, "ok");

  sim::Log log([&out](const std::string& text) {
    if (out) out->write(time_of_day() + " " + text + "\n");
  });
  log.note(o.family + " on " + line->description());
  const sim::Timing timing = sim::Timing::for_rate(o.baud);
  // Devices such as Mirax keep a reference to log, so log is declared first and outlives the
  // device.
  auto device = make_device(o, log, timing, steady::now_ms());

  std::string in;
  for (;;) {
    // Expired deadlines are dealt with first, as they may produce output and move the deadline
    // from which the wait below is worked out.
    device->tick(steady::now_ms());
    if (const std::string out = device->take_output(); !out.empty()) {
      if (cap) {
        const Millis t = steady::now_ms();
        for (const char c : out) {
          cap->record("", capture::Direction::Sent, static_cast<std::uint8_t>(c), t);
        }
      }
      if (!line->write(out, 2000)) log.note("the line takes nothing: bytes lost");
      continue;  // what was sent may be due at once (a bid after EOT)
    }
    const Millis now = steady::now_ms();
    int timeout = wait_for(device->deadline(), now);
    if (cap) timeout = steady::sooner(timeout, cap->idle(now));
    if (out && !out->flush()) timeout = steady::sooner(timeout, out->retry_ms());
    pollfd fds[2] = {{line->fd(), POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(fds, signals >= 0 ? 2 : 1, timeout) < 0) continue;
    if (signals >= 0 && (fds[1].revents & POLLIN)) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) > 0) {
        log.note("ended by signal " + std::to_string(info.ssi_signo));
      }
      // Leaving the loop rather than exiting lets the destructors put the line back.
      break;
    }
    if (fds[0].revents == 0) continue;
    // Line::read appends, so without this the old bytes would be handed to the device again.
    in.clear();
    // Called on any event, not just POLLIN: a hang-up or error then shows as Closed instead of
    // waking poll again and again.
    const sim::Line::Read r = line->read(in);
    if (r == sim::Line::Read::Closed) {
      log.note("the other end closed the line");
      break;
    }
    const Millis t = steady::now_ms();
    for (const char c : in) {
      const auto b = static_cast<std::uint8_t>(c);
      if (cap) cap->record("", capture::Direction::Received, b, t);
      // Answers gather in the device until the whole batch is handed over; the next turn sends
      // them.
      device->receive(b, t);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  sim::Options o;
  std::string error;
  if (!sim::parse_options(args, o, error)) {
    // o holds what was read before the error, so a --ready-fd given ahead of the bad argument is
    // already known here.
    tell_starter(o.ready_fd, error);
    std::fprintf(stderr, "pruefplatz-sim: %s\nTry 'pruefplatz-sim --help'.\n",
                 paths::escaped_lines(error).c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(sim::usage_text().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::puts("pruefplatz-sim " PRUEFPLATZ_VERSION);
    return 0;
  }
  return run(o);
}
