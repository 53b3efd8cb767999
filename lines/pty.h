// A pseudo-terminal as a COM port's line: the station holds the master, and
// a symbolic link at a path of the user's choice names the slave for the
// peer (a test script, a terminal program) to open.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lines/line_queue.h"
#include "platform/machine.h"

namespace lines {

class PtyLine : public platform::LineBackend {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Null with `error` set if the pseudo-terminal or the link cannot be made.
  // Only a dangling link or one to a pseudo-terminal slave (an earlier
  // run's) is replaced, in one step; anything else at `link` is refused.
  static std::unique_ptr<PtyLine> open(const std::string& link, std::string& error);
  // A pseudo-terminal without a link: only slave_name() names its slave
  // (for a program the station starts on it).
  static std::unique_ptr<PtyLine> open_pair(std::string& error);
  explicit PtyLine(Key) {}  // through open() only
  ~PtyLine() override;      // removes the link, if any
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int wait_fd() const override { return master_; }
  void fill() override { queue_.fill(master_); }
  void top_up() override { queue_.top_up(master_); }
  std::size_t queued() const override { return queue_.size(); }
  bool receive(std::uint8_t& byte) override { return queue_.next(byte); }
  bool peek(std::uint8_t& byte) const override { return queue_.peek(byte); }
  platform::QueueView queue_view() override { return queue_.view(); }
  // Collected until flush(), then written in one piece. Nobody reading:
  // once the kernel's buffer is full the rest is lost.
  void transmit(std::uint8_t byte) override;
  void flush() override;

  const std::string& slave_name() const { return slave_name_; }
  const std::string& link() const { return link_; }

 private:
  int master_ = -1;
  // Held open so that the master never reports a hang-up while no peer is
  // connected (which would wake the idle wait for ever).
  int slave_ = -1;
  std::string slave_name_;
  std::string link_;
  int link_slot_ = -1;
  LineQueue queue_;
  std::array<std::uint8_t, 4096> out_{};
  std::size_t out_len_ = 0;
};

}  // namespace lines
