/*
 * Rebuilds blocks and records from the raw runs of a capture. exchanges() keeps one Port for each
 * label and feeds it byte by byte: a state machine follows the block handshake, and bytes that
 * arrive while it is idle gather into records if a family is known. All ports append to one shared
 * vector. end() must run on each port after its last byte, to close what is open and judge the
 * records, and the vector may be sorted only after that, since ports keep indexes into it.
 */
#include "decode/wire.h"

#include <algorithm>
#include <map>

#include "describe/text.h"

namespace decode {
namespace {

using capture::Direction;
using platform::events::Kind;

constexpr std::uint8_t STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, DLE = 0x10, NAK = 0x15;
// Text past this length is dropped while the state goes on waiting for ETX.
constexpr std::size_t kMaxText = 2000;

// One port's bytes, read as the line would have them.
class Port {
 public:
  Port(std::string label, std::vector<Exchange>& out) : label_(std::move(label)), out_(out) {}

  void byte(bool station, std::uint8_t b, std::size_t run, std::int64_t ms,
            const std::string& family) {
    // Noted before the byte is handled, so a block closed by this byte carries its run and time.
    run_ = run;
    ms_ = ms;
    // An ENQ inside a record is its check character.
    const bool in_record = !record_.empty() && station == record_station_;
    // An ENQ opens a bid unless the side sending it has a record open. Without a family the byte
    // goes on to block_byte(), which ignores everything but ENQ while idle.
    if (state_ == State::kIdle && !family.empty() && (b != ENQ || in_record)) {
      record_byte(station, b, family);
      return;
    }
    end_record();
    block_byte(station, b);
  }

  void end() {
    // The open record must be stored before finish_records() pairs each record with the next.
    end_record();
    if (state_ != State::kIdle) close_block();
    finish_records();
  }

 private:
  // The order matters: close_block() takes every state from kAnswer on as having its text and
  // check complete.
  enum class State { kIdle, kBid, kBidDle, kWaitStx, kText, kCheck, kAnswer, kAnswerDle, kAcked };

  // Blocks ------------------------------------------------------------

  void block_byte(bool station, std::uint8_t b) {
    const bool from_caller = station == caller_station_;
    switch (state_) {
      case State::kIdle:
        if (b == ENQ) start_bid(station);
        return;  // anything else lies outside any exchange
      case State::kBid:
        if (from_caller) {
          if (b == ENQ) ++bids_;
        } else if (b == DLE) {
          state_ = State::kBidDle;
        } else if (b == NAK) {
          ++naks_;
        } else if (b == ENQ) {
          start_bid(station);  // the other side bids at once: the line is its
        }
        return;
      case State::kBidDle:
        if (!from_caller && b == '0') {
          state_ = State::kWaitStx;
        } else {
          // The failed bid is closed first, because start_bid() overwrites the caller and counts
          // that close_block() reports. If the unexpected byte is itself an ENQ, it opens the next
          // bid.
          close_block("no '0' after the DLE to the bid", 3, 7);
          if (b == ENQ) start_bid(station);
        }
        return;
      case State::kWaitStx:
        if (!from_caller) return;
        if (b == STX) {
          state_ = State::kText;
          text_.clear();
        } else if (b == ENQ) {
          // The caller bids again instead of sending its block; the counts run on, so ENQ, DLE
          // '0', ENQ makes two bids.
          ++bids_;
          state_ = State::kBid;
        } else {
          close_block(b == NAK ? "NAK instead of STX" : "no STX after DLE '0'", 3, 7);
        }
        return;
      case State::kText:
        if (!from_caller) return;
        if (b == ETX) {
          state_ = State::kCheck;
        } else if (text_.size() < kMaxText) {
          text_.push_back(static_cast<char>(b));
        }
        return;
      case State::kCheck:
        if (!from_caller) return;
        // Any value is accepted here, even one equal to a control character, and is compared only
        // when the block closes.
        check_ = b;
        state_ = State::kAnswer;
        return;
      case State::kAnswer:
        if (!from_caller && b == DLE) {
          state_ = State::kAnswerDle;
        } else if (!from_caller && b == NAK) {
          answer_ = "NAK";
          state_ = State::kAcked;
        } else if (from_caller && (b == EOT || b == ENQ)) {
          // The caller gave up waiting: answer_ is still empty, so the block closes as "no
          // answer".
          close_block();
          if (b == ENQ) start_bid(station);
        }
        return;
      case State::kAnswerDle:
        if (!from_caller && b == '1') {
          answer_ = "acknowledged";
          state_ = State::kAcked;
        } else {
          close_block();
        }
        return;
      case State::kAcked:
        if (from_caller && b == EOT) {
          eot_ = true;
          close_block();
        } else {
          // Anything but the caller's EOT ends the block too, as "acknowledged, no EOT" after a
          // DLE '1'. An ENQ also starts the next bid, from whichever side sent it.
          close_block();
          if (b == ENQ) start_bid(station);
        }
        return;
    }
  }

