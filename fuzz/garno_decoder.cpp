// The GARNO 4 decoder with any messages from the nodes, one after another
// (the table memory carries over), handed on as the main loop hands them.
// Checked for every message: what the decoder shows stays in the message
// window (the monitors change only when it answers), the buffers are
// terminated, and it answers as GARNO 4 does: a version query with the
// station's version answer, a table request with a table answer of 22
// characters ("0021", a status the table decision gives, the waiter, the
// table and the sum, all digits), anything else with nothing.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/menue.h"
#include "console/keys.h"
#include "console/windows.h"
#include "garno/garno.h"
#include "garno/messages.h"
#include "garno/state.h"
#include "garno/table_memory.h"
#include "station/automode.h"
#include "station/state.h"
#include "support.h"
#include "tolv/tolv.h"

const std::size_t fuzz::kLongestInput = 256;  // ten messages and more, long reports

namespace {

constexpr const char* kTypes[] = {"05", "07", "13", "19", "21"};
constexpr const char* kSubKinds[] = {"13", "42", "43", "44", "45", "46", "47"};
constexpr std::size_t kRepeatUnits[] = {8, 19, 32};  // an amount, a waiter record, a row
constexpr std::size_t kLongest = station::kRbuffSize - 1;

char printable(std::uint8_t b) { return static_cast<char>(0x20 + b % 0x60); }

// One message: a head of node and type (mostly well-formed), for type 05 a
// sub-kind, then a body of mostly digits up to a 0xFF; 0xFE repeats the
// last field, so that long reports form.
std::string message(fuzz::Input& in) {
  std::string text;
  const std::uint8_t node = in.byte();
  if (node < 0xF0) {
    text.push_back(static_cast<char>('0' + node % 100 / 10));
    text.push_back(static_cast<char>('0' + node % 10));
  } else {
    text.push_back(printable(in.byte()));
    text.push_back(printable(in.byte()));
  }
  const std::uint8_t type = in.byte();
  if (type < 0xC0) {
    text += kTypes[type % std::size(kTypes)];
    if (text.compare(2, 2, "05") == 0) {
      const std::uint8_t sub = in.byte();
      if (sub < 0xC0) text += kSubKinds[sub % std::size(kSubKinds)];
    }
  } else {
    text.push_back(printable(in.byte()));
    text.push_back(printable(in.byte()));
  }
  while (!in.empty() && text.size() < kLongest) {
    const std::uint8_t b = in.byte();
    if (b == 0xFF) break;
    if (b < 0xA0) {
      text.push_back(static_cast<char>('0' + b % 10));
    } else if (b < 0xC0) {
      text.push_back("ABCDEF -+.x"[b % 11]);
    } else if (b < 0xFE) {
      text.push_back(printable(b));
    } else {
      const std::uint8_t k = in.byte();
      const std::size_t unit = kRepeatUnits[k % std::size(kRepeatUnits)];
      if (text.size() < unit) continue;
      const std::string last = text.substr(text.size() - unit);
      for (int n = k / 3 % 25 + 1; n > 0; --n) text += last;
      text.resize(std::min(text.size(), kLongest));
    }
  }
  return text;
}

bool digits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void check_table_answer(const std::string& answer) {
  FUZZ_CHECK(answer.size() == 22 && answer.compare(0, 4, "0021") == 0 && digits(answer),
             "table answer '" + answer + "'");
  const int status = std::stoi(answer.substr(4, 2));
  const unsigned long sum = std::stoul(answer.substr(14, 8));
  if (garno::timode >= 1 && garno::timode <= 9) {
    FUZZ_CHECK(status == garno::tiatab[garno::timode], "forced status in " + answer);
    return;
  }
  // The statuses of the decision from the memory: sum, empty, held by
  // another, opened, table too small, too large, locked, not allowed.
  constexpr int kDecided[] = {0, 4, 5, 7, 8, 9, 13, 14};
  FUZZ_CHECK(std::find(std::begin(kDecided), std::end(kDecided), status) != std::end(kDecided),
             "status in " + answer);
  if (status == 4) FUZZ_CHECK(sum == 0, "an empty table with a sum: " + answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run;
  fuzz::Peer& peer = run.peer();
  const std::uint8_t mode = in.byte();
  garno::timode = static_cast<std::int16_t>(mode % 10);
  if (mode & 0x80) station::switch_auto(garno::family.auto_mode);
  while (!in.empty()) {
    const std::string text = message(in);
    std::snprintf(station::rbuff, sizeof station::rbuff, "%s", text.c_str());
    int nd = 0, type = 0, sub = -1;
    if (std::sscanf(text.c_str(), "%2d%2d", &nd, &type) < 2) type = 0;
    if (type == garno::kTypeReport && text.size() > 4) std::sscanf(text.c_str() + 4, "%2d", &sub);

    const platform::Video before = platform::video();
    const std::int16_t window = console::awind;
    const std::size_t answers_before = peer.blocks().size();
    const station::Family* f = nullptr;
    try {
      f = app::lsv2_message();
    } catch (const fuzz::Done&) {
      fuzz::fail("the decoder waited although the peer answered", text);
    }
    // The event an automatic mode pushes back goes to the main loop.
    while (console::fkbhit()) console::getfkey();
    fuzz::check_station_state();
    FUZZ_CHECK(console::awind == window, "the decoder frame kept another window");
    if (f == &tolv::family) {
      fuzz::check_frame();
      continue;  // a head that reads node 55; the TOLV 500 target checks those
    }
    FUZZ_CHECK(f == &garno::family, text);

    const auto& blocks = peer.blocks();
    const std::size_t answers = blocks.size() - answers_before;
    FUZZ_CHECK(answers <= 1, "answers: " + std::to_string(answers));
    const bool version_query = type == garno::kTypeReport && sub == garno::kSubVersion &&
                               text.size() <= garno::kVersionQueryLen;
    if (version_query) {
      FUZZ_CHECK(answers == 1 && blocks.back() == garno::kVersionAnswer, "version query " + text);
    } else if (type == garno::kTypeTableRequest) {
      FUZZ_CHECK(answers == 1, "no answer to the table request " + text);
      check_table_answer(blocks.back());
    } else {
      FUZZ_CHECK(answers == 0, text + " answered with " + blocks.back());
    }
    fuzz::check_decoder_screen(before, answers != 0);
  }
  return 0;
}
