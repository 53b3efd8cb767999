// A capture played back as a line: what the station received (what the
// device sent, in the simulator's capture) arrives again at the pace it
// came, and what the station sends goes nowhere. Where the capture shows
// the station speaking before a run, that run waits until the station has
// sent as many bytes again (the answers to its own requests come only once
// it has asked), then follows at the recorded distance; the other side's
// own runs keep their recorded times. At the end of the file the line is
// silent.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "platform/machine.h"
#include "platform/steady/steady.h"

namespace lines {

class ReplayLine : public platform::LineBackend {
  struct Key {
    explicit Key() = default;
  };

 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, steady

  // Checks the capture at `path`, a regular file, and plays it as it reads
  // it. Of a capture of several ports only the runs of `label` ("COM2") are
  // played, if it has any. Null with `error` saying why (a line of the file
  // that is not understood is named).
  static std::unique_ptr<ReplayLine> open(const std::string& path, const std::string& label,
                                          std::string& error, Clock now = steady::now_ms);
  // `fd` a capture open() has checked; owned from now on.
  ReplayLine(Key, int fd, std::string label, bool swap, Clock now);
  ~ReplayLine() override;
  ReplayLine(const ReplayLine&) = delete;
  ReplayLine& operator=(const ReplayLine&) = delete;

  std::size_t queued() const override { return queue_.size(); }
  bool receive(std::uint8_t& byte) override;
  void transmit(std::uint8_t byte) override;
  // Hands on the runs that are due; the milliseconds until the next is.
  int service() override;

  // Every run has been handed on.
  bool finished() const { return !have_step_; }
  // The next run waits for bytes from the station.
  bool waiting_for_station() const;

 private:
  struct Step {
    std::vector<std::uint8_t> bytes;
    std::uint64_t sent_before;  // bytes the station sent before it in the capture
    std::int64_t after_ms;      // its distance from the run before it
    bool after_sent;            // that run was the station's
  };
  void arrive(std::int64_t now);
  // The next run of the other side from the file into step_.
  void load();

  int fd_;
  capture::RunReader reader_;
  std::string label_;  // the runs played, empty for all
  bool swap_;          // the simulator's capture: directions the other way round
  capture::Run run_;
  // What the file held before step_.
  std::uint64_t file_sent_ = 0;
  std::int64_t file_ms_ = -1;  // the last run's time, -1 before the first
  bool file_after_sent_ = false;
  Step step_;
  bool have_step_ = false;
  Clock now_;
  std::uint64_t sent_ = 0;
  std::int64_t last_arrival_;   // when the last run came (at first: the start)
  std::int64_t last_sent_ = 0;  // when the station last sent
  std::deque<std::uint8_t> queue_;
};

// When a run with nothing but captures played back is over: a second after
// every one of them is through. A capture whose next run answers a request
// is as good as through when nothing makes the station's requests (no plan
// drives its keys).
class ReplaysThrough {
 public:
  static constexpr std::int64_t kEndAfterMs = 1000;

  // `keys_driven`: something makes the station's requests.
  ReplaysThrough(std::vector<const ReplayLine*> replays, bool keys_driven)
      : replays_(std::move(replays)), keys_driven_(keys_driven) {}

  // At each wait of the station, with the time on a steady clock: the
  // milliseconds until the run is to end, 0 when it is to end now; -1
  // while a capture is not through (or there is none).
  std::int64_t at_wait(std::int64_t now_ms);

 private:
  std::vector<const ReplayLine*> replays_;
  bool keys_driven_;
  std::int64_t through_since_ = -1;
};

}  // namespace lines
