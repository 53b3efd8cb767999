// Program entry on the real host: the emulated PC wired to the terminal,
// the serial devices or pseudo-terminals named on the command line, the
// wall clock and the idle wait.
#include "app/main.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "capture/file_writer.h"
#include "host/clock.h"
#include "host/idle.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "lines/capture_line.h"
#include "lines/replay_line.h"
#include "lines/sim_line.h"
#include "main/options.h"
#include "paths/echoed.h"
#include "paths/serial_ports.h"
#include "plan/session.h"
#include "platform/machine.h"
#include "record/journal.h"
#include "record/status.h"
#include "version.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRUEFPLATZ_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PRUEFPLATZ_LEAK_CHECK 1
#endif

#ifdef PRUEFPLATZ_LEAK_CHECK
// The leak checker's own hook: ncurses keeps the screen it began to set up
// when newterm fails for an unknown terminal type, and never frees it. That
// is inside ncurses, not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

// Everything attached to the machine is detached (and so released: ports
// back as they were, links removed) however the run ends.
struct Wiring {
  ~Wiring() {
    platform::set_display(nullptr);
    platform::set_key_source(nullptr);
    platform::set_idler(nullptr);
    platform::set_clock(nullptr);
    for (int com = 1; com <= 4; ++com) platform::attach_line(com, nullptr);
  }
};

// The host's idle wait, with what the entry looks after at every wait: the
// journal handed to its file (what the file does not take yet is tried
// again a little later), the status row brought up to date, and a headless
// run over captures played back ended a second after they are through.
class HostWait : public platform::Idler {
 public:
  // `keys_driven`: something makes the station's requests (a plan), so a
  // capture waiting for them is not through yet.
  HostWait(platform::Idler& inner, capture::FileWriter* journal,
           std::vector<const lines::ReplayLine*> replays, bool keys_driven)
      : inner_(inner), journal_(journal), replays_(std::move(replays)), keys_driven_(keys_driven) {}

  void show_status(const record::StatusRow* status, host::Terminal* terminal) {
    status_ = status;
    terminal_ = terminal;
    terminal->show_status([status] { return status->text(); });
  }

  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override {
    if (journal_ && !journal_->flush()) limit(timeout_ns, journal_->retry_ms());
    if (!replays_.empty()) end_after_replay(timeout_ns);
    if (status_ && status_->generation() != status_shown_) update_status(timeout_ns);
    inner_.idle(timeout_ns, set);
  }
  void pass(std::int64_t timeout_ns, platform::WaitSet& set) override {
    inner_.pass(timeout_ns, set);
  }

 private:
  static constexpr std::int64_t kEndAfterMs = 1000;
  // Drawn, the row changes at most as often as the screen's frames.
  static constexpr std::int64_t kStatusEveryMs = 16;

  static void limit(std::int64_t& timeout_ns, std::int64_t ms) {
    const std::int64_t ns = std::max<std::int64_t>(ms, 0) * 1'000'000;
    if (timeout_ns < 0 || timeout_ns > ns) timeout_ns = ns;
  }

  // Hidden, the row only learns that its text is out of date (the terminal
  // makes it once there is room). Drawn, a change that comes sooner than a
  // frame after the last waits for it, and the wait ends in time to draw it.
  void update_status(std::int64_t& timeout_ns) {
    if (terminal_->status_room()) {
      const std::int64_t now = lines::ReplayLine::steady_ms();
      if (now < status_due_) {
        limit(timeout_ns, status_due_ - now);
        return;
      }
      status_due_ = now + kStatusEveryMs;
    }
    status_shown_ = status_->generation();
    terminal_->status_changed();
  }

  // Nothing drives the keys: a capture whose next run answers a request
  // the station has not made is as good as through.
  void end_after_replay(std::int64_t& timeout_ns) {
    const bool through = std::all_of(replays_.begin(), replays_.end(), [this](const auto* r) {
      return r->finished() || (!keys_driven_ && r->waiting_for_station());
    });
    if (!through) {
      through_since_ = -1;
      return;
    }
    const std::int64_t now = lines::ReplayLine::steady_ms();
    if (through_since_ < 0) through_since_ = now;
    const std::int64_t left = through_since_ + kEndAfterMs - now;
    if (left <= 0) {
      platform::request_shutdown();
      limit(timeout_ns, 0);
    } else {
      limit(timeout_ns, left);
    }
  }

