// A line that makes faults on the station's side on purpose, armed from
// outside (a test plan): a wrong block check, a bid answered with NAK or
// not at all, a withheld acknowledgement, a late answer, a byte dropped or
// changed, a break. The protocol code above never knows; every fault made
// is reported as an event. The line also times the last exchange.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line_wrapper.h"
#include "platform/steady/steady.h"

namespace plan {

enum class FaultKind : std::uint8_t {
  kBadCheck,     // the check character of the station's next block or record is changed
  kNakBid,       // the device's next bid is answered NAK instead of DLE '0'
  kIgnoreBid,    // the device's next bid gets no answer
  kWithholdAck,  // no DLE '1' after the device's next block
  kLate,         // the station's next transmission goes out `ms` later
  kDrop,         // the `at`-th byte the station sends from now is lost
  kChange,       // the `at`-th byte the station sends from now is changed
  kBreak,        // a break of `ms` (250 if 0), at once; with a count, one after the other
  kDtrDrop,      // DTR held low `ms` (250 if 0), at once, then as the program set it
  kRtsDrop,      // the same for RTS
};

struct Fault {
  FaultKind kind = FaultKind::kBadCheck;
  int count = 1;  // how many times, one after the other
  int ms = 0;     // kLate, kBreak, kDtrDrop, kRtsDrop
  int at = 1;     // kDrop, kChange: 1 is the next byte
};

// Names as a plan writes them: "bad-check", "nak-bid", ...; false if unknown.
bool fault_kind(std::string_view name, FaultKind& kind);
std::string_view fault_name(FaultKind kind);
std::string fault_names();  // all of them, for a message

// Milliseconds of the last exchange as the line saw them; -1 where it did
// not happen.
struct LineTiming {
  double bid_ms = -1;     // the station's ENQ to the device's DLE '0'
  double ack_ms = -1;     // the station's check character to the device's DLE '1'
  double answer_ms = -1;  // the end of the station's message to the device's answer
};

// The modem lines as a plan sees them: the far end's (-1 where the line
// has none) and the station's outputs as its program set them.
struct ModemState {
  int status = -1;  // platform::kLine* bits
  bool dtr = false, rts = false;
};

class FaultLine : public platform::LineWrapper {
 public:
  // Bytes of the plan's own that may wait for the station's exchange to end.
  static constexpr std::size_t kMostToSend = 4096;

  using Clock = std::function<std::int64_t()>;  // nanoseconds, monotonic

  FaultLine(std::unique_ptr<platform::LineBackend> inner, int com, Clock now = steady::now_ns)
      : platform::LineWrapper(std::move(inner)), com_(com), now_(std::move(now)) {}
  ~FaultLine() override;
  FaultLine(const FaultLine&) = delete;
  FaultLine& operator=(const FaultLine&) = delete;

  void arm(const Fault& fault);
  bool armed() const;
  int pending(FaultKind kind) const { return pending_[static_cast<int>(kind)]; }
  const LineTiming& timing() const { return timing_; }
  ModemState modem_state() const { return {inner_status(), dtr_, rts_}; }
  // Puts the plan's bytes on the line: at once between the station's
  // exchanges, else as soon as its exchange has ended. False (nothing
  // taken) where more than kMostToSend would wait.
  bool send_own(std::string_view bytes);

  // The station is about to send a record (of `family`, whose records end
  // in a check character, the XOR of the text, where `checked`).
  void record_sent(std::string_view text, bool checked, std::string_view family);

  bool receive(std::uint8_t& byte) override;
  void transmit(std::uint8_t byte) override;
  void flush() override;
  void modem(bool dtr, bool rts) override;
  int service() override;

 private:
  int inner_status() const { return platform::LineWrapper::modem_status(); }
  void tell_modem();
  void send_own_now();
  struct Held {
    std::uint8_t byte;
    std::int64_t due;
  };
  void made(std::string_view what);
  void send(std::uint8_t byte);  // through the late queue, if one holds bytes
  void release(std::int64_t now);
  bool take(FaultKind kind);
  void next_break(std::int64_t now);
  bool busy() const;  // bytes held, a break on or to come

  int com_;
  Clock now_;
  int pending_[10] = {};  // armed count per kind
  int late_ms_ = 0;
  int drop_at_ = 0, change_at_ = 0;  // bytes to go; 0: not armed

  // What the device did last, to know what the station's bytes answer.
  enum class Rx : std::uint8_t { kOther, kBid, kText, kCheck, kBlockDone } rx_ = Rx::kOther;
  bool swallow_next_ = false;  // the '0' or '1' after a DLE that was dropped
  bool tx_in_block_ = false, tx_check_next_ = false;
  bool late_now_ = false;  // this transmission is being held back
  bool sent_since_rx_ = false;
  std::int64_t last_tx_ = 0;
  // A record with a check character on its way: its text, how much of it
  // went out, then its check.
  std::string record_;
  std::size_t record_sent_ = 0;
  std::uint8_t record_check_ = 0;
  bool record_on_ = false;
  std::deque<Held> held_;
  std::int64_t break_until_ = -1;  // the line is held at space until then
  // The program's DTR and RTS, and until when a fault holds either low.
  bool dtr_ = false, rts_ = false;
  std::int64_t dtr_low_until_ = -1, rts_low_until_ = -1;
  int told_modem_ = -1;  // DTR | RTS << 1 as the line was last told
  std::string own_;      // the plan's bytes waiting for the exchange to end
  int break_ms_ = 250;
  std::int64_t break_free_ = -1;  // the next break may begin then

  // Timing.
  std::int64_t bid_at_ = -1, check_at_ = -1, end_at_ = -1;
  bool rx_dle_ = false;
  bool rx_exchange_ = false;  // the device bid and has not sent EOT yet
  bool lsv2_open_ = false;    // the station bid and has not sent EOT yet
  LineTiming timing_;
};

}  // namespace plan
