// The MIRAX decoder with any characters on the line. Checked for every
// record it takes: it takes at least one character (or a key), what it
// collected is at most 14 characters of the record set, and it answers
// nothing (after "R" or "F"), "R", or a bon record of 14 digits ending in
// kind 0.
#include <cstring>
#include <string>

#include "console/keys.h"
#include "mirax/mirax.h"
#include "platform/machine.h"
#include "serial/link.h"
#include "serial/uart.h"
#include "station/automode.h"
#include "station/state.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 256;  // some fifteen records

namespace {

bool in_record_set(char c) { return (c >= '0' && c <= '9') || std::strchr("E@KSCYZ", c); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run;
  fuzz::Machine& m = run.machine();
  m.characters_only();
  const std::uint8_t mode = in.byte();
  if (mode & 1) station::switch_auto(mirax::family.auto_mode);
  serial::protokoll = mirax::kProtokoll;
  // Mostly the record characters, so that records form.
  std::string line;
  while (!in.empty()) {
    const std::uint8_t b = in.byte();
    line.push_back(b < 0xD0 ? "0123456789E@KSCYZRF\r"[b % 20] : static_cast<char>(in.byte()));
  }
  m.peer().send(line);
  platform::pump();
  for (int guard = 0; serial::testuart() != 0 || m.peer().pending() != 0; ++guard) {
    FUZZ_CHECK(guard <= static_cast<int>(line.size()) + 1, "the decoder takes nothing");
    const std::size_t sent_before = m.peer().sent().size();
    try {
      mirax::family.decode_chars();
    } catch (const fuzz::Done&) {
      break;  // waited for the rest of a record after the last key
    }
    if (console::fkbhit()) console::getfkey();  // the key stays for the menu; take it here
    const auto& all = m.peer().sent();
    const std::string answer(all.begin() + static_cast<long>(sent_before), all.end());
    const std::string record = station::rbuff;
    FUZZ_CHECK(record.size() <= 14, record);
    for (char c : record) FUZZ_CHECK(in_record_set(c), record);
    bool bon = answer.size() == 14 && answer.back() == '0';
    for (char c : answer) bon = bon && c >= '0' && c <= '9';
    FUZZ_CHECK(answer.empty() || answer == "R" || bon, "answer '" + answer + "'");
    if (bon) FUZZ_CHECK(!record.empty() && record[0] == 'E', "a bon record for " + record);
    fuzz::check_frame();
    fuzz::check_station_state();
    platform::pump();
  }
  return 0;
}