  platform::Idler& inner_;
  capture::FileWriter* journal_;
  std::vector<const lines::ReplayLine*> replays_;
  bool keys_driven_;
  std::int64_t through_since_ = -1;
  const record::StatusRow* status_ = nullptr;
  host::Terminal* terminal_ = nullptr;
  std::uint64_t status_shown_ = 0;
  std::int64_t status_due_ = 0;  // steady ms
};

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  std::string error;
  if (!cli::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "pruefplatz: %s\nTry 'pruefplatz --help'.\n",
                 paths::escaped_lines(error).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(cli::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("pruefplatz " PRUEFPLATZ_VERSION);
    return 0;
  }
  if (options.list_ports) {
    const std::string ports = paths::ports_text(paths::serial_ports());
    std::fputs(ports.empty() ? "no serial devices\n" : paths::escaped_lines(ports).c_str(), stdout);
    return 0;
  }

  // Before anything is taken, so that a stop signal from here on still
  // gives everything back.
  host::install_signal_handlers();
  platform::reset_machine();
  Wiring wiring;

  // A plan that cannot run ends the program before anything is sent.
  plan::Session plan;
  const bool planned = !options.plan.empty();
  if (planned && !plan.load(options.plan, options.report, error)) {
    std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(error).c_str());
    return 2;
  }

  // One log for all simulated devices, begun afresh.
  std::unique_ptr<lines::SimLog> sim_log;
  if (!options.sim_log.empty() && !(sim_log = lines::SimLog::open(options.sim_log, error))) {
    std::fprintf(stderr, "pruefplatz: --sim-log %s\n", paths::escaped_lines(error).c_str());
    return 1;
  }
  std::shared_ptr<capture::Capture> capture;
  if (!options.capture.empty()) {
    capture = capture::Capture::open(options.capture, lines::CaptureLine::steady_ms(), error);
    if (!capture) {
      std::fprintf(stderr, "pruefplatz: --capture %s\n", paths::escaped_lines(error).c_str());
      return 1;
    }
  }

  std::unique_ptr<capture::FileWriter> journal_file;
  if (!options.journal.empty()) {
    journal_file = capture::FileWriter::open(options.journal, "journal", error);
    if (!journal_file) {
      std::fprintf(stderr, "pruefplatz: --journal %s\n", paths::escaped_lines(error).c_str());
      return 1;
    }
  }

  std::vector<const lines::ReplayLine*> replays;  // what ends a headless run
  // Every line first: a port that cannot be opened ends the program before
  // the screen is touched.
  for (int com = 1; com <= 4; ++com) {
    auto line =
        cli::open_line(com, options.com[static_cast<std::size_t>(com - 1)], error, options.sim_log);
    if (!line && !error.empty()) {
      if (host::termination_signal()) return 0;  // asked to stop while it opened
      std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(error).c_str());
      return planned ? 2 : 1;
    }
    if (auto* replay = dynamic_cast<const lines::ReplayLine*>(line.get());
        replay && options.headless)
      replays.push_back(replay);
    if (line && capture) {
      line = std::make_unique<lines::CaptureLine>(std::move(line), capture,
                                                  "COM" + std::to_string(com));
    }
    if (planned) line = plan.wrap(com, std::move(line));
    platform::attach_line(com, std::move(line));
  }

  if (host::termination_signal()) return 0;  // asked to stop while starting

  // Begun before the screen opens, so that the first port change is in it.
  std::unique_ptr<record::Journal> journal;
  if (journal_file) {
    record::Start start;
    start.version = PRUEFPLATZ_VERSION;
    start.started = std::time(nullptr);
    for (int com = 1; com <= 4; ++com)
      start.ports.push_back({com, cli::spelled(options.com[static_cast<std::size_t>(com - 1)])});
    record::Format format = record::Format::kText;
    record::parse_format(options.journal_format, format);
    journal_file->set_drop_note(
        [format](std::uint64_t bytes) { return record::dropped_line(format, bytes); });
    journal = std::make_unique<record::Journal>(
        format, start, [f = journal_file.get()](std::string_view line) { f->write(line); },
        lines::CaptureLine::steady_ms);
  }

  host::RealClock clock;
  host::PollIdler host_idler;
  HostWait idler(host_idler, journal_file.get(), std::move(replays), planned);
  // Headless, the screen lives on in video memory only and no key comes
  // from the terminal; what drives the station brings its own.
  std::unique_ptr<host::Terminal> terminal;
  if (!options.headless) {
    try {
      terminal = std::make_unique<host::Terminal>();
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(e.what()).c_str());
      return 1;
    }
  }
  // The row below the screen, where the terminal has room for it.
  std::unique_ptr<record::StatusRow> status;
  if (terminal) {
    std::array<std::string, 4> wiring;
    for (std::size_t i = 0; i < wiring.size(); ++i) wiring[i] = cli::spelled(options.com[i]);
    std::string files;
    const auto name = [](const std::string& path) {
      return std::filesystem::path(path).filename().string();
    };
    if (!options.journal.empty()) files = "Journal: " + name(options.journal);
    if (!options.capture.empty())
      files += (files.empty() ? "" : ", ") + std::string("Mitschnitt: ") + name(options.capture);
    status = std::make_unique<record::StatusRow>(wiring, files);
    idler.show_status(status.get(), terminal.get());
  }
  platform::set_clock(&clock);
  platform::set_idler(&idler);
  platform::set_key_source(terminal.get());
  platform::set_display(terminal.get());
  if (planned) plan.start(terminal.get(), &idler, terminal && isatty(STDOUT_FILENO) != 0);

  try {
    app::main();
  } catch (const platform::Shutdown&) {
    try {
      app::end_program();
    } catch (const platform::Shutdown&) {
      // Asked twice: the port is released below all the same.
    }
  } catch (const std::exception& e) {
    // Said on the restored terminal, not into the screen.
    platform::set_display(nullptr);
    platform::set_key_source(nullptr);
    terminal.reset();
    std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(e.what()).c_str());
    return 1;
  }
  platform::set_display(nullptr);
  platform::set_key_source(nullptr);
  terminal.reset();
  return planned ? plan.end() : 0;
}
