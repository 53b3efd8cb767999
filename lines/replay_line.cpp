#include "lines/replay_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace lines {

namespace {

// What of the queue the line fills at a time: a capture whose runs are all
// due at once is read as the station takes them, not in one go.
constexpr std::size_t kMostQueued = 4096;
// A gap longer than any capture's is taken as this long, and a time that
// would pass the clock's end stays at its end.
constexpr std::int64_t kLongestGapMs = std::int64_t{1} << 40;

std::int64_t later(std::int64_t t, std::int64_t ms) {
  return t > std::numeric_limits<std::int64_t>::max() - ms
             ? std::numeric_limits<std::int64_t>::max()
             : t + ms;
}

}  // namespace

std::unique_ptr<ReplayLine> ReplayLine::open(const std::string& path, const std::string& label,
                                             std::string& error, Clock now) {
  // Not blocking in open() on a FIFO nobody writes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = std::string("cannot read the capture: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = std::string("cannot read the capture: ") +
            (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    ::close(fd);
    return nullptr;
  }
  // Once through to check every line and to see whose runs it has.
  capture::RunReader reader(fd);
  capture::Run run;
  bool labelled = false, unlabelled = true;
  error.clear();
  while (reader.next(run, error)) {
    labelled = labelled || run.label == label;
    unlabelled = unlabelled && run.label.empty();
  }
  if (!error.empty()) {
    ::close(fd);
    return nullptr;
  }
  reader.rewind();
  // The simulator's capture names no port: taken at the device's end, what
  // it sent is what the station received.
  return std::make_unique<ReplayLine>(Key{}, fd, labelled ? label : std::string(), unlabelled,
                                      std::move(now));
}

ReplayLine::ReplayLine(Key, int fd, std::string label, bool swap, Clock now)
    : fd_(fd),
      reader_(fd),
      label_(std::move(label)),
      swap_(swap),
      now_(std::move(now)),
      last_arrival_(now_()) {
  load();
}

ReplayLine::~ReplayLine() { ::close(fd_); }

void ReplayLine::load() {
  have_step_ = false;
  if (fd_ < 0) return;
  std::string error;
  while (reader_.next(run_, error)) {
    if (!label_.empty() && run_.label != label_) continue;
    const bool received = (run_.direction == capture::Direction::Received) != swap_;
    if (file_ms_ < 0) file_ms_ = run_.ms;
    // A capture's clock only goes forward; a file pieced together may not.
    const std::int64_t after = std::clamp<std::int64_t>(run_.ms - file_ms_, 0, kLongestGapMs);
    file_ms_ = run_.ms;
    if (!received) {
      file_sent_ += run_.bytes.size();
      file_after_sent_ = true;
      continue;
    }
    step_.bytes.swap(run_.bytes);
    step_.sent_before = file_sent_;
    step_.after_ms = after;
    step_.after_sent = file_after_sent_;
    file_after_sent_ = false;
    have_step_ = true;
    return;
  }
  // The end, or a file changed since it was checked: nothing more is played.
  ::close(fd_);
  fd_ = -1;
}

bool ReplayLine::receive(std::uint8_t& byte) {
  if (queue_.empty()) return false;
  byte = queue_.front();
  queue_.pop_front();
  return true;
}

void ReplayLine::transmit(std::uint8_t) {
  ++sent_;
  last_sent_ = now_();
}

bool ReplayLine::waiting_for_station() const { return !finished() && sent_ < step_.sent_before; }

void ReplayLine::arrive(std::int64_t now) {
  while (!finished() && !waiting_for_station() && queue_.size() < kMostQueued) {
    const Step& s = step_;
    // From the station's last byte where the run answered it.
    const std::int64_t from = s.after_sent ? std::max(last_arrival_, last_sent_) : last_arrival_;
    const std::int64_t due = later(from, s.after_ms);
    if (now < due) return;
    queue_.insert(queue_.end(), s.bytes.begin(), s.bytes.end());
    last_arrival_ = due;
    load();
  }
}

int ReplayLine::service() {
  const std::size_t before = queue_.size();
  const std::int64_t now = now_();
  arrive(now);
  // What just came is to be taken before the machine waits again.
  if (queue_.size() != before) return 0;
  // A full queue: the machine calls again before every wait.
  if (finished() || waiting_for_station() || queue_.size() >= kMostQueued) return -1;
  const Step& s = step_;
  const std::int64_t from = s.after_sent ? std::max(last_arrival_, last_sent_) : last_arrival_;
  return static_cast<int>(std::clamp<std::int64_t>(later(from, s.after_ms) - now, 1, 60'000));
}

std::int64_t ReplaysThrough::at_wait(std::int64_t now_ms) {
  const bool through =
      !replays_.empty() && std::all_of(replays_.begin(), replays_.end(), [this](const auto* r) {
        return r->finished() || (!keys_driven_ && r->waiting_for_station());
      });
  if (!through) {
    through_since_ = -1;
    return -1;
  }
  if (through_since_ < 0) through_since_ = now_ms;
  return std::max<std::int64_t>(through_since_ + kEndAfterMs - now_ms, 0);
}

}  // namespace lines