  void start_bid(bool station) {
    // check_ is not reset, as it is read only after kCheck has written it anew.
    state_ = State::kBid;
    caller_station_ = station;
    bids_ = 1;
    naks_ = 0;
    answer_.clear();
    eot_ = false;
    text_.clear();
  }

  // The block as far as it came.
  void close_block() {
    if (state_ == State::kBid || state_ == State::kBidDle) {
      const std::string bids = bids_ == 1 ? "the bid" : describe::format("%d bids", bids_);
      // ENQ, ENQ, NAK and then the end of the capture gives "NAK to 2 bids", with code 2 if the
      // station was calling and 7 if it was called.
      close_block((naks_ > 0 ? "NAK to " : "no answer to ") + bids, naks_ > 0 ? 2 : 3, 7);
      return;
    }
    if (state_ == State::kWaitStx) return close_block("no STX after DLE '0'", 3, 7);
    if (state_ == State::kText || state_ == State::kCheck) {
      return close_block("cut short before its check", 3, 4);
    }
    // The check covers the text and its ETX but not the STX: for the text "A" it is 41 xor 03 =
    // 42, in hex.
    const std::uint8_t want = describe::xor_of(text_) ^ ETX;
    std::string words;
    if (check_ != want) {
      words = describe::format("check wrong: expected %02X, seen %02X, ", want, check_);
    }
    // These codes hold for a block without an answer; the branches below change them.
    int sent_code = 3, received_code = check_ != want ? 5 : 4;
    if (answer_ == "acknowledged") {
      words += eot_ ? "acknowledged" : "acknowledged, no EOT";
      sent_code = 0;
      // A wrong check outweighs the acknowledgement and the EOT: 5 stays 5. With a right check, a
      // missing EOT makes 6.
      received_code = check_ != want ? 5 : eot_ ? 0 : 6;
    } else if (answer_ == "NAK") {
      words += "NAK";
      sent_code = 2;
    } else {
      words += "no answer";
    }
    close_block(words, sent_code, received_code);
  }

  // Every block ends here. The caller decides both the kind and which of the two codes is kept,
  // and the return to kIdle lets the next byte start afresh.
  void close_block(std::string words, int sent_code, int received_code) {
    Exchange e;
    e.run = run_;
    e.ms = ms_;
    e.label = label_;
    e.kind = caller_station_ ? Kind::kLsv2Sent : Kind::kLsv2Received;
    const bool texted = state_ >= State::kAnswer;
    if (texted) e.text = text_;
    e.code = caller_station_ ? sent_code : received_code;
    e.outcome = std::move(words);
    // Only a received block with a right check, an acknowledgement and the EOT has code 0 and is
    // decoded.
    e.decoded = !caller_station_ && e.code == 0;
    out_.push_back(std::move(e));
    state_ = State::kIdle;
  }

  // Records -----------------------------------------------------------

  // A record is what one side sends before the other answers; a
  // one-letter answer or poll at its head is a record of its own.
  void record_byte(bool station, std::uint8_t b, const std::string& family) {
    if (!record_.empty() && (station != record_station_ || family != record_family_)) end_record();
    // The letter is split off when the next byte comes: E, X, Y from one side become the records
    // "E" and "XY". Later in a record such a letter is ordinary content.
    if (record_.size() == 1 && is_letter_alone(static_cast<char>(record_[0]))) end_record();
    if (record_.empty()) {
      record_station_ = station;
      record_family_ = family;
    }
    record_.push_back(static_cast<char>(b));
    // Kept apart from run_ and ms_, which already belong to the byte that ends the record when
    // end_record() runs.
    record_run_ = run_;
    record_ms_ = ms_;
  }

  static bool is_letter_alone(char c) { return c == 'E' || c == 'R' || c == 'F' || c == 'f'; }

  void end_record() {
    if (record_.empty()) return;
    Exchange e;
    e.run = record_run_;
    e.ms = record_ms_;
    e.label = label_;
    e.kind = record_station_ ? Kind::kRecordSent : Kind::kRecordReceived;
    e.family = record_family_;
    e.bytes = record_;
    e.text = record_;
    // The check is judged later, in finish_records(), and does not change this.
    e.decoded = !record_station_;
    // An index, not a pointer: out_ grows with the exchanges of every port and may move its
    // elements.
    records_.push_back(out_.size());
    out_.push_back(std::move(e));
    record_.clear();
  }

