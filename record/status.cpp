#include "record/status.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/backends.h"
#include "record/journal.h"
#include "serial/lsv2.h"

namespace record {
namespace {

using platform::events::Event;
using platform::events::Kind;
using platform::events::LineState;

std::string_view line_news(LineState state) {
  switch (state) {
    case LineState::kNone:
      break;
    case LineState::kLost:
      return "Leitung weg";
    case LineState::kBack:
      return "Leitung wieder da";
    case LineState::kSimulatorEnded:
      return "Simulator beendet";
    case LineState::kDropped:
      return "Server getrennt";
  }
  return {};
}

// The menu field's rate where the UART runs another ("menu 12345").
int typed_rate(std::string_view meaning) {
  constexpr std::string_view kTyped = "menu ";
  if (meaning.substr(0, kTyped.size()) != kTyped) return 0;
  int rate = 0;
  for (const char c : meaning.substr(kTyped.size())) {
    if (c < '0' || c > '9' || rate > 1'000'000) return 0;
    rate = rate * 10 + (c - '0');
  }
  return rate;
}

constexpr std::size_t kMostShown = 14;
constexpr std::string_view kBar = " \u2502 ";

// Characters of UTF-8 text; each takes one column (the row holds no wide ones).
std::size_t columns_of(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Cut to at most `columns`, the last of them an ellipsis where it was cut.
void cut_to_columns(std::string& utf8, std::size_t columns) {
  if (columns == 0) {
    utf8.clear();
    return;
  }
  if (columns_of(utf8) <= columns) return;
  std::size_t kept = 0, at = 0;
  while (at < utf8.size()) {
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
      if (kept == columns - 1) break;
      ++kept;
    }
    ++at;
  }
  utf8.resize(at);
  utf8 += "\u2026";
}

// The far end's status lines: "DSR CTS DCD" where it is there, "kein DSR"
// first where it is not (a device switched off or a cable not in).
void append_modem(std::string& row, int bits) {
  if (bits & platform::kLineDsr) {
    row += "DSR";
  } else {
    row += "kein DSR";
  }
  bool first = true;
  const auto add = [&](std::uint8_t bit, const char* name) {
    if (!(bits & bit)) return;
    row += first && !(bits & platform::kLineDsr) ? ", " : " ";
    row += name;
    first = false;
  };
  add(platform::kLineCts, "CTS");
  add(platform::kLineDcd, "DCD");
  add(platform::kLineRi, "RI");
}

// A long text cut to its start, so that the rest of the row stays in view.
void append_shortened(std::string& row, std::string_view cp437) {
  if (cp437.size() <= kMostShown) {
    append_utf8(row, cp437);
    return;
  }
  // Cutting before the conversion counts glyphs, since code page 437 has one byte for each: 13 and
  // the ellipsis make 14, and no UTF-8 sequence is split.
  append_utf8(row, cp437.substr(0, kMostShown - 1));
  row += "\u2026";
}

// A wiring keeps its kind and the end of its path: "pty:…/com2".
void append_tail(std::string& row, const std::string& text) {
  constexpr std::size_t kMost = 16;
  if (text.size() <= kMost) {
    row += text;
    return;
  }
  const std::size_t colon = text.find(':');
  // A prefix counts only with its colon in the first ten characters, which leaves at least five
  // for the tail. "pty:/tmp/station/com2" has 21: head is 4, the tail 16 - 4 - 1 = 11, giving
  // "pty:…tation/com2".
  const std::size_t head = colon != std::string::npos && colon < 10 ? colon + 1 : 0;
  row.append(text, 0, head);
  row += "\u2026";
  row.append(text, text.size() - (kMost - head - 1));
}

}  // namespace

bool StatusRow::Noted::note(std::string_view text) {
  const std::string_view now = view();
  // No memcmp or memcpy with an empty view: its data may be null.
  if (now.size() == text.size() &&
      (text.empty() || std::memcmp(now.data(), text.data(), text.size()) == 0))
    return false;
  // Exactly 48 characters still fit, as the view carries the length and needs no NUL.
  long_ = text.size() > short_.size();
  if (long_) {
    spilled_.assign(text);
  } else {
    if (!text.empty()) std::memcpy(short_.data(), text.data(), text.size());
    size_ = text.size();
  }
  return true;
}

StatusRow::StatusRow(std::array<std::string, 4> wiring, std::string files)
    : wiring_(std::move(wiring)), files_(std::move(files)) {
  platform::events::listen(this);
}

StatusRow::~StatusRow() { platform::events::unlisten(this); }

void StatusRow::heard(const Event& e) {
  switch (e.kind) {
    case Kind::kMessage:
      return;  // the screen shows it
    case Kind::kWaiting:
      if (!waiting_.note(e.text)) return;
      break;
    case Kind::kPort:
      port_ = e.port;
      if (e.code > 0) {
        rate_ = e.code;
        typed_rate_ = typed_rate(e.meaning);
      }
      line_ = LineState::kNone;
      break;
    case Kind::kLine:
      if (line_ == e.line) return;
      line_ = e.line;
      break;
    case Kind::kModem:
      if (e.port < 1 || e.port > 4) return;
      modem_[static_cast<std::size_t>(e.port - 1)] = e.code;
      break;
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
    case Kind::kRecordSent:
    case Kind::kRecordReceived:
    case Kind::kFault: {
      // One character past what is shown tells whether the text was cut.
      const std::string_view kept =
          e.kind == Kind::kFault ? e.text : e.text.substr(0, kMostShown + 1);
      const bool same = last_.kind == e.kind && last_.code == e.code;
      if (!last_.text.note(kept) && same) return;
      last_.kind = e.kind;
      last_.code = e.code;
      break;
    }
  }
  ++generation_;
}

// The port with its wiring (left out in the title), rate, format and
// status lines, and what happened to the line.
std::string StatusRow::port_piece(bool wiring) const {
  std::string piece;
  if (port_ < 1 || port_ > 4) return piece;
  piece += "COM";
  piece += std::to_string(port_);
  if (wiring) {
    piece += ' ';
    append_tail(piece, wiring_[static_cast<std::size_t>(port_ - 1)]);
  }
  if (rate_ > 0) {
    char f[24];
    std::snprintf(f, sizeof f, "%d Bd 8N2", rate_);
    piece += ' ';
    piece += f;
    if (typed_rate_ > 0) {
      piece += " (Men\u00fc ";
      piece += std::to_string(typed_rate_);
      piece += ')';
    }
  }
  if (const int bits = modem_[static_cast<std::size_t>(port_ - 1)]; bits >= 0) {
    piece += ' ';
    append_modem(piece, bits);
  }
  if (line_ != LineState::kNone) {
    piece += " (";
    piece += line_news(line_);
    piece += ')';
  }
  return piece;
}

std::string StatusRow::waiting_piece() const {
  std::string piece;
  if (waiting_.view().empty()) return piece;
  piece += "wartet: ";
  append_utf8(piece, waiting_.view());
  return piece;
}

std::string StatusRow::last_piece() const {
  std::string piece;
  if (last_.kind == Kind::kMessage) return piece;
  piece += "zuletzt ";
  switch (last_.kind) {
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
      piece += last_.kind == Kind::kLsv2Sent ? "gesendet " : "empfangen ";
      append_shortened(piece, last_.text.view());
      piece += ": ";
      piece += std::to_string(last_.code);
      piece += ' ';
      piece += serial::lsv2_shown(
          last_.kind == Kind::kLsv2Sent ? serial::Lsv2Side::kSent : serial::Lsv2Side::kReceived,
          last_.code);
      break;
    case Kind::kRecordSent:
      piece += "Satz gesendet ";
      append_shortened(piece, last_.text.view());
      break;
    case Kind::kRecordReceived:
      piece += "Satz empfangen ";
      append_shortened(piece, last_.text.view());
      if (last_.code == 1) piece += ", Pr\u00fcfzeichen falsch";
      break;
    default:
      piece += "Fehler erzeugt: ";
      append_utf8(piece, last_.text.view());
      break;
  }
  return piece;
}

std::string StatusRow::text(std::size_t columns) const {
  std::string pieces[] = {port_piece(true), waiting_piece(), last_piece(), files_};
  const std::size_t bar = columns_of(kBar);
  const auto used = [&] {
    std::size_t n = 0;
    for (const std::string& p : pieces) {
      if (!p.empty()) n += (n ? bar : 0) + columns_of(p);
    }
    return n;
  };
  // A piece cut to what is left for it, or left out where that is too
  // little to say anything.
  const auto shrink = [&](std::string& p, std::size_t least) {
    const std::size_t total = used();
    if (total <= columns || p.empty()) return;
    const std::size_t others = total - columns_of(p) - bar;
    const std::size_t room = columns > others + bar ? columns - others - bar : 0;
    if (room >= least) {
      cut_to_columns(p, room);
    } else {
      p.clear();
    }
  };
  // The files go first, then the last result, then the wiring; the wait is
  // cut only where the line's state leaves no room for it.
  shrink(pieces[3], 8);
  shrink(pieces[2], 8);
  if (used() > columns) pieces[0] = port_piece(false);
  shrink(pieces[1], 1);
  if (used() > columns) cut_to_columns(pieces[0], columns);
  std::string row;
  row.reserve(160);
  for (const std::string& p : pieces) {
    if (p.empty()) continue;
    if (!row.empty()) row += kBar;
    row += p;
  }
  return row;
}

std::string StatusRow::title() const {
  std::string title;
  for (const std::string& p : {port_piece(false), waiting_piece(), last_piece()}) {
    if (p.empty()) continue;
    if (!title.empty()) title += " | ";
    title += p;
  }
  return title.empty() ? std::string("pruefplatz") : "pruefplatz: " + title;
}

}  // namespace record
