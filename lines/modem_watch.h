// Waits for a serial device's status lines to change, so that the station
// need not ask while nothing happens. The kernel only tells such a change
// to a caller blocked in TIOCMIWAIT, so one thread does nothing but block
// there and, at each change, make a descriptor readable that the station's
// idle wait watches. It touches nothing else of the station.
#pragma once
#include <atomic>
#include <thread>

namespace lines {

class ModemWatch {
 public:
  ModemWatch() = default;
  ~ModemWatch() { stop(); }
  ModemWatch(const ModemWatch&) = delete;
  ModemWatch& operator=(const ModemWatch&) = delete;

  // Watches `device` (held open by the caller until stop()); false where
  // no thread or descriptor can be had.
  bool start(int device);
  // Ends the thread and closes the descriptor; nothing while none runs.
  void stop();
  // Readable after a change (or once the device can no longer be
  // watched); -1 while none is watched.
  int fd() const { return wake_; }
  // Empties fd(); true if it said something.
  bool take();

 private:
  void run(int device);

  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace lines
