// The block receiver against any bytes from the line, into a buffer of any
// size. Checked: the result is one of the receiver's codes; it answers only
// DLE '0', DLE '1' and EOT, in the protocol's order; a received text is
// terminated inside the buffer, holds only 0x20 to 0x7F and was on the line
// with its right check character; nothing is written past the buffer, nor
// into the frame or the menu.
#include <array>
#include <cstring>
#include <string>

#include "console/windows.h"
#include "platform/machine.h"
#include "serial/link.h"
#include "serial/lsv2.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the longest block and what comes around it

namespace {

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kFill = 0xA5;
std::array<char, 2000 + kGuard> g_buffer;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run(&in);
  fuzz::Peer& peer = run.peer();
  peer.answer = false;
  const unsigned sel = in.byte() | in.byte() << 8;
  const bool stored = (sel & 0x8000) == 0;
  const std::size_t room = 1 + (sel & 0x7FFF) % 2000;
  const std::string line = in.bytes(in.left());
  peer.send(line);
  run.machine().key_at_end = true;  // the key that ends a wait for more
  g_buffer.fill(static_cast<char>(kFill));

  const platform::Video before = platform::video();
  std::int16_t r = -1;
  try {
    r = serial::rx_lsv2(stored ? g_buffer.data() : nullptr, room);
  } catch (const fuzz::Done&) {
    fuzz::fail("the receiver went on waiting after a key");
  }

  FUZZ_CHECK(r == 0 || (r >= 4 && r <= 8), "code " + std::to_string(r));
  FUZZ_CHECK(serial::protokoll == serial::kProtokollLsv2);
  FUZZ_CHECK(r == 5 || serial::rx == 0, "rx left at " + std::to_string(serial::rx));
  const std::string sent(peer.sent().begin(), peer.sent().end());
  const std::string ack0 = bytes({0x10, '0'}), ack1 = bytes({0x10, '1'}), eot = bytes({0x04});
  FUZZ_CHECK(sent.empty() || sent == ack0 || sent == ack0 + ack1 || sent == ack0 + eot, "answers");
  FUZZ_CHECK((r == 0) == (sent == ack0 + ack1));
  for (std::size_t i = stored ? room : 0; i < g_buffer.size(); ++i) {
    FUZZ_CHECK(static_cast<std::uint8_t>(g_buffer[i]) == kFill, "written past the buffer");
  }
  if (r == 0 && stored) {
    const char* end = static_cast<const char*>(std::memchr(g_buffer.data(), '\0', room));
    FUZZ_CHECK(end != nullptr, "not terminated");
    const std::string text(g_buffer.data(), static_cast<std::size_t>(end - g_buffer.data()));
    for (char c : text) FUZZ_CHECK(c >= 0x20 && c <= 0x7F, "control character stored");
    std::uint8_t check = 0x03;
    for (char c : text) check ^= static_cast<std::uint8_t>(c);
    FUZZ_CHECK(line.find(bytes({0x02}) + text + bytes({0x03, check})) != std::string::npos,
               "a text that was not on the line");
  }
  // Only the windows where read characters show: the monitors, and the
  // message window for what comes outside an exchange.
  fuzz::check_unchanged_outside(
      before, {console::kReceiveWindow, console::kSendWindow, console::kMessageWindow});
  return 0;
}
