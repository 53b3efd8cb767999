#include "ui/number.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "station/ttst.h"
#include "ui/action.h"
#include "ui/menu.h"

namespace ui {

namespace {

enum class Width { Byte, Word, Long };

struct Tag {
  bool plain;  // the value itself, not hundredths
  Width width;
  int digits;
};

// The tag without its digits, which only the editor needs.
Tag read_form(const char* tag) {
  Tag t{true, Width::Word, 0};
  if (tag == nullptr || tag[0] == '\0') return t;
  t.plain = tag[0] == 'u';
  if (tag[1] == '\0') return t;
  t.width = tag[1] == 'h' ? Width::Byte : tag[1] == 'l' ? Width::Long : Width::Word;
  return t;
}

Tag read_tag(const char* tag) {
  Tag t = read_form(tag);
  if (tag == nullptr || tag[0] == '\0' || tag[1] == '\0') return t;
  const long d = std::strtol(tag + 2, nullptr, 10);
  t.digits = d > 9 ? 9 : d < 0 ? 0 : int(d);
  return t;
}

std::int32_t load(const void* P, Width w) {
  switch (w) {
    case Width::Byte: {
      std::int8_t v;
      std::memcpy(&v, P, sizeof v);
      return v;
    }
    case Width::Word: {
      std::int16_t v;
      std::memcpy(&v, P, sizeof v);
      return v;
    }
    case Width::Long:
      break;
  }
  std::int32_t v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

// The width comes from the line's format, written for the field's type.
// Specialized for a caller across files, the compiler cannot see that and
// warns of the long case on a 16-bit field.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::noipa]]
#endif
void store(void* P, Width w, std::int32_t n) {
  switch (w) {
    case Width::Byte: {
      const auto v = static_cast<std::int8_t>(static_cast<std::uint8_t>(n));
      std::memcpy(P, &v, sizeof v);
      return;
    }
    case Width::Word: {
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
      std::memcpy(P, &v, sizeof v);
      return;
    }
    case Width::Long:
      break;
  }
  std::memcpy(P, &n, sizeof n);
}

// Appends to out what one conversion of the line format makes of v. The
// formats were written for a 16-bit int: a conversion without "l" gets the
// low 16 bits, one with "l" the 32-bit value. Conversions that take no
// number (s, n, p, ...) are left out of the text.
void convert(char* out, std::size_t size, const char* conversion, std::size_t len, std::int32_t v) {
  char fmt[32];
  if (len >= sizeof fmt) return;
  std::memcpy(fmt, conversion, len);
  fmt[len] = '\0';
  const char conv = fmt[len - 1];
  int longs = 0, shorts = 0;
  for (std::size_t i = 1; i + 1 < len; ++i) {
    if (fmt[i] == 'l') ++longs;
    if (fmt[i] == 'h') ++shorts;
  }
  if (longs > 1 || (longs == 1 && shorts > 0)) return;
  const bool is_long = longs == 1;
  const std::size_t used = std::strlen(out);
  char* dst = out + used;
  const std::size_t room = size - used;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  switch (conv) {
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (is_long)
        std::snprintf(dst, room, fmt, static_cast<unsigned long>(static_cast<std::uint32_t>(v)));
      else
        std::snprintf(dst, room, fmt, static_cast<unsigned>(static_cast<std::uint16_t>(v)));
      break;
    case 'd':
    case 'i':
      if (is_long)
        std::snprintf(dst, room, fmt, static_cast<long>(v));
      else
        std::snprintf(dst, room, fmt, static_cast<int>(static_cast<std::int16_t>(v)));
      break;
    default:
      break;
  }
#pragma GCC diagnostic pop
}

// printf of a line format with up to two numbers, bounded by size.
void format_line(char* A, std::size_t size, const char* fmt, const std::int32_t* args, int nargs) {
  A[0] = '\0';
  if (fmt == nullptr) return;
  int next = 0;
  std::size_t used = 0;
  for (const char* c = fmt; *c != '\0' && used + 1 < size;) {
    if (*c != '%') {
      // Plain text up to the next conversion, as much as fits, at once.
      const std::size_t n = std::min(std::strcspn(c, "%"), size - 1 - used);
      std::memcpy(A + used, c, n);
      used += n;
      A[used] = '\0';
      c += n;
      continue;
    }
    if (c[1] == '%') {
      A[used++] = '%';
      A[used] = '\0';
      c += 2;
      continue;
    }
    // Flags, width, precision, length, conversion.
    const char* e = c + 1;
    while (*e != '\0' && std::strchr("-+ #0123456789.hl", *e) != nullptr) ++e;
    if (*e == '\0') break;
    const std::size_t len = std::size_t(e - c) + 1;
    if (next < nargs) convert(A, size, c, len, args[next]);
    ++next;
    used = std::strlen(A);
    c = e + 1;
  }
}

void write_number(char* A, std::size_t size, const Tag& t, const char* fmt, std::int32_t v) {
  if (t.plain) {
    format_line(A, size, fmt, &v, 1);
  } else {
    const std::int32_t qr[2] = {v / 100, v % 100};
    format_line(A, size, fmt, qr, 2);
  }
}

constexpr char kNumberText = 0;  // names the helper in a line's TextKey

}  // namespace

void sprint_number(char* A, std::size_t size, const char* const* txt, const void* P) {
  if (A == nullptr || size == 0) return;
  A[0] = '\0';
  if (txt == nullptr || P == nullptr) return;
  const Tag t = read_form(txt[0]);
  write_number(A, size, t, txt[1], load(P, t.width));
}

void sprint_number(char* A, const char* const* txt, const void* P) {
  if (A == nullptr) return;
  if (txt == nullptr || P == nullptr) {
    A[0] = '\0';
    return;
  }
  const Tag t = read_form(txt[0]);
  const std::int32_t v = load(P, t.width);
  line_text(A, TextKey{&kNumberText, txt[0], txt[1], v},
            [&] { write_number(A, kLineSize, t, txt[1], v); });
}

std::int16_t edit_number(const char* const* txt, void* ap) {
  const Tag t = read_tag(txt[0]);
  char digits[12] = "";  // at most 9 digits
  for (;;) {
    const std::int16_t ev = station::ttst();
    std::size_t len = std::strlen(digits);
    if (ev >= '0' && ev <= '9') {
      if (len >= std::size_t(t.digits)) len = 0;
      digits[len++] = char(ev);
      digits[len] = '\0';
    } else if (ev == '+') {
      if (int(len) >= t.digits - 1) len = 0;
      digits[len++] = '0';
      digits[len++] = '0';
      digits[len] = '\0';
    } else if (ev == '-') {
      digits[0] = '\0';
    } else {
      return ev;
    }
    std::int32_t n = std::int32_t(std::strtol(digits, nullptr, 10));
    const std::int32_t limit = t.width == Width::Byte ? 255 : t.width == Width::Word ? 65535 : -1;
    if (limit >= 0 && n > limit) {
      // Start over with the key just typed; "+" alone is worth 0.
      digits[0] = char(ev);
      digits[1] = '\0';
      n = std::int32_t(std::strtol(digits, nullptr, 10));
    }
    store(ap, t.width, n);
    char buf[kLineSize];
    sprint_number(buf, sizeof buf, txt, ap);
    line_current(buf);
  }
}

}  // namespace ui
