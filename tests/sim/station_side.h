// The station's side of a line, written out here and not taken from the
// device's code: it calls with a text, takes the device's next text, and
// lets time pass, all against one device.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/log.h"

namespace simtest {

// Bytes written as the log shows them: printable characters as they are,
// any byte as <XX>.
inline std::string bytes(std::string_view notation) {
  std::string out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '<' && i + 3 < notation.size() && notation[i + 3] == '>') {
      out.push_back(
          static_cast<char>(std::stoi(std::string(notation.substr(i + 1, 2)), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(notation[i]);
    }
  }
  return out;
}

inline const std::string ENQ = bytes("<05>"), EOT = bytes("<04>"), NAK = bytes("<15>"),
                         ACK0 = bytes("<10>0"), ACK1 = bytes("<10>1");

// STX, the text, ETX and the exclusive or of the text and ETX.
inline std::string frame(const std::string& text) {
  unsigned char check = 0x03;
  for (const char c : text) check ^= static_cast<unsigned char>(c);
  return "\x02" + text + "\x03" + std::string(1, static_cast<char>(check));
}

// The lines a device logged.
struct Notes {
  std::vector<std::string> lines;
  sim::Log log{[this](const std::string& l) { lines.push_back(l); }};
  bool has(const std::string& part) const {
    for (const std::string& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

class StationSide {
 public:
  explicit StationSide(sim::Device& d) : d_(d) {}
  sim::Millis now = 0;

  // Bytes to the device; returns what it sent back at once.
  std::string send(const std::string& bytes) {
    for (const char c : bytes) d_.receive(static_cast<std::uint8_t>(c), now);
    d_.tick(now);
    return d_.take_output();
  }
  // Lets `ms` pass a millisecond at a time; returns what the device sent.
  std::string wait(sim::Millis ms) {
    std::string got;
    for (sim::Millis end = now + ms; now < end;) {
      ++now;
      d_.tick(now);
      got += d_.take_output();
    }
    return got;
  }
  // One exchange of the station's: what the device answered to it.
  std::string call(const std::string& text) {
    std::string got = send(ENQ);
    now += 2;
    got += send(frame(text));
    now += 2;
    got += send(EOT);
    return got;
  }
  // The device's next block, taken within `ms` and answered with `answer`
  // (ACK1 or NAK); "(no bid)" or what came instead of a block.
  std::string take(sim::Millis ms = 3000, const std::string& answer = ACK1) {
    std::string got;
    for (sim::Millis end = now + ms; got.empty() && now < end;) got = wait(1);
    if (got != ENQ) return got.empty() ? "(no bid)" : "(not a bid: " + got + ")";
    now += 2;
    const std::string b = send(ACK0);
    if (b.size() < 3 || b[0] != '\x02' || frame(b.substr(1, b.size() - 3)) != b) {
      return "(not a block: " + b + ")";
    }
    now += 2;
    const std::string end = send(answer);
    if (end != EOT) return "(no EOT: " + end + ")";
    return b.substr(1, b.size() - 3);
  }

 private:
  sim::Device& d_;
};

}  // namespace simtest
