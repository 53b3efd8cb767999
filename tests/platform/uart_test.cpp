// The 8250 as the program sees it through the I/O bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/ports.h"
#include "platform/testing/headless.h"
#include "platform/uart8250.h"

namespace {

using platform::inportb;
using platform::outport;
using platform::outportb;
using platform::testing::Headless;

// Indexed by COM number, 1 to 4; entry 0 is only a filler so that no test has to subtract one.
constexpr std::uint16_t kBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
// Offsets from the base. Offsets 0 and 1 reach the divisor latch instead while LCR bit 7 (DLAB) is
// set, offset 0 transmits on a write, and offset 2 is the FIFO control register on a write.
constexpr int kRbr = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScr = 7;

std::uint16_t reg(int com, int offset) { return static_cast<std::uint16_t>(kBase[com] + offset); }

// Runs each test once per COM port. Every run gets its own Headless, so registers and peers start
// fresh and no state carries over.
class UartTest : public ::testing::TestWithParam<int> {
 protected:
  int com() const { return GetParam(); }
  std::uint8_t in(int offset) { return inportb(reg(com(), offset)); }
  void out(int offset, std::uint8_t v) { outportb(reg(com(), offset), v); }
  Headless h;
};

TEST_P(UartTest, DivisorLatchSharesDataAndIerWithDlab) {
  // 0x05 differs from the divisor's high byte, 0x01, so the reads at offset 1 can tell the two
  // registers apart.
  out(kIer, 0x05);
  out(kLcr, 0x80);
  // The word goes out as 0x80 to offset 0 and 0x01 to offset 1. 115200 / 384 gives the 300 baud
  // checked at the end.
  outport(reg(com(), kRbr), 0x0180);  // divisor 384 as one word
  EXPECT_EQ(in(kRbr), 0x80);
  EXPECT_EQ(in(kIer), 0x01);
  EXPECT_TRUE(h.peer(com()).sent().empty()) << "a divisor write must not transmit";
  out(kLcr, 0x03);
  EXPECT_EQ(in(kIer), 0x05) << "IER kept apart from DLM";
  EXPECT_EQ(in(kLcr), 0x03);
  EXPECT_EQ(h.peer(com()).format.divisor, 384);
  EXPECT_EQ(h.peer(com()).format.rate(), 300u);
}

TEST_P(UartTest, IerKeepsFourBits) {
  out(kIer, 0xFF);
  // The upper four bits of IER do not exist on this chip and read back as zero.
  EXPECT_EQ(in(kIer), 0x0F);
}

TEST_P(UartTest, TransmitGoesToThePeerAtOnceAndThrStaysEmpty) {
  auto& peer = h.peer(com());
  out(kRbr, 'A');
  out(kRbr, 0xFF);
  EXPECT_EQ(peer.sent(), (std::vector<std::uint8_t>{'A', 0xFF}));
  // 0x20 is the holding register empty, 0x40 the whole transmitter empty. Both are set right after
  // two writes because nothing paces the line here.
  EXPECT_EQ(in(kLsr)&0x60, 0x60);
  for (int other = 1; other <= 4; ++other) {
    if (other != com()) {
      EXPECT_TRUE(h.peer(other).sent().empty()) << "COM" << other;
    }
  }
}

TEST_P(UartTest, ReceivedByteSetsDataReadyUntilRead) {
  h.peer(com()).send({'x', 'y'});
  EXPECT_EQ(in(kLsr)&0x01, 0x01);
  EXPECT_EQ(in(kRbr), 'x');
  // The next byte moves in only after the first one was taken.
  EXPECT_EQ(in(kLsr)&0x01, 0x01);
  EXPECT_EQ(in(kRbr), 'y');
  EXPECT_EQ(in(kLsr)&0x01, 0x00);
  EXPECT_EQ(h.peer(com()).pending(), 0u);
}

TEST_P(UartTest, UnreadByteHoldsBackTheRestOnTheLine) {
  h.peer(com()).send("abc");
  // Each status read gives the UART a chance to fetch another byte. It already holds 'a', so 'b'
  // and 'c' must stay with the peer.
  for (int i = 0; i < 5; ++i) in(kLsr);
  EXPECT_EQ(h.peer(com()).pending(), 2u) << "no overrun: the line keeps what the UART cannot hold";
  EXPECT_EQ(in(kLsr)&0x02, 0) << "no overrun reported";
}

TEST_P(UartTest, InterruptIdentification) {
  // Bit 0 set means that no interrupt is pending; 0x04 identifies received data.
  EXPECT_EQ(in(kIir), 0x01);
  h.peer(com()).send("z");
  EXPECT_EQ(in(kIir), 0x01) << "receive interrupt not enabled";
  // The byte came in before the interrupt was enabled. Enabling it must still report the byte
  // already held, and only reading that byte clears the condition.
  out(kIer, 0x01);
  EXPECT_EQ(in(kIir), 0x04);
  in(kRbr);
  EXPECT_EQ(in(kIir), 0x01);
}

TEST_P(UartTest, ScratchRegisterAndFifoControlIgnored) {
  out(kScr, 0x5A);
  // A chip with a FIFO would show it in the top bits of IIR after this write; here IIR must stay
  // 0x01.
  out(kIir, 0xC7);  // FCR: no FIFO on this chip
  EXPECT_EQ(in(kScr), 0x5A);
  EXPECT_EQ(in(kIir), 0x01);
}

TEST_P(UartTest, ModemStatusIsZeroWithoutCable) { EXPECT_EQ(in(kMsr), 0x00); }

TEST_P(UartTest, LoopbackReturnsTransmittedBytesAndKeepsTheLineQuiet) {
  auto& peer = h.peer(com());
  // Bit 4 turns loopback on. DTR and RTS are set with it to show that the peer does not see them.
  out(kMcr, 0x10 | 0x03);
  EXPECT_FALSE(peer.dtr) << "outputs are held off in loopback";
  peer.send("L");
  out(kRbr, 'q');
  EXPECT_TRUE(peer.sent().empty());
  EXPECT_EQ(in(kLsr)&0x01, 0x01);
  EXPECT_EQ(in(kRbr), 'q');
  EXPECT_EQ(in(kLsr)&0x01, 0x00) << "the line's byte does not arrive in loopback";
  EXPECT_EQ(peer.pending(), 1u);

  // Two bytes without a read: the second overruns the first; LSR read clears the error.
  out(kRbr, '1');
  out(kRbr, '2');
  EXPECT_EQ(in(kLsr)&0x03, 0x03);
  EXPECT_EQ(in(kLsr)&0x02, 0x00);
  EXPECT_EQ(in(kRbr), '2');

  // Modem outputs feed back to the status lines: RTS->CTS, DTR->DSR, OUT1->RI, OUT2->DCD,
  // with the change bits set once.
  out(kMcr, 0x10 | 0x01 | 0x02 | 0x04 | 0x08);
  // The high nibble shows all four lines on. The low nibble has the deltas for CTS (1), DSR (2)
  // and DCD (8), but not 4, which marks only a falling RI.
  EXPECT_EQ(in(kMsr), 0xFB) << "no trailing-edge RI on a rising RI";
  EXPECT_EQ(in(kMsr), 0xF0);
  out(kMcr, 0x10);
  // All four lines fall, and for RI that is the trailing edge, so this time all four delta bits
  // are set.
  EXPECT_EQ(in(kMsr), 0x0F);
  // The outputs were already low and the peer tells no status lines, so leaving loopback changes
  // no line and sets no delta.
  out(kMcr, 0x00);
  EXPECT_EQ(in(kMsr), 0x00);
  EXPECT_EQ(in(kRbr), 'L') << "back on the line, the waiting byte arrives";
}

INSTANTIATE_TEST_SUITE_P(AllPorts, UartTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "COM" + std::to_string(info.param); });

