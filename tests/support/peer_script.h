// A scripted peer, whatever carries its bytes: each step waits until the
// station has sent exactly its bytes, then answers (and may press a key).
// The transport hands every byte the station sent to heard() and does what
// the script says back.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace linebytes {

struct Step {
  std::string expect;  // what the station sends next
  std::string answer;  // what the peer sends back at once
  int key = 0;         // or: a key pressed instead
};

class PeerScript {
 public:
  using Say = std::function<void(const std::string&)>;
  using Press = std::function<void(int)>;
  PeerScript(std::vector<Step> steps, Say say, Press press = {})
      : steps_(std::move(steps)), say_(std::move(say)), press_(std::move(press)) {}

  void heard(char c) {
    transcript_.push_back(c);
    got_.push_back(c);
    if (next_ < steps_.size() && got_ == steps_[next_].expect) {
      const Step& s = steps_[next_++];
      got_.clear();
      if (s.key != 0 && press_) press_(s.key);
      if (!s.answer.empty()) say_(s.answer);
    }
  }

  // Everything the station sent, and what the steps expected in all.
  const std::string& transcript() const { return transcript_; }
  std::string expected() const {
    std::string all;
    for (const Step& s : steps_) all += s.expect;
    return all;
  }
  std::size_t next_step() const { return next_; }
  bool finished() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  Say say_;
  Press press_;
  std::size_t next_ = 0;
  std::string got_, transcript_;
};

}  // namespace linebytes
