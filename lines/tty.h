// A real serial device as a COM port's line: exclusive, raw, the UART's
// format and modem lines applied, and reopened when it comes back after it
// went away (a USB adapter pulled out and plugged in again).
#pragma once
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "lines/line_queue.h"
#include "lines/modem_watch.h"
#include "platform/machine.h"

namespace lines {

class TtyLine : public platform::LineBackend {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Null with `error` set (strerror text, "port busy" when another program
  // holds the device's lock, naming it where it can; why it is another
  // process's, or a terminal in use) if the device cannot be opened or must
  // not be.
  static std::unique_ptr<TtyLine> open(const std::string& path, std::string& error);
  TtyLine(Key, std::string path) : path_(std::move(path)) {}  // through open() only
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  // The device, or while its status lines are watched one descriptor for
  // both.
  int wait_fd() const override { return both_fd_ >= 0 ? both_fd_ : fd_; }
  void fill() override;
  void top_up() override;
  std::size_t queued() const override { return queue_.size(); }
  bool receive(std::uint8_t& byte) override { return queue_.next(byte); }
  bool peek(std::uint8_t& byte) const override { return queue_.peek(byte); }
  platform::QueueView queue_view() override { return queue_.view(); }
  void transmit(std::uint8_t byte) override;
  void configure(const platform::LineFormat& format) override;
  void modem(bool dtr, bool rts) override;
  bool set_break(bool on) override;
  // CTS, DSR, DCD and RI as last read: at the open and at each change the
  // watcher saw; none where the device does not tell them.
  int modem_status() const override { return status_; }
  // While the device is away: tries to reopen it about once a second, if
  // the path still names a serial device or a free pseudo-terminal.
  int service() override;

  bool connected() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Bytes the device did not take in time and that were dropped.
  std::uint64_t dropped() const { return dropped_; }

 private:
  bool open_device(std::string& error, bool reopen);
  std::string busy() const;
  void close_device();
  void lose();                          // the device went away: closed, tried again later
  void read_result(LineQueue::Read r);  // a hang-up closes the device
  void apply_format();
  void apply_modem();
  void read_status();
  void watch_status();
  int stuck_wait_ms() const;

  std::string path_;
  std::string lock_file_;  // the shared lock file while the device is open
  int fd_ = -1;
  termios original_{};
  int crash_slot_ = -1;
  platform::LineFormat format_{};
  bool dtr_ = false, rts_ = false;
  bool stuck_ = false;
  int status_ = -1;
  ModemWatch watch_;
  int both_fd_ = -1;  // epoll over the device and the watcher's descriptor
  std::uint64_t dropped_ = 0;
  std::chrono::steady_clock::time_point next_try_{};
  LineQueue queue_;
};

namespace detail {
// Raw mode with the format's character size, parity, stop bits and the
// standard rate that is the format's or the nearest below; returns that rate.
std::uint32_t set_line_format(termios& t, const platform::LineFormat& format);
// Any bit rate through the kernel's termios2 interface; false where the
// device does not take it. Kept apart: its headers clash with <termios.h>.
bool set_custom_rate(int fd, std::uint32_t rate);
// The output rate the device is set to, 0 if it cannot be read.
std::uint32_t current_rate(int fd);
}  // namespace detail

}  // namespace lines