struct FormatCase {
  std::uint8_t lcr;
  int data_bits;
  char parity;
  int stop_bits;
};

class LineFormatTest : public ::testing::TestWithParam<FormatCase> {};

// The last write both sets the format and clears DLAB, which is when the peer is told. The divisor
// must therefore be loaded before it.
TEST_P(LineFormatTest, LcrTellsTheLine) {
  Headless h;
  const FormatCase c = GetParam();
  outportb(0x2FB, 0x80);
  outport(0x2F8, 6);
  outportb(0x2FB, c.lcr);
  const auto& f = h.peer(2).format;
  EXPECT_EQ(f.divisor, 6);
  EXPECT_EQ(f.data_bits, c.data_bits);
  EXPECT_EQ(f.parity, c.parity);
  EXPECT_EQ(f.stop_bits, c.stop_bits);
}

// Bits 0-1 give the data bits less five, bit 2 the longer stop, bit 3 parity on, bit 4 even, bit 5
// stick parity. 0x1A is binary 011010: 7 data bits, parity on and even, one stop bit. With stick
// parity, bit 4 picks space (0x3B) over mark (0x2B). Bit 6 in 0x41 is the break bit and does not
// alter the format.
INSTANTIATE_TEST_SUITE_P(Formats, LineFormatTest,
                         ::testing::Values(FormatCase{0x07, 8, 'N', 2}, FormatCase{0x03, 8, 'N', 1},
                                           FormatCase{0x1A, 7, 'E', 1}, FormatCase{0x0A, 7, 'O', 1},
                                           FormatCase{0x2B, 8, 'M', 1}, FormatCase{0x3B, 8, 'S', 1},
                                           FormatCase{0x04, 5, 'N', 2},
                                           FormatCase{0x41, 6, 'N', 1}));

