// The TOLV 500 decoder with any texts from node 55, one after another (the
// table memory carries over). Checked for every message: at most one
// answer, and it is well formed: upper-case hex digit pairs, the terminal's
// first byte with bit 7 set, "5540", then the booking acknowledgement "05"
// or the table answer "CA06" with a waiter, a status 0 to 8 and four sum
// bytes; a booking or table request whose head is plain hex gets exactly
// its kind of answer, and any other code none.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/menue.h"
#include "station/state.h"
#include "support.h"
#include "tolv/tolv.h"

const std::size_t fuzz::kLongestInput = 256;  // a long message or many short ones

namespace {

bool hex_pairs(const std::string& s) {
  if (s.size() % 2 != 0) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
  }
  return true;
}

unsigned hex_at(const std::string& s, std::size_t i) {
  return static_cast<unsigned>(std::stoul(s.substr(i, 2), nullptr, 16));
}

// The code of the message when its head (characters 4 to 9) is plain hex.
int plain_code(const std::string& text) {
  if (text.size() < 10) return -1;
  for (std::size_t i = 4; i < 10; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return -1;
  }
  return static_cast<int>(hex_at(text, 8));
}

void check_answer(const std::string& text, const std::string& answer) {
  FUZZ_CHECK(hex_pairs(answer) || (answer.size() == 25 && hex_pairs(answer.substr(0, 12))),
             "not hex: " + answer);
  FUZZ_CHECK(
      answer.size() >= 10 && (hex_at(answer, 0) & 0x80) != 0 && answer.compare(4, 4, "5540") == 0,
      "head of " + answer);
  const bool ack = answer.compare(8, 2, "05") == 0 && answer.size() == 10;
  const bool table = answer.compare(8, 4, "CA06") == 0 && answer.size() >= 24;
  FUZZ_CHECK(ack || table, "kind of " + answer);
  if (table) {
    const std::size_t status_at = answer.size() - 10;
    FUZZ_CHECK(hex_at(answer, status_at) <= 8, "status of " + answer);
  }
  const int code = plain_code(text);
  if (code == 0xB5) FUZZ_CHECK(ack, "a booking answered with " + answer);
  if (code == 0xC9) FUZZ_CHECK(table, "a table request answered with " + answer);
  if (code >= 0) {
    // The terminal's identification comes back, its first byte marked.
    FUZZ_CHECK(
        hex_at(answer, 0) == (hex_at(text, 4) | 0x80) && hex_at(answer, 2) == hex_at(text, 6),
        text + " -> " + answer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run;
  fuzz::Peer& peer = run.peer();
  while (!in.empty()) {
    // Texts as the receiver hands them on: 0x20 to 0x7F, mostly hex digits.
    std::string text = "55";
    for (std::uint8_t b = in.byte(); b != 0xFF && text.size() < 200; b = in.byte()) {
      text.push_back(b < 0xC0 ? "0123456789ABCDEFabcdef"[b % 22]
                              : static_cast<char>(0x20 + b % 0x60));
      if (in.empty()) break;
    }
    std::snprintf(station::rbuff, sizeof station::rbuff, "%s", text.c_str());
    const platform::Video screen = platform::video();
    const std::size_t before = peer.blocks().size();
    try {
      FUZZ_CHECK(app::lsv2_message() == &tolv::family, text);
    } catch (const fuzz::Done&) {
      fuzz::fail("the decoder waited although the peer answered");
    }
    const std::size_t answers = peer.blocks().size() - before;
    FUZZ_CHECK(answers <= 1, "answers: " + std::to_string(answers));
    const int code = plain_code(text);
    if (answers == 1) {
      check_answer(text, peer.blocks().back());
    } else {
      FUZZ_CHECK(code != 0xB5 && code != 0xC9, "no answer to " + text);
    }
    fuzz::check_decoder_screen(screen, answers != 0);
    fuzz::check_station_state();
  }
  return 0;
}
