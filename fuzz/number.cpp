// Number fields: the formatter with any tag, line format (widths of up to
// two digits, as the program has them), value and buffer size, and the
// editor with any keys. Checked: the text ends inside its buffer and
// nothing is written past it; for the program's own formats the text is
// what printf makes of the value; the editor stores only as many bytes as
// the field is wide, never more digits than the tag allows and never more
// than the width holds, and returns the key that ended it.
#include "ui/number.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the libFuzzer default; inputs stay short

namespace {

struct Format {
  const char* tag;
  const char* line;
  bool plain_u16;  // a 16-bit value shown with one %u
};
// The forms the program's tables use, and a few it could.
constexpr Format kFormats[] = {
    {"us3", "Kellner:         %3u", true},
    {"us5", "Tisch Nr.:     %5u", true},
    {"us4", "Menge:          %4u", true},
    {"ul9", "Summe: %9lu", false},
    {"uh3", "Byte: %3u", false},
    {"dl9", "Betrag:%6lu,%02u", false},
    {"ds5", "%5d,%02d", false},
    {"u", "%u", true},
    {"", "%x %X %o %i", false},
};

// Widths and precisions as the program's formats have them, of at most
// two digits: a width of millions only makes printf slow.
std::string at_most_two_digits(const std::string& format) {
  std::string out;
  for (char c : format) {
    const std::size_t n = out.size();
    const bool digit = c >= '0' && c <= '9';
    if (digit && n >= 2 && std::isdigit(static_cast<unsigned char>(out[n - 1])) &&
        std::isdigit(static_cast<unsigned char>(out[n - 2])))
      continue;
    out.push_back(c);
  }
  return out;
}

constexpr std::size_t kGuard = 16;
constexpr unsigned char kFill = 0x5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t sel = in.byte();
  std::string tag, line;
  const Format* known = nullptr;
  if (sel < 0xC0) {
    known = &kFormats[sel % std::size(kFormats)];
    tag = known->tag;
    line = known->line;
  } else {
    tag = in.bytes(in.byte() % 6);
    line = in.bytes(in.byte() % 40);
    tag = tag.c_str();  // as a C string: up to the first NUL
    line = at_most_two_digits(line.c_str());
  }
  const char* txt[2] = {tag.c_str(), line.c_str()};

  // The field with guards around it.
  struct {
    std::array<unsigned char, kGuard> before;
    std::int32_t value;
    std::array<unsigned char, kGuard> after;
  } field;
  field.before.fill(kFill);
  field.after.fill(kFill);
  const std::uint32_t v =
      in.byte() | in.byte() << 8 | in.byte() << 16 | std::uint32_t(in.byte()) << 24;
  std::memcpy(&field.value, &v, sizeof v);

  const std::size_t room = 1 + in.byte() % 61;
  std::array<char, 61 + kGuard> out;
  out.fill(static_cast<char>(kFill));
  ui::sprint_number(out.data(), room, txt, &field.value);
  FUZZ_CHECK(std::memchr(out.data(), '\0', room) != nullptr, "not terminated");
  for (std::size_t i = room; i < out.size(); ++i) {
    FUZZ_CHECK(static_cast<unsigned char>(out[i]) == kFill, "written past the text");
  }
  if (known && known->plain_u16) {
    std::int16_t v16;
    std::memcpy(&v16, &field.value, sizeof v16);
    char want[61];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(want, room, known->line, static_cast<unsigned>(static_cast<std::uint16_t>(v16)));
#pragma GCC diagnostic pop
    FUZZ_CHECK(std::string(out.data()) == want, std::string(out.data()) + " / " + want);
  }

  // Edit the field with the keys of the rest of the input.
  fuzz::Run run;
  fuzz::Machine& m = run.machine();
  int last = console::kKeyEnter;
  bool edited = false;
  while (!in.empty()) {
    const std::uint8_t k = in.byte();
    const int key = k < 0xE0 ? "0123456789+-"[k % 12] : (k & 1 ? console::kKeyEsc : k);
    if (key != '+' && key != '-' && (key < '0' || key > '9')) {
      last = key;
      break;
    }
    m.key(key);
    edited = true;
  }
  m.key(last);
  const std::uint8_t width = static_cast<std::uint8_t>(tag.size() > 1 ? tag[1] : 's');
  std::int16_t ended = 0;
  try {
    ended = ui::edit_number(txt, &field.value);
  } catch (const fuzz::Done&) {
    fuzz::fail("the editor waited with a key pending");
  }
  FUZZ_CHECK(ended == last, "ended by " + std::to_string(ended));
  for (unsigned char b : field.before) FUZZ_CHECK(b == kFill, "written before the field");
  for (unsigned char b : field.after) FUZZ_CHECK(b == kFill, "written after the field");
  const std::uint32_t now = static_cast<std::uint32_t>(field.value);
  const std::size_t bytes = width == 'h' ? 1 : width == 'l' ? 4 : 2;
  if (bytes < 4) {
    // Bytes beyond the field's width keep what they held.
    FUZZ_CHECK((now >> (8 * bytes)) == (v >> (8 * bytes)), "wrote beyond its width");
  }
  if (known && edited) {
    // "us3": at most three digits (two for "+" alone), and what the width holds.
    const long digits = tag.size() > 2 ? std::strtol(tag.c_str() + 2, nullptr, 10) : 0;
    std::uint32_t most = 1;
    for (long i = 0; i < (digits < 2 ? 2 : digits > 9 ? 9 : digits); ++i) most *= 10;
    const std::uint32_t shown = bytes == 1 ? now & 0xFF : bytes == 2 ? now & 0xFFFF : now;
    FUZZ_CHECK(shown < most, "value " + std::to_string(shown) + " for '" + tag + "'");
  }
  return 0;
}