TEST(LineConfigure, TellsOnlyWhenTheFormatChanges) {
  Headless h;
  auto& peer = h.peer(2);
  outportb(0x2FB, 0x80);
  outport(0x2F8, 12);
  EXPECT_EQ(peer.configure_calls, 0) << "nothing told while DLAB is set";
  outportb(0x2FB, 0x07);
  EXPECT_EQ(peer.configure_calls, 1);
  outportb(0x2FB, 0x07);
  EXPECT_EQ(peer.configure_calls, 1) << "same format again";
  // Opening the latch and loading 12 again ends in the format already told, so the peer hears
  // nothing.
  outportb(0x2FB, 0x80);
  outport(0x2F8, 12);
  outportb(0x2FB, 0x07);
  EXPECT_EQ(peer.configure_calls, 1) << "same divisor rewritten";
  outportb(0x2FB, 0x80);
  outport(0x2F8, 96);
  outportb(0x2FB, 0x07);
  EXPECT_EQ(peer.configure_calls, 2);
  EXPECT_EQ(peer.format.rate(), 1200u);
  // LCR alone changes here: two stop bits become one while divisor 96 stays, and that is enough
  // for a new call.
  outportb(0x2FB, 0x03);
  EXPECT_EQ(peer.configure_calls, 3);
  EXPECT_EQ(peer.format.stop_bits, 1);
}

TEST(LineConfigure, DivisorZeroMeans65536) {
  Headless h;
  outportb(0x2FB, 0x80);
  outport(0x2F8, 0);
  outportb(0x2FB, 0x03);
  EXPECT_EQ(h.peer(2).format.divisor, 0);
  // The stored divisor stays 0, but the rate is worked out with 65536: 115200 / 65536 is about
  // 1.76, cut to 1.
  EXPECT_EQ(h.peer(2).format.rate(), 1u);
}

TEST(LineModem, DtrAndRtsFollowMcr) {
  Headless h;
  auto& peer = h.peer(1);
  // Bit 0 is DTR and bit 1 is RTS; bit 3, OUT2, has no line to the peer.
  outportb(0x3FC, 0x0B);
  EXPECT_TRUE(peer.dtr);
  EXPECT_TRUE(peer.rts);
  outportb(0x3FC, 0x01);
  EXPECT_TRUE(peer.dtr);
  EXPECT_FALSE(peer.rts);
  outportb(0x3FC, 0x00);
  EXPECT_FALSE(peer.dtr);
  EXPECT_FALSE(peer.rts);
}

