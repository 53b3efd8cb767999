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

std::string line_news(std::string_view meaning) {
  if (meaning == "lost") return "Leitung weg";
  if (meaning == "back") return "Leitung wieder da";
  if (meaning == "simulated device ended") return "Simulator beendet";
  return std::string(meaning);
}

// A long text cut to its start, so that the rest of the row stays in view.
std::string shortened(std::string_view cp437) {
  constexpr std::size_t kMost = 14;
  if (cp437.size() <= kMost) return utf8(cp437);
  return utf8(cp437.substr(0, kMost - 1)) + "\u2026";
}

// A wiring keeps its kind and the end of its path: "pty:…/com2".
std::string tail(const std::string& text) {
  constexpr std::size_t kMost = 16;
  if (text.size() <= kMost) return text;
  const std::size_t colon = text.find(':');
  const std::size_t head = colon != std::string::npos && colon < 10 ? colon + 1 : 0;
  return text.substr(0, head) + "\u2026" + text.substr(text.size() - (kMost - head - 1));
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
      waiting_ = std::string(e.text);
      break;
    case Kind::kPort:
      port_ = e.port;
      if (e.code > 0) {
        char f[24];
        std::snprintf(f, sizeof f, "%d Bd 8N2", e.code);
        format_ = f;
      }
      line_.clear();
      break;
    case Kind::kLine:
      line_ = line_news(e.meaning);
      break;
    case Kind::kLsv2Sent:
      last_ = "gesendet " + shortened(e.text) + ": " + std::to_string(e.code) + " " +
              sent_result(e.code);
      break;
    case Kind::kLsv2Received:
      last_ = "empfangen " + shortened(e.text) + ": " + std::to_string(e.code) + " " +
              received_result(e.code);
      break;
    case Kind::kRecordSent:
      last_ = "Satz gesendet " + shortened(e.text);
      break;
    case Kind::kRecordReceived:
      last_ = "Satz empfangen " + shortened(e.text);
      if (e.code == 1) last_ += ", Pr\u00fcfzeichen falsch";
      break;
    case Kind::kFault:
      last_ = "Fehler erzeugt: " + utf8(e.text);
      break;
  }
  ++generation_;
}

std::string StatusRow::text() const {
  constexpr std::string_view kBar = " \u2502 ";
  std::string row;
  if (port_ >= 1 && port_ <= 4) {
    row = "COM" + std::to_string(port_) + " " + tail(wiring_[static_cast<std::size_t>(port_ - 1)]);
    if (!format_.empty()) row += " " + format_;
    if (!line_.empty()) row += " (" + line_ + ")";
  }
  if (!waiting_.empty()) {
    if (!row.empty()) row += kBar;
    row += "wartet: " + utf8(waiting_);
  }
  if (!last_.empty()) {
    if (!row.empty()) row += kBar;
    row += "zuletzt " + last_;
  }
  if (!files_.empty()) {
    if (!row.empty()) row += kBar;
    row += files_;
  }
  return row;
}

}  // namespace record
