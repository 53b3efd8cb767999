// The simulator's end of the line: a serial device (or the station's
// pseudo-terminal link) opened raw and exclusively, or a pseudo-terminal of
// its own whose slave is linked at a path for the station to open.
#pragma once
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace sim {

class Line {
  struct Key {
    explicit Key() = default;
  };

 public:
  // `spec` is a device path or pty:PATH. Null with `error` set if it cannot
  // be opened. The rate is set on a device (8 data bits, no parity, 2 stop
  // bits); a rate the device does not know is refused.
  static std::unique_ptr<Line> open(const std::string& spec, unsigned baud, std::string& error);
  explicit Line(Key) {}
  ~Line();  // the device's settings back as they were; our link removed
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  int fd() const { return fd_; }
  // What was opened, for the first log line.
  const std::string& description() const { return description_; }

  // This end's DTR and RTS; false with `error` set where the line has no
  // modem lines (a pseudo-terminal).
  bool set_outputs(bool dtr, bool rts, std::string& error);

  enum class Read { Data, Nothing, Closed };
  // What is there, without waiting; Closed once the other end is gone for good.
  Read read(std::string& into);
  // Everything, waiting while the line is full; false if it stays full for
  // `timeout_ms` or the other end is gone.
  bool write(std::string_view bytes, int timeout_ms);

 private:
  bool open_device(const std::string& path, unsigned baud, std::string& error);
  bool open_pty(const std::string& link, std::string& error);

  int fd_ = -1;
  int slave_ = -1;  // a pty's own slave, held so the master never hangs up
  bool restore_ = false;
  termios original_{};
  std::string link_, slave_name_, description_;
  std::string lock_file_;  // the shared lock file of a device
};

}  // namespace sim
