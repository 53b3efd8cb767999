#include "lines/modem_watch.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace lines {
namespace {

// Interrupts the watcher's wait when the line closes. Real-time, so that it
// is none of the signals the program answers.
int stop_signal() { return SIGRTMIN + 4; }

extern "C" void on_stop_signal(int) {}

void install_stop_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the ioctl returns EINTR
    ::sigaction(stop_signal(), &sa, nullptr);
  });
}

void wake(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);
}

}  // namespace

bool ModemWatch::start(int device) {
  stop();
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) return false;
  install_stop_handler();
  stopping_ = false;
  ended_ = false;
  // The thread begins with every signal blocked, so that none meant for the
  // program ever lands there; it lets through only its own.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(&ModemWatch::run, this, device);
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(wake_);
    wake_ = -1;
    return false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void ModemWatch::run(int device) {
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, stop_signal());
  ::pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  while (!stopping_) {
    if (::ioctl(device, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG) == 0) {
      wake(wake_);
    } else if (errno != EINTR) {
      // The driver cannot wait, or the device went away: said once, so
      // that the station reads the lines and the device itself.
      wake(wake_);
      break;
    }
  }
  ended_ = true;
}

void ModemWatch::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    // A signal that comes between the thread's look at `stopping_` and its
    // wait would be missed: it is sent again until the thread has ended.
    while (!ended_) {
      ::pthread_kill(thread_.native_handle(), stop_signal());
      for (int i = 0; i < 50 && !ended_; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    thread_.join();
  }
  if (wake_ >= 0) ::close(wake_);
  wake_ = -1;
}

bool ModemWatch::take() {
  std::uint64_t n = 0;
  return wake_ >= 0 && ::read(wake_, &n, sizeof n) == sizeof n && n > 0;
}

}  // namespace lines