// The far end's status lines as the register shows them: the lines as they
// are now, each change since the last read as a delta bit (RI only when it
// falls), kept until that read even where the line has gone back.
TEST(ModemStatus, LinesAndDeltasFromAScriptedLine) {
  constexpr int kCts = platform::kLineCts, kDsr = platform::kLineDsr, kRi = platform::kLineRi,
                kDcd = platform::kLineDcd;
  struct Step {
    const char* what;
    std::vector<int> lines;  // what the line tells, one sense each, before the read
    int msr;
  };
  // The steps share one UART, so their order matters: each expected value has the current lines in
  // the high nibble and the changes since the previous step's read in the low one.
  const Step steps[] = {
      {"a line without status lines reads 0", {-1}, 0x00},
      {"the first report: all change at once", {kDsr | kCts | kDcd}, 0xB0 | 0x0B},
      {"read again: no deltas", {}, 0xB0},
      {"DSR falls", {kCts | kDcd}, 0x90 | 0x02},
      {"CTS off and on again between reads: the delta stays", {kDcd, kCts | kDcd}, 0x90 | 0x01},
      {"RI rises: no trailing edge yet", {kCts | kDcd | kRi}, 0xD0},
      {"RI falls: trailing edge", {kCts | kDcd}, 0x90 | 0x04},
      {"DCD drops with DSR back", {kCts | kDsr}, 0x30 | 0x08 | 0x02},
      {"bits outside the status lines are not taken", {kCts | kDsr | 0x0F}, 0x30},
      {"the line stops telling: the lines read low", {-1}, 0x00 | 0x01 | 0x02},
  };
  // A bare UART without the harness: the lines are sampled when the test calls sense_modem, which
  // lets it place several changes between two reads.
  platform::testing::TestPeer peer;
  platform::Uart8250 uart;
  uart.attach(&peer);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (const int l : s.lines) {
      peer.status_lines = l;
      uart.sense_modem();
    }
    EXPECT_EQ(uart.read(platform::kUartMsr), s.msr);
  }
}

TEST(ModemStatus, LoopbackShowsTheOutputsAndGivesTheLineBack) {
  platform::testing::TestPeer peer;
  peer.status_lines = platform::kLineDsr | platform::kLineCts;
  platform::Uart8250 uart;
  uart.attach(&peer);
  uart.sense_modem();
  EXPECT_EQ(uart.read(platform::kUartMsr), 0x33);
  uart.write(platform::kUartMcr, 0x10 | 0x08);  // loopback, OUT2: DCD only
  // The line's DSR and CTS vanish and OUT2 raises DCD, so three deltas appear at once.
  EXPECT_EQ(uart.read(platform::kUartMsr), 0x80 | 0x08 | 0x02 | 0x01);
  peer.status_lines = platform::kLineDsr;
  uart.sense_modem();
  EXPECT_EQ(uart.read(platform::kUartMsr), 0x80) << "the line is not seen in loopback";
  uart.write(platform::kUartMcr, 0x03);
  // Compared with what loopback showed, DCD fell and DSR rose. CTS went off on the line meanwhile,
  // but it was already low in the register, so it has no delta.
  EXPECT_EQ(uart.read(platform::kUartMsr), 0x20 | 0x08 | 0x02)
      << "back on the line: its lines as they are now";
  uart.reset();
  EXPECT_EQ(uart.read(platform::kUartMsr), 0x20) << "a reset keeps the cable, no deltas";
}

// Each change is told once, with the lines before and after, from the COM
// port of the line.
TEST(ModemStatus, ChangesAreToldOnce) {
  struct Heard : platform::events::Listener {
    std::vector<std::string> said;
    void heard(const platform::events::Event& e) override {
      // Other kinds of event may reach a listener too; only modem changes are compared.
      if (e.kind != platform::events::Kind::kModem) return;
      said.push_back("COM" + std::to_string(e.port) + " " + std::string(e.text) + " | " +
                     std::string(e.meaning) + " | " + std::to_string(e.code));
    }
  } heard;
  platform::events::listen(&heard);
  platform::testing::TestPeer peer;
  peer.set_port(3);
  platform::Uart8250 uart;
  uart.attach(&peer);
  // Six samples give four reports: the first -1 matches the unknown state at the start, and the
  // second 0x30 repeats the one before it.
  for (const int l : {-1, 0x30, 0x30, 0xF0, 0x00, -1}) {
    peer.status_lines = l;
    uart.sense_modem();
  }
  // The listener lives on this stack frame, so it has to be taken off the list before the test
  // returns.
  platform::events::unlisten(&heard);
  EXPECT_EQ(heard.said, (std::vector<std::string>{
                            "COM3 DSR CTS |  | 48",
                            "COM3 DSR CTS DCD RI | before: DSR CTS | 240",
                            "COM3 none | before: DSR CTS DCD RI | 0",
                            "COM3 unknown | before: none | -1",
                        }));
}

