// Program entry on the real host: the emulated PC wired to the terminal,
// the serial devices or pseudo-terminals named on the command line, the
// wall clock and the idle wait.
#include "app/main.h"

#include <unistd.h>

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
#include "decode/decode.h"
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
#include "platform/steady/steady.h"
#include "record/capture_notes.h"
#include "record/journal.h"
#include "record/status.h"
#include "record/status_pace.h"
#include "serial/link.h"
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

// The host's idle wait, with what is looked after at every wait: the
// journal's file, the end of a headless run over captures played back, and
// the status row. Each says how soon it wants the wait to end.
class HostWait : public platform::Idler {
 public:
  HostWait(platform::Idler& inner, record::Journal* journal, lines::ReplaysThrough replays)
      : inner_(inner), journal_(journal), replays_(std::move(replays)) {}

  void show_status(const record::StatusRow* status, host::Terminal* terminal) {
    status_ = status;
    terminal_ = terminal;
    terminal->show_status(
        [status](int columns) { return status->text(static_cast<std::size_t>(columns)); });
  }

  void idle(std::int64_t timeout_ns, platform::WaitSet& set) override {
    const std::int64_t now = steady::now_ms();
    std::int64_t ms = journal_ ? journal_->at_wait() : -1;
    const std::int64_t end = replays_.at_wait(now);
    if (end == 0) platform::request_shutdown();
    ms = steady::sooner(ms, end);
    // The title, where the terminal has one, is paced as a drawn row.
    if (status_ && status_pace_.tell(status_->generation(),
                                     terminal_->status_room() || terminal_->has_title(), now, ms)) {
      terminal_->status_changed();
      terminal_->set_title(status_->title());
    }
    inner_.idle(steady::sooner(timeout_ns, ms * 1'000'000), set);  // negative: no limit
  }
  void pass(std::int64_t timeout_ns, platform::WaitSet& set) override {
    inner_.pass(timeout_ns, set);
  }

 private:
  platform::Idler& inner_;
  record::Journal* journal_;
  lines::ReplaysThrough replays_;
  const record::StatusRow* status_ = nullptr;
  host::Terminal* terminal_ = nullptr;
  record::StatusPace status_pace_;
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
  if (!options.decode.empty()) {
    decode::Request request{options.decode, options.family, options.journal_format,
                            PRUEFPLATZ_VERSION};
    if (!decode::decode(request, stdout, error)) {
      std::fprintf(stderr, "pruefplatz: --decode %s: %s\n", options.decode.c_str(), error.c_str());
      return 1;
    }
    return 0;
  }
  if (options.list_ports) {
    const std::string ports = paths::ports_text(paths::serial_ports());
    std::fputs(ports.empty() ? "no serial devices\n" : paths::escaped_lines(ports).c_str(), stdout);
    return 0;
  }

  // Before anything is taken, so that a stop signal from here on still
  // gives everything back.
  // The menu field holds 16 bits: 115200 is there as 65535, which gives
  // the same divisor.
  serial::start_baud = static_cast<std::int16_t>(std::min<std::uint32_t>(options.baud, 0xFFFF));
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
  if (planned) plan.time_limit(options.plan_timeout);

  // One log for all simulated devices, begun afresh.
  std::unique_ptr<lines::SimLog> sim_log;
  if (!options.sim_log.empty() && !(sim_log = lines::SimLog::open(options.sim_log, error))) {
    std::fprintf(stderr, "pruefplatz: --sim-log %s\n", paths::escaped_lines(error).c_str());
    return 1;
  }
  std::shared_ptr<capture::Capture> capture;
  if (!options.capture.empty()) {
    capture = capture::Capture::open(options.capture, steady::now_ms(), error,
                                     options.capture_format, "pruefplatz " PRUEFPLATZ_VERSION);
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
  std::vector<std::pair<int, const lines::ReplayLine*>> replay_ports;
  // Every line first: a port that cannot be opened ends the program before
  // the screen is touched.
  for (int com = 1; com <= 4; ++com) {
    auto line =
        cli::open_line(com, options.com[static_cast<std::size_t>(com - 1)], error, options.sim_log);
    if (!line && !error.empty()) {
      // Asked to stop while it opened: stopped, not passed.
      if (const int sig = host::termination_signal()) return 128 + sig;
      std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(error).c_str());
      return planned ? 2 : 1;
    }
    if (auto* replay = dynamic_cast<const lines::ReplayLine*>(line.get());
        replay && options.headless) {
      replays.push_back(replay);
      replay_ports.emplace_back(com, replay);
    }
    if (line && capture) {
      line = std::make_unique<lines::CaptureLine>(
          std::move(line), capture, "COM" + std::to_string(com), steady::now_ms,
          cli::spelled(options.com[static_cast<std::size_t>(com - 1)]));
    }
    if (planned) line = plan.wrap(com, std::move(line));
    platform::attach_line(com, std::move(line));
  }

  if (const int sig = host::termination_signal()) return 128 + sig;  // asked to stop while starting

  // Begun before the screen opens, so that the first port change is in it.
  std::unique_ptr<record::Journal> journal;
  if (journal_file) {
    record::Start start;
    start.version = PRUEFPLATZ_VERSION;
    start.started = std::time(nullptr);
    for (int com = 1; com <= 4; ++com)
      start.ports.push_back({com, cli::spelled(options.com[static_cast<std::size_t>(com - 1)])});
    start.rate = options.baud;
    journal = std::make_unique<record::Journal>(options.journal_format, start, *journal_file,
                                                steady::now_ms);
  }

  // Each exchange's result on the packet that ends it.
  std::unique_ptr<record::CaptureNotes> capture_notes;
  if (capture) {
    capture_notes = std::make_unique<record::CaptureNotes>(
        [c = capture.get()](int port, std::string_view words) {
          c->comment("COM" + std::to_string(port), words);
        },
        [c = capture.get()](int port, std::string_view family) {
          c->family("COM" + std::to_string(port), family);
        });
  }

  host::RealClock clock;
  host::PollIdler host_idler;
  HostWait idler(host_idler, journal.get(), lines::ReplaysThrough(std::move(replays), planned));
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

  std::string how = "the station ended";
  try {
    app::main();
  } catch (const platform::Shutdown&) {
    how = host::termination_signal()
              ? "stopped by signal " + std::to_string(host::termination_signal())
          : planned ? "the plan ended the station"
                    : "the captures played back were through";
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
    if (journal) journal->end(std::string("failed: ") + e.what());
    return 1;
  }
  platform::set_display(nullptr);
  platform::set_key_source(nullptr);
  terminal.reset();
  // A capture played back headless that stopped at answers to requests the
  // station never made: what it holds is there to be decoded.
  for (const auto& [com, replay] : replay_ports) {
    if (!replay->waiting_for_station()) continue;
    const std::string spelled = cli::spelled(options.com[static_cast<std::size_t>(com - 1)]);
    const std::string said = "COM" + std::to_string(com) + ": " + spelled +
                             ": stopped at a run that answers a request the station never "
                             "made; pruefplatz --decode " +
                             spelled.substr(spelled.find(':') + 1) + " shows the rest";
    std::fprintf(stderr, "pruefplatz: %s\n", paths::escaped_lines(said).c_str());
    how = said;
  }
  if (!planned) {
    if (journal) journal->end(how);
    return 0;
  }
  const int exit_status = plan.end();
  if (journal) {
    journal->end(how, exit_status == 0 ? "passed" : exit_status == 1 ? "failed" : "could not run");
  }
  return exit_status;
}
