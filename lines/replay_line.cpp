#include "lines/replay_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lines {

std::unique_ptr<ReplayLine> ReplayLine::open(const std::string& path, const std::string& label,
                                             std::string& error, Clock now) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot read the capture: ") + std::strerror(errno);
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<capture::Run> runs;
  if (!capture::parse_capture(text.str(), runs, error)) return nullptr;
  const bool labelled = std::any_of(runs.begin(), runs.end(),
                                    [&](const capture::Run& r) { return r.label == label; });
  if (labelled) {
    std::erase_if(runs, [&](const capture::Run& r) { return r.label != label; });
  }
  // The simulator's capture names no port: taken at the device's end, what
  // it sent is what the station received.
  if (std::all_of(runs.begin(), runs.end(),
                  [](const capture::Run& r) { return r.label.empty(); })) {
    for (capture::Run& r : runs) {
      r.direction = r.direction == capture::Direction::Sent ? capture::Direction::Received
                                                            : capture::Direction::Sent;
    }
  }
  return std::make_unique<ReplayLine>(Key{}, std::move(runs), std::move(now));
}

ReplayLine::ReplayLine(Key, std::vector<capture::Run> runs, Clock now)
    : now_(std::move(now)), last_arrival_(now_()) {
  std::uint64_t sent = 0;
  std::int64_t before = runs.empty() ? 0 : runs.front().ms;
  bool after_sent = false;
  for (capture::Run& r : runs) {
    if (r.direction == capture::Direction::Sent) {
      sent += r.bytes.size();
      after_sent = true;
    } else {
      // A capture's clock only goes forward; a file pieced together may not.
      runs_.push_back(
          {std::move(r.bytes), sent, std::max<std::int64_t>(r.ms - before, 0), after_sent});
      after_sent = false;
    }
    before = r.ms;
  }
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

bool ReplayLine::waiting_for_station() const {
  return !finished() && sent_ < runs_[next_].sent_before;
}

void ReplayLine::arrive(std::int64_t now) {
  while (!finished() && !waiting_for_station()) {
    const Step& s = runs_[next_];
    // From the station's last byte where the run answered it.
    const std::int64_t from = s.after_sent ? std::max(last_arrival_, last_sent_) : last_arrival_;
    if (now < from + s.after_ms) return;
    queue_.insert(queue_.end(), s.bytes.begin(), s.bytes.end());
    last_arrival_ = from + s.after_ms;
    ++next_;
  }
}

int ReplayLine::service() {
  const std::size_t before = queue_.size();
  const std::int64_t now = now_();
  arrive(now);
  // What just came is to be taken before the machine waits again.
  if (queue_.size() != before) return 0;
  if (finished() || waiting_for_station()) return -1;
  const Step& s = runs_[next_];
  const std::int64_t from = s.after_sent ? std::max(last_arrival_, last_sent_) : last_arrival_;
  return static_cast<int>(std::clamp<std::int64_t>(from + s.after_ms - now, 1, 60'000));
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
