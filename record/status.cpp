#include "record/status.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "record/journal.h"

namespace record {
namespace {

using platform::events::Event;
using platform::events::Kind;

const char* sent_result(int code) {
  switch (code) {
    case 0:
      return "quittiert";
    case 2:
      return "NAK";
    default:
      return "fehlgeschlagen";
  }
}

const char* received_result(int code) {
  switch (code) {
    case 0:
      return "empfangen";
    case 4:
      return "Zeichen falsch";
    case 5:
      return "Pr\u00fcfzeichen falsch";
    case 6:
      return "kein EOT";
    case 7:
      return "kein STX";
    case 8:
      return "Taste gedr\u00fcckt";
    default:
      return "fehlgeschlagen";
  }
}

std::string_view line_news(std::string_view meaning) {
  if (meaning == "lost") return "Leitung weg";
  if (meaning == "back") return "Leitung wieder da";
  if (meaning == "simulated device ended") return "Simulator beendet";
  return meaning;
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
      if (waiting_ == e.text) return;
      waiting_.assign(e.text);
      break;
    case Kind::kPort:
      port_ = e.port;
      if (e.code > 0) rate_ = e.code;
      line_.clear();
      break;
    case Kind::kLine:
      if (line_ == e.meaning) return;
      line_.assign(e.meaning);
      break;
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
    case Kind::kRecordSent:
    case Kind::kRecordReceived:
    case Kind::kFault: {
      // One character past what is shown tells whether the text was cut.
      const std::string_view kept =
          e.kind == Kind::kFault ? e.text : e.text.substr(0, kMostShown + 1);
      if (last_.kind == e.kind && last_.code == e.code && last_.text == kept) return;
      last_.kind = e.kind;
      last_.code = e.code;
      last_.text.assign(kept);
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
    if (!line_.empty()) {
      row += " (";
      row += line_news(line_);
      row += ')';
    }
  }
  if (!waiting_.empty()) {
    if (!row.empty()) row += kBar;
    row += "wartet: ";
    append_utf8(row, waiting_);
  }
  if (last_.kind != Kind::kMessage) {
    if (!row.empty()) row += kBar;
    row += "zuletzt ";
    switch (last_.kind) {
      case Kind::kLsv2Sent:
      case Kind::kLsv2Received:
        row += last_.kind == Kind::kLsv2Sent ? "gesendet " : "empfangen ";
        append_shortened(row, last_.text);
        row += ": ";
        row += std::to_string(last_.code);
        row += ' ';
        row +=
            last_.kind == Kind::kLsv2Sent ? sent_result(last_.code) : received_result(last_.code);
        break;
      case Kind::kRecordSent:
        row += "Satz gesendet ";
        append_shortened(row, last_.text);
        break;
      case Kind::kRecordReceived:
        row += "Satz empfangen ";
        append_shortened(row, last_.text);
        if (last_.code == 1) row += ", Pr\u00fcfzeichen falsch";
        break;
      default:
        row += "Fehler erzeugt: ";
        append_utf8(row, last_.text);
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
