// The KAV decoder with any characters waiting in the ring, a run of them at
// a time (what it leaves behind it drops). Checked for every run: a record
// letter is answered "R" exactly when the whole record and its right check
// character came, else "F" (a key ends the wait for the rest); a poll "E"
// is answered with the 9-digit data record of the waiter, article and table
// and its check character; anything else gets nothing. What it shows stays
// in the monitors and the message window, its record in rbuff is
// terminated and no longer than its layout.
#include <cstdio>
#include <string>

#include "console/keys.h"
#include "console/windows.h"
#include "kav/kav.h"
#include "platform/machine.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/automode.h"
#include "station/state.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 256;  // ten runs and more

namespace {

constexpr std::size_t kLongestRun = 40;

// Characters after the letter, by record letter and credit mode: the
// record layouts as the other side sends them. -1: not a record.
int record_length(char letter, std::int16_t credit_mode) {
  switch (letter) {
    case '@':
      return 5;
    case 'A':
    case 'B':
    case 'C':
      return 3;
    case 'K':
      return credit_mode == 0 ? 8 : 4;
    case 'S':
    case 'W':
      return 4;
    case 'Q':
    case 'q':
      return 6;
    case 'T':
      return 7;
    default:
      return -1;
  }
}

std::uint8_t xor_of(const std::string& s) {
  std::uint8_t c = 0;
  for (char ch : s) c ^= static_cast<std::uint8_t>(ch);
  return c;
}

// One run: mostly digits and record letters; 0xB0..0xBF puts the check
// character of the run so far, 0xC0..0xFE a raw byte, 0xFF ends the run.
std::string run_of(fuzz::Input& in) {
  std::string s;
  while (!in.empty() && s.size() < kLongestRun) {
    const std::uint8_t b = in.byte();
    if (b == 0xFF) break;
    if (b < 0x80) {
      s.push_back(static_cast<char>('0' + b % 10));
    } else if (b < 0xB0) {
      s.push_back("@ABCKSQqTWERFf"[b % 14]);
    } else if (b < 0xC0) {
      s.push_back(static_cast<char>(xor_of(s)));
    } else {
      s.push_back(static_cast<char>(in.byte()));
    }
  }
  return s;
}

std::uint16_t word(fuzz::Input& in) {
  return static_cast<std::uint16_t>(in.byte() | in.byte() << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run;
  fuzz::Machine& m = run.machine();
  m.characters_only();  // a key ends the wait for what did not come
  // The line is KAV's; the parameters within their record fields.
  const std::uint8_t mode = in.byte();
  station::t600mode = static_cast<std::int16_t>(mode % 5);
  if (mode & 0x80) station::switch_auto(kav::family.auto_mode);
  station::kelact = static_cast<std::int16_t>(in.byte() % 100);
  station::pluact = static_cast<std::int16_t>(word(in) % 10000);
  station::tisact = static_cast<std::int16_t>(word(in) % 1000);
  serial::protokoll = kav::kProtokoll;

  while (!in.empty()) {
    const std::string chars = run_of(in);
    if (chars.empty()) continue;
    m.peer().send(chars);
    platform::pump();
    FUZZ_CHECK(serial::testuart() == static_cast<std::int16_t>(chars.size()), "ring short");
    const platform::Video before = platform::video();
    const std::size_t sent_before = m.peer().sent().size();
    try {
      kav::family.decode_chars();
    } catch (const fuzz::Done&) {
      fuzz::fail("the decoder waited on after a key");
    }
    // The key, and the event an automatic mode pushes back, go to the main loop.
    while (console::fkbhit()) console::getfkey();
    m.end_key_taken();

    const auto& all = m.peer().sent();
    const std::string answer(all.begin() + static_cast<long>(sent_before), all.end());
    const int n = record_length(chars[0], station::t600mode);
    if (n >= 0) {
      const bool whole = chars.size() >= static_cast<std::size_t>(n) + 2;
      const bool right =
          whole && xor_of(chars.substr(0, static_cast<std::size_t>(n) + 1)) ==
                       static_cast<std::uint8_t>(chars[static_cast<std::size_t>(n) + 1]);
      FUZZ_CHECK(answer == (right ? "R" : "F"), "'" + chars + "' answered '" + answer + "'");
      const std::string record = station::rbuff;
      FUZZ_CHECK(record.size() <= static_cast<std::size_t>(n) + 1, "record " + record);
    } else if (chars[0] == 'E') {
      const std::string data = answer.substr(0, answer.empty() ? 0 : answer.size() - 1);
      char want[16];
      std::snprintf(want, sizeof want, "%02u%04u%03u", unsigned(station::kelact),
                    unsigned(station::pluact), unsigned(station::tisact));
      FUZZ_CHECK(answer.size() == 10 && data == want &&
                     static_cast<std::uint8_t>(answer.back()) == xor_of(data),
                 "poll answered '" + answer + "'");
    } else {
      FUZZ_CHECK(answer.empty(), "'" + chars + "' answered '" + answer + "'");
    }
    FUZZ_CHECK(serial::testuart() == 0, "characters left in the ring");
    fuzz::check_station_state();
    fuzz::check_unchanged_outside(
        before, {console::kReceiveWindow, console::kSendWindow, console::kMessageWindow});
  }
  return 0;
}