class CountingLine : public platform::LineBackend {
 public:
  std::size_t queued() const override { return 0; }
  bool receive(std::uint8_t&) override { return false; }
  void transmit(std::uint8_t) override {}
  void modem(bool d, bool r) override { calls.emplace_back(d, r); }
  std::vector<std::pair<bool, bool>> calls;
};

TEST(LineModem, ToldOnlyOnChange) {
  Headless h;
  auto owned = std::make_unique<CountingLine>();
  // attach_line takes ownership, so this pointer is good only while the line stays attached to
  // COM3.
  CountingLine* l = owned.get();
  platform::attach_line(3, std::move(owned));
  outportb(0x3EC, 0x03);
  outportb(0x3EC, 0x0B);  // OUT2 only: DTR and RTS unchanged
  outportb(0x3EC, 0x02);
  EXPECT_EQ(l->calls, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
}

// A line that shows its queue to the UART and refills it as the hosts'
// lines do: from the front, once it ran empty.
class ViewLine : public platform::LineBackend {
 public:
  // Overwrites from the front, so the queue must be empty, and the bytes must fit in the
  // eight-byte array.
  void refill(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    pos_ = 0;
    len_ = bytes.size();
  }
  std::size_t queued() const override { return len_ - pos_; }
  bool receive(std::uint8_t& byte) override {
    if (pos_ == len_) return false;
    byte = bytes_[pos_++];
    return true;
  }
  void transmit(std::uint8_t) override {}
  // Hands out pointers to the position and length, not copies, so a view taken once still shows a
  // later refill.
  platform::QueueView queue_view() override { return {bytes_.data(), &pos_, &len_}; }

 private:
  std::array<std::uint8_t, 8> bytes_{};
  std::size_t pos_ = 0, len_ = 0;
};

TEST(LineQueueView, BytesComeInOrderAcrossRefillsAndLeaveTheQueue) {
  Headless h;
  auto owned = std::make_unique<ViewLine>();
  ViewLine* line = owned.get();
  platform::attach_line(2, std::move(owned));
  std::string got;
  const auto read_all = [&] {
    while (inportb(0x2FD) & 0x01) got += static_cast<char>(inportb(0x2F8));
  };
  line->refill("AB");
  EXPECT_EQ(inportb(0x2FD) & 0x01, 0x01);
  EXPECT_EQ(line->queued(), 1u) << "the byte the UART holds left the line's queue";
  read_all();
  EXPECT_EQ(line->queued(), 0u);
  // The position goes back to 0 over the same storage; a UART that kept its own idea of it would
  // miss or repeat bytes.
  line->refill("CDE");
  read_all();
  EXPECT_EQ(got, "ABCDE");
}

TEST(NoCable, SentBytesAreLostAndNothingArrives) {
  Headless h;
  platform::attach_line(2, nullptr);
  EXPECT_EQ(platform::line(2), nullptr);
  outportb(0x2FB, 0x80);
  outport(0x2F8, 12);
  outportb(0x2FB, 0x07);
  outportb(0x2FC, 0x0B);
  outportb(0x2F8, 'A');
  // Both transmitter bits are set, so a program polling before it sends does not hang without a
  // cable, and no data is ready.
  EXPECT_EQ(inportb(0x2FD), 0x60);
  EXPECT_EQ(inportb(0x2FE), 0x00);
  EXPECT_EQ(inportb(0x2FB), 0x07) << "the registers still work";
}

TEST(Bus, UnmappedPortsReadFFAndIgnoreWrites) {
  Headless h;
  // Several of these lie right beside a UART's eight registers, such as 0x02F7 and 0x0300 around
  // COM2, to catch a range that is one too wide.
  for (std::uint16_t port : {0x0000, 0x0060, 0x02F7, 0x0300, 0x03F7, 0x0400, 0x00A2, 0xFFFF}) {
    outportb(port, 0x12);
    EXPECT_EQ(inportb(port), 0xFF) << std::hex << port;
  }
}

TEST(Bus, WordWriteSplitsLowThenHigh) {
  Headless h;
  // With DLAB set both halves land in the divisor latch, which reads back; otherwise the low byte
  // would be transmitted.
  outportb(0x3FB, 0x80);
  outport(0x3F8, 0x1234);
  EXPECT_EQ(inportb(0x3F8), 0x34);
  EXPECT_EQ(inportb(0x3F9), 0x12);
}

}  // namespace
