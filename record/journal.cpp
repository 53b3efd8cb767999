#include "record/journal.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/host/cp437.h"

namespace record {
namespace {

using platform::events::Event;
using platform::events::Kind;

// Kinds whose code means something.
bool has_code(Kind kind) {
  return kind == Kind::kLsv2Sent || kind == Kind::kLsv2Received || kind == Kind::kRecordReceived ||
         kind == Kind::kPort;
}

void append_code_point(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string text_event(std::int64_t ms, const Event& e) {
  char head[48];
  char port[8] = "-";
  if (e.port >= 1 && e.port <= 4) std::snprintf(port, sizeof port, "COM%d", e.port);
  std::snprintf(head, sizeof head, "%8lld  %-4s  %-15s  ", static_cast<long long>(ms), port,
                std::string(kind_word(e.kind)).c_str());
  std::string line = head;
  switch (e.kind) {
    case Kind::kMessage:
      if (e.colour >= 0) {
        line += '[';
        line += colour_name(e.colour);
        line += "] ";
      }
      line += utf8(e.text);
      break;
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
      line += '"' + utf8(e.text) + "\" -> " + std::to_string(e.code) + ' ' + std::string(e.meaning);
      break;
    case Kind::kRecordReceived:
      line += '"' + utf8(e.text) + '"';
      if (!e.meaning.empty()) line += " -> " + std::string(e.meaning);
      break;
    case Kind::kRecordSent:
      line += '"' + utf8(e.text) + '"';
      break;
    case Kind::kPort:
    case Kind::kLine:
    case Kind::kFault:
    case Kind::kWaiting:
      line += utf8(e.text);
      if (!e.meaning.empty()) line += ' ' + std::string(e.meaning);
      break;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line += '\n';
  return line;
}

std::string json_event(std::int64_t ms, const Event& e) {
  nlohmann::ordered_json j;
  j["time"] = ms;
  j["kind"] = kind_word(e.kind);
  j["port"] = e.port >= 1 && e.port <= 4 ? nlohmann::ordered_json(e.port) : nullptr;
  j["text"] = utf8(e.text);
  j["colour"] = e.colour >= 0 ? nlohmann::ordered_json(colour_name(e.colour)) : nullptr;
  j["code"] = has_code(e.kind) ? nlohmann::ordered_json(e.code) : nullptr;
  j["meaning"] = e.meaning.empty() ? nullptr : nlohmann::ordered_json(e.meaning);
  return j.dump() + '\n';
}

}  // namespace

std::string_view kind_word(Kind kind) {
  switch (kind) {
    case Kind::kMessage:
      return "message";
    case Kind::kLsv2Sent:
      return "lsv2-sent";
    case Kind::kLsv2Received:
      return "lsv2-received";
    case Kind::kRecordSent:
      return "record-sent";
    case Kind::kRecordReceived:
      return "record-received";
    case Kind::kPort:
      return "port";
    case Kind::kLine:
      return "line";
    case Kind::kFault:
      return "fault";
    case Kind::kWaiting:
      return "waiting";
  }
  return "event";
}

bool parse_format(std::string_view word, Format& format) {
  if (word == "text") {
    format = Format::kText;
    return true;
  }
  if (word == "jsonl") {
    format = Format::kJsonLines;
    return true;
  }
  return false;
}

std::string local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char s[40];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%S", &tm);
  const long offset = tm.tm_gmtoff;
  // Offsets lie within a day.
  const int minutes = static_cast<int>(((offset < 0 ? -offset : offset) / 60) % (24 * 60));
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return std::string(s) + zone;
}

std::string_view colour_name(int attr) {
  static constexpr std::string_view kNames[16] = {
      "black",     "blue",          "green",     "cyan",       "red",         "magenta",
      "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
      "light red", "light magenta", "yellow",    "white"};
  return kNames[attr & 0x0F];
}

void append_utf8(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    append_code_point(out, b == 0 ? U' ' : platform::host::cp437_to_unicode(b));
  }
}

std::string utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  append_utf8(out, cp437);
  return out;
}

std::string start_line(Format format, const Start& start) {
  if (format == Format::kJsonLines) {
    nlohmann::ordered_json j;
    j["time"] = 0;
    j["kind"] = "start";
    j["version"] = start.version;
    j["started"] = local_time(start.started);
    nlohmann::ordered_json ports = nlohmann::ordered_json::array();
    for (const Start::Port& p : start.ports) {
      ports.push_back({{"port", p.com}, {"wiring", p.wiring}, {"rate", start.rate}});
    }
    j["ports"] = ports;
    return j.dump() + '\n';
  }
  std::string line =
      "# pruefplatz " + start.version + " journal, started " + local_time(start.started) + ";";
  const char* sep = " ";
  for (const Start::Port& p : start.ports) {
    line += sep + ("COM" + std::to_string(p.com)) + ' ' + p.wiring;
    if (p.wiring != "none") line += " at " + std::to_string(start.rate) + " baud";
    sep = ", ";
  }
  line += "; ms since the start, port, event, what it was\n";
  return line;
}

std::string event_line(Format format, std::int64_t ms, const Event& e) {
  return format == Format::kJsonLines ? json_event(ms, e) : text_event(ms, e);
}

std::string dropped_line(Format format, std::uint64_t bytes) {
  const std::string text = "journal: " + std::to_string(bytes) + " bytes dropped";
  if (format == Format::kText) return text + '\n';
  nlohmann::ordered_json j;
  j["kind"] = "dropped";
  j["bytes"] = bytes;
  j["text"] = text;
  return j.dump() + '\n';
}

Journal::Journal(Format format, const Start& start, Write write, Clock clock)
    : format_(format), write_(std::move(write)), clock_(std::move(clock)), origin_(clock_()) {
  write_(start_line(format_, start));
  platform::events::listen(this);
}

Journal::~Journal() { platform::events::unlisten(this); }

void Journal::heard(const Event& e) {
  // Waits are the status row's; the journal keeps what happened.
  if (e.kind == Kind::kWaiting) return;
  write_(event_line(format_, clock_() - origin_, e));
}

}  // namespace record
