#include "serial/monitor.h"

#include <array>

#include "console/keys.h"
#include "console/windows.h"
#include "platform/conio.h"
#include "platform/cpu.h"
#include "platform/events.h"
#include "platform/ports.h"
#include "serial/control.h"
#include "serial/uart.h"
#include "serial/uart_registers.h"

namespace serial {

namespace {

using console::kCyan, console::kGreen, console::kLightGrey, console::kRed, console::kWhite;
using console::kMessageWindow, console::kReceiveWindow, console::kSendWindow;

// A short text to show and its colour (-1: the window's own).
struct Named {
  char text[6];
  int colour;
};

// " %02X" of a byte, without a formatted print per character.
Named in_hex(int c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {{' ', kDigits[(c >> 4) & 0xF], kDigits[c & 0xF], '\0'}, -1};
}

void hex(int c) { platform::cputs(in_hex(c).text); }

void red_hex(int c) {
  platform::textcolor(kRed);
  hex(c);
}

// LSV2 is the line's own; the character families hand theirs in.
Charout g_charout[kProtokollLast + 1] = {nullptr, LSV2_Charout};

// The protocol number last found to show its characters as LSV2 does: a
// look at one number for each character shown. kNoNumber (beyond any
// std::int16_t) where none is known.
constexpr int kNoNumber = 0x10000;
int g_as_lsv2 = kProtokollLsv2;

// Whether the protocol shows its characters as LSV2 does.
bool shows_as_lsv2() {
  if (protokoll == g_as_lsv2) return true;
  if (protokoll < 0 || protokoll > kProtokollLast || g_charout[protokoll] != LSV2_Charout) {
    return false;
  }
  g_as_lsv2 = protokoll;
  return true;
}

// The protocol's own way of showing a character; nothing before it is known.
void family_charout(std::int16_t c) {
  // The value is used as an index, so it is checked first; a family without a routine shows
  // nothing.
  if (protokoll < 0 || protokoll > kProtokollLast) return;
  if (const Charout show = g_charout[protokoll]) show(c);
}

// The colour LSV2 shows a printable character in, as itself; -1 for the
// others, which it shows by name or in hex.
int lsv2_colour(int b) {
  // One look for each character a monitor shows.
  static constexpr auto kAsItself = [] {
    std::array<std::uint8_t, 256> colours{};
    for (int c = 0; c < 256; ++c) colours[c] = c >= '0' && c <= '9' ? kWhite : kLightGrey;
    return colours;
  }();
  if (b < 0x20) return -1;
  return kAsItself[static_cast<std::uint8_t>(b)];
}

// What LSV2 shows for a byte it shows neither as itself nor as the bid
// that starts a line: its name or its value in hex.
Named lsv2_named(int b) {
  switch (b) {
    case kStx:
      return {" STX ", -1};
    case kEtx:
      return {" ETX ", -1};
    case kEot:
      return {" EOT ", -1};
    case kDle:
      return {" DLE ", kWhite};
    default:
      return in_hex(b);  // a check character that happens to be 0x05 among them
  }
}

// The character shown in an exchange's monitor window as LSV2 shows it as
// itself, or in the message window, without switching to the window and
// back (console::win_put, or where it takes no call win_put_plain); false
// where it has to be shown the long way.
template <bool kPlain>
[[gnu::always_inline]] inline bool shown_directly(std::int16_t window, int b,
                                                  bool plain_in_messages) {
  const auto put = [](std::int16_t nr, int c, int colour) {
    const auto byte = static_cast<std::uint8_t>(c);
    return kPlain ? console::win_put_plain(nr, byte, colour) : console::win_put(nr, byte, colour);
  };
  if (window == kMessageWindow) return plain_in_messages && put(window, b, -1);
  if (!shows_as_lsv2()) return false;
  const int colour = lsv2_colour(b);
  return colour >= 0 && put(window, b, colour);
}

std::int16_t monitor_window() {
  return rx != 0 ? kReceiveWindow : tx != 0 ? kSendWindow : kMessageWindow;
}

const char* g_line_ended = nullptr;

}  // namespace

const char* line_ended_wait() { return g_line_ended; }

void set_charout(std::int16_t value, Charout show) {
  if (value <= kProtokollUnknown || value > kProtokollLast) return;
  g_charout[value] = show;
  if (value == g_as_lsv2 && show != LSV2_Charout) g_as_lsv2 = kNoNumber;
}

namespace {

// Until the ring holds a byte, after it was found empty; false where a key
// or a change on the line ends the wait.
[[gnu::noinline]] bool byte_came(std::uint32_t changes) {
  do {
    if (console::fkbhit()) return false;
    const platform::events::LineChanges line = platform::events::line_changes(comact);
    if (line.count != changes) {
      g_line_ended = line.back ? "line back" : "line lost";
      return false;
    }
  } while (testuart() == 0);
  return true;
}

// A byte read shown the long way: in its window, switched to and back.
[[gnu::noinline]] std::int16_t shown_switching(std::int16_t c) {
  const std::int16_t before = console::awind;
  if (rx != 0) {
    console::win_change(kReceiveWindow);
    family_charout(c);
  } else if (tx != 0) {
    console::win_change(kSendWindow);
    family_charout(c);
  } else {
    console::win_change(kMessageWindow);
    if (c >= 0x20 || c == '\n' || c == '\r') {
      platform::putch(c);
    } else {
      red_hex(c);
    }
  }
  console::win_change(before);
  return c;
}

// A byte LSV2 shows by name or in hex, in an exchange's monitor window:
// character by character as win_put puts them, and from the first that
// does not go so on, the rest the long way. False for the bytes LSV2 shows
// otherwise.
bool shown_named(std::int16_t window, int b) {
  if ((b == kEnq && chkflg == 0) || lsv2_colour(b) >= 0) return false;
  const Named named = lsv2_named(b);
  const char* rest = named.text;
  while (*rest != '\0' &&
         console::win_put(window, static_cast<std::uint8_t>(*rest), named.colour)) {
    ++rest;
  }
  if (*rest == '\0') return true;
  const std::int16_t before = console::awind;
  console::win_change(window);
  if (named.colour >= 0) platform::textcolor(named.colour);
  platform::cputs(rest);
  console::win_change(before);
  return true;
}

// A byte read that did not go straight into its window's cells without a
// call: with the checks made again, by name, or the long way.
[[gnu::noinline]] std::int16_t shown_otherwise(std::int16_t window, std::int16_t c) {
  if (shown_directly<false>(window, c, c >= 0x20)) return c;
  if (window != kMessageWindow && shows_as_lsv2() && shown_named(window, c)) return c;
  return shown_switching(c);
}

}  // namespace

// The way through for a byte in the ring shown straight in its window
// stays without a call.
std::int16_t readuart() {
  g_line_ended = nullptr;
  const std::uint32_t changes = platform::events::line_changes(comact).count;
  if (testuart() == 0 && !byte_came(changes)) return kKeyPressed;
  std::int16_t r = rxcounter[1];
  if (r < 0 || r > kRingLast) r = 0;
  const std::int16_t c = static_cast<std::int16_t>(rxbuffer[r] & 0xFF);
  platform::disable();
  ++r;
  rxcounter[1] = r > kRingLast ? std::int16_t{0} : r;
  platform::enable();

  // Each window a constant of its own way through.
  const auto b = static_cast<std::uint8_t>(c);
  if (rx != 0) {
    if (shown_directly<true>(kReceiveWindow, b, true)) return c;
  } else if (tx != 0) {
    if (shown_directly<true>(kSendWindow, b, true)) return c;
  } else if (shown_directly<true>(kMessageWindow, b, b >= 0x20)) {
    return c;
  }
  return shown_otherwise(monitor_window(), c);
}

void writeuart(std::int16_t c, std::int16_t hexflag) {
  const int b = c & 0xFF;
  if (comact >= 1 && comact <= 4) {
    const auto port = static_cast<std::uint16_t>(UART[comact - 1]);
    while ((platform::inportb(port + reg::kLsr) & reg::kLsrThrEmpty) == 0) {
    }
    platform::outportb(port + reg::kData, static_cast<std::uint8_t>(b));
  }

  if (hexflag == 0 || (rx == 0 && tx == 0)) {
    const std::int16_t window = monitor_window();
    if (shown_directly<false>(window, b, b >= 0x20 && b <= 0x7E)) return;
    if (window != kMessageWindow && shows_as_lsv2() && shown_named(window, b)) return;
  }
  const std::int16_t before = console::awind;
  if (rx != 0 || tx != 0) {
    console::win_change(rx != 0 ? kReceiveWindow : kSendWindow);
    if (hexflag != 0) {
      red_hex(b);
    } else {
      family_charout(static_cast<std::int16_t>(b));
    }
  } else {
    console::win_change(kMessageWindow);
    if (b >= 0x20 && b <= 0x7E) {
      platform::putch(b);
    } else {
      red_hex(b);
    }
  }
  console::win_change(before);
}

void LSV2_Charout(std::int16_t c) {
  const int b = c & 0xFF;
  if (b == kEnq && chkflg == 0) {
    platform::cputs("\n\rENQ");  // a new exchange starts a new monitor line
    return;
  }
  if (const int colour = lsv2_colour(b); colour >= 0) {
    platform::textcolor(colour);
    platform::putch(b);
    return;
  }
  const Named named = lsv2_named(b);
  if (named.colour >= 0) platform::textcolor(named.colour);
  platform::cputs(named.text);
}

void MIRAX_Charout(std::int16_t c) {
  const int b = c & 0xFF;
  switch (b) {
    case 'F':
    case 'R':
    case 'f':
      platform::textcolor(kGreen);
      platform::putch(b);
      platform::cputs("\n\r");  // an answer ends the monitor line
      return;
    case '@':
    case 'A':
    case 'B':
    case 'C':
    case 'E':
    case 'K':
    case 'Q':
    case 'S':
    case 'T':
    case 'W':
    case 'q':
      platform::textcolor(kCyan);
      platform::putch(b);
      return;
    case 'Y':
    case 'Z':
      platform::textcolor(kLightGrey);
      platform::putch(b);
      return;
    default:
      break;
  }
  if (b >= '0' && b <= '9') {
    platform::textcolor(kLightGrey);
    platform::putch(b);
  } else {
    // Letters not listed above end here too: "D" appears as 44 in red.
    red_hex(b);
  }
}

}  // namespace serial
