#include "record/status.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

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

constexpr std::size_t kMostShown = 14;

// A long text cut to its start, so that the rest of the row stays in view.
void append_shortened(std::string& row, std::string_view cp437) {
  if (cp437.size() <= kMostShown) {
    append_utf8(row, cp437);
    return;
  }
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
      if (e.code > 0) rate_ = e.code;
      line_ = LineState::kNone;
      break;
    case Kind::kLine:
      if (line_ == e.line) return;
      line_ = e.line;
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

std::string StatusRow::text() const {
  constexpr std::string_view kBar = " \u2502 ";
  std::string row;
  row.reserve(160);
  if (port_ >= 1 && port_ <= 4) {
    row += "COM";
    row += std::to_string(port_);
    row += ' ';
    append_tail(row, wiring_[static_cast<std::size_t>(port_ - 1)]);
    if (rate_ > 0) {
      char f[24];
      std::snprintf(f, sizeof f, "%d Bd 8N2", rate_);
      row += ' ';
      row += f;
    }
    if (line_ != LineState::kNone) {
      row += " (";
      row += line_news(line_);
      row += ')';
    }
  }
  if (!waiting_.view().empty()) {
    if (!row.empty()) row += kBar;
    row += "wartet: ";
    append_utf8(row, waiting_.view());
  }
  if (last_.kind != Kind::kMessage) {
    if (!row.empty()) row += kBar;
    row += "zuletzt ";
    switch (last_.kind) {
      case Kind::kLsv2Sent:
      case Kind::kLsv2Received:
        row += last_.kind == Kind::kLsv2Sent ? "gesendet " : "empfangen ";
        append_shortened(row, last_.text.view());
        row += ": ";
        row += std::to_string(last_.code);
        row += ' ';
        row += serial::lsv2_shown(
            last_.kind == Kind::kLsv2Sent ? serial::Lsv2Side::kSent : serial::Lsv2Side::kReceived,
            last_.code);
        break;
      case Kind::kRecordSent:
        row += "Satz gesendet ";
        append_shortened(row, last_.text.view());
        break;
      case Kind::kRecordReceived:
        row += "Satz empfangen ";
        append_shortened(row, last_.text.view());
        if (last_.code == 1) row += ", Pr\u00fcfzeichen falsch";
        break;
      default:
        row += "Fehler erzeugt: ";
        append_utf8(row, last_.text.view());
        break;
    }
  }
  if (!files_.empty()) {
    if (!row.empty()) row += kBar;
    row += files_;
  }
  return row;
}

}  // namespace record