  // The checks, and the answer each record got: the other side's next record
  // if that is a one-letter answer.
  void finish_records() {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      Exchange& e = out_[records_[i]];
      const bool answer_letter = e.bytes.size() == 1 && is_letter_alone(e.bytes[0]);
      std::string words;
      // The last byte of a KAV record is the xor of those before it: 41 42 is followed by 03. The
      // text loses that byte, while bytes keeps it.
      if (e.family == "KAV" && !answer_letter && e.bytes.size() >= 2) {
        const auto seen = static_cast<std::uint8_t>(e.bytes.back());
        e.text.pop_back();
        const std::uint8_t want = describe::xor_of(e.text);
        words = seen == want ? "check right"
                             : describe::format("wrong check %02X (expected %02X)", seen, want);
        if (seen != want) e.code = 1;
      }
      if (e.bytes == "E" || !answer_letter) {
        const Exchange* next = i + 1 < records_.size() ? &out_[records_[i + 1]] : nullptr;
        // Only the port's very next record can be the answer, and only if it went the other way.
        const bool answered = next && next->kind != e.kind;
        std::string answer;
        if (!answered) {
          answer = "no answer";
        } else if (e.bytes == "E") {
          // After a poll any single byte is shown as it came; after a record only the four answer
          // letters are.
          answer = next->bytes.size() == 1 ? "answered " + next->bytes : "answered with a record";
        } else if (next->bytes.size() == 1 && is_letter_alone(next->bytes[0])) {
          answer = "answered " + next->bytes;
        } else {
          answer = "answered with a record";
        }
        words += (words.empty() ? "" : ", ") + answer;
      }
      // R, F and f alone are answers and get no words of their own; E is a poll and keeps what was
      // found.
      e.outcome = answer_letter && e.bytes != "E" ? "answer" : words;
    }
  }

  std::string label_;
  std::vector<Exchange>& out_;
  std::size_t run_ = 0;
  std::int64_t ms_ = 0;

  State state_ = State::kIdle;
  bool caller_station_ = false;
  int bids_ = 0, naks_ = 0;
  std::string text_;
  std::uint8_t check_ = 0;
  std::string answer_;
  bool eot_ = false;

  std::string record_;
  bool record_station_ = false;
  std::string record_family_;
  std::size_t record_run_ = 0;
  std::int64_t record_ms_ = 0;
  std::vector<std::size_t> records_;  // in out_
};

// The family of a port's records at run `run`.
std::string family_at(const std::vector<capture::FamilyNote>& notes, const std::string& label,
                      std::size_t run, std::string_view fallback) {
  // With notes at runs 3 (MIRAX) and 10 (KAV), runs 0 to 9 are MIRAX and those from 10 on are KAV.
  const capture::FamilyNote* last = nullptr;
  const capture::FamilyNote* first = nullptr;
  for (const capture::FamilyNote& n : notes) {
    if (n.label != label) continue;
    if (!first) first = &n;
    if (n.before_run <= run) last = &n;
  }
  if (last) return last->family;
  if (first) return first->family;
  return std::string(fallback);
}

}  // namespace

std::vector<Exchange> exchanges(const std::vector<capture::Run>& runs,
                                const std::vector<capture::FamilyNote>& notes,
                                std::string_view family) {
  // A single labelled run is enough to make this false for the whole capture.
  const bool device_end =
      std::all_of(runs.begin(), runs.end(), [](const capture::Run& r) { return r.label.empty(); });
  std::vector<Exchange> out;
  std::map<std::string, Port> ports;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const capture::Run& r = runs[i];
    // A known label gets its existing Port back, with the state it had reached in earlier runs.
    Port& port = ports.try_emplace(r.label, r.label, out).first->second;
    // At the device's end the sense flips: what was sent there is what the station received.
    const bool station = (r.direction == Direction::Sent) != device_end;
    const std::string f = family_at(notes, r.label, i, family);
    for (const std::uint8_t b : r.bytes) port.byte(station, b, i, r.ms, f);
  }
  for (auto& [label, port] : ports) port.end();
  // Stable, so exchanges that end in the same run keep the order in which they were stored.
  std::stable_sort(out.begin(), out.end(),
                   [](const Exchange& a, const Exchange& b) { return a.run < b.run; });
  return out;
}

}  // namespace decode
