// Interrupt controllers and the cooperative delivery of receive interrupts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/testing/headless.h"

namespace {

using namespace platform;
using platform::testing::Headless;

// Indexed by COM number, so entry 0 is only a filler.
constexpr std::uint16_t kBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kVector[5] = {0, 0x0C, 0x0B, 0x77, 0x77};

// What the handlers saw; plain function pointers cannot capture.
struct Log {
  std::string bytes;
  int calls = 0;
  // Tells the shared handler which port to read, so it must match the port whose byte is about to
  // be delivered.
  int com = 2;
  // Set to false after open_port(), which resets the log, to leave each interrupt in service.
  bool eoi = true;
  // Stays true only while every call so far has found the interrupt flag clear.
  bool flag_inside = true;
  int depth = 0, max_depth = 0;
  std::vector<int> nested_calls;  // calls seen right after a nested enable()
};
Log g;

// Command 0x0B makes the next read return the in-service register, where bit n stands for line n.
// Command 0x0A then selects the request register again.
std::uint8_t isr_of(std::uint16_t command_port) {
  outportb(command_port, 0x0B);
  const std::uint8_t v = inportb(command_port);
  outportb(command_port, 0x0A);
  return v;
}

// COM3 and COM4 arrive through the slave, which puts a line in service on both controllers, so
// both need an end of interrupt.
void acknowledge() {
  if (g.com >= 3) outportb(0xA0, 0x20);
  outportb(0x20, 0x20);
}

void reader() {
  ++g.depth;
  g.max_depth = std::max(g.max_depth, g.depth);
  ++g.calls;
  g.flag_inside = g.flag_inside && !interrupts_enabled();
  // Reading the data port also empties the receiver, which lets the next byte move up from the
  // line.
  g.bytes.push_back(static_cast<char>(inportb(kBase[g.com])));
  if (g.eoi) acknowledge();
  --g.depth;
}

// Reads, acknowledges, and tries every way of provoking a nested call.
void restless_reader() {
  reader();
  // The byte is already read and acknowledged, so neither the UART nor the controllers hold the
  // next one back. Only the rule against nesting does. A nested call would raise the count
  // recorded below, for example to 2 after the first byte.
  enable();
  (void)inportb(static_cast<std::uint16_t>(kBase[g.com] + 5));
  pump();
  g.nested_calls.push_back(g.calls);
  disable();
}

// The program's way of opening a port: mask, divisor, 8N2, receive interrupt, OUT2.
void open_port(int com, InterruptHandler handler) {
  // The log is reset and the port chosen before anything is hooked, because the handler may run
  // before this function returns.
  g = Log{};
  g.com = com;
  const std::uint16_t base = kBase[com];
  const std::uint16_t mask_port = com <= 2 ? 0x21 : 0xA1;
  const std::uint8_t mask_bit = com == 1 ? 0x10 : com == 2 ? 0x08 : 0x80;
  disable();
  setvect(kVector[com], handler);
  // Clears only this port's bit and keeps the others: for COM2 at power-on, 0xB8 becomes 0xB0.
  outportb(mask_port, inportb(mask_port) & static_cast<std::uint8_t>(~mask_bit));
  // Sets the divisor latch bit, so the word written next goes to the divisor: 12 in the low byte,
  // 0 in the high one. Writing 0x07 afterwards clears the bit and gives the data and interrupt
  // enable registers back their ports.
  outportb(base + 3, 0x80);
  outport(base, 12);
  outportb(base + 3, 0x07);
  outportb(base + 1, 0x01);
  outportb(base + 4, 0x0B);
  (void)inportb(base + 5);
  // Bytes that were already waiting are delivered inside this call.
  enable();
}

TEST(Controllers, PowerOnMasks) {
  Headless h;
  EXPECT_EQ(inportb(0x21), 0xB8);
  EXPECT_EQ(inportb(0xA1), 0x9F);
  outportb(0x21, 0x12);
  outportb(0xA1, 0x34);
  EXPECT_EQ(inportb(0x21), 0x12);
  EXPECT_EQ(inportb(0xA1), 0x34);
  EXPECT_TRUE(interrupts_enabled());
  EXPECT_EQ(getvect(0x0B), nullptr);
}

class EachPort : public ::testing::TestWithParam<int> {
 protected:
  Headless h;
};

TEST_P(EachPort, EveryByteIsOneHandlerCallThroughItsVector) {
  const int com = GetParam();
  open_port(com, reader);
  h.peer(com).send({'a', 0x05, 0xFF, 0x00, 'z'});
  pump();
  // The length is given because the text holds a zero byte, where a plain literal would end.
  EXPECT_EQ(g.bytes, std::string("a\x05\xFF\0z", 5));
  EXPECT_EQ(g.calls, 5);
  EXPECT_TRUE(g.flag_inside) << "handlers run with the flag clear";
  EXPECT_TRUE(interrupts_enabled()) << "restored after the handler";
  EXPECT_EQ(isr_of(0x20), 0);
  EXPECT_EQ(isr_of(0xA0), 0);
}

TEST_P(EachPort, NotDeliveredWhileItsLineIsMasked) {
  const int com = GetParam();
  open_port(com, reader);
  const std::uint16_t mask_port = com <= 2 ? 0x21 : 0xA1;
  const std::uint8_t mask = inportb(mask_port);
  outportb(mask_port, 0xFF);
  h.peer(com).send("mn");
  pump();
  EXPECT_EQ(g.calls, 0);
  // The mask write itself delivers both bytes; no pump() follows.
  outportb(mask_port, mask);
  EXPECT_EQ(g.bytes, "mn") << "delivered once unmasked, nothing lost";
}

INSTANTIATE_TEST_SUITE_P(AllPorts, EachPort, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "COM" + std::to_string(info.param); });

// The receiver buffer read and the end of interrupt every byte takes have a
// path of their own on paced lines: the same bytes, the same controllers.
class PacedOrNot : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    if (std::get<1>(GetParam())) h.pace_lines();
  }
  // Polls the keyboard, as the program does, until `n` bytes came.
  void receive(std::size_t n) {
    // The bound turns a byte that never comes into a failed expectation instead of an endless
    // loop.
    for (int i = 0; i < 1000 && g.bytes.size() < n; ++i) (void)kbhit();
  }
  // Polls the line status until a byte is ready; its last value.
  std::uint8_t await_data(std::uint16_t base) {
    std::uint8_t lsr = 0;
    for (int i = 0; i < 1000 && !(lsr & 0x01); ++i) lsr = inportb(base + 5);
    return lsr;
  }
  Headless h;
};

TEST_P(PacedOrNot, EachByteThroughItsControllersWhichEndIdle) {
  const int com = std::get<0>(GetParam());
  open_port(com, reader);
  h.peer(com).send({'a', 0x05, 0xFF, 'z'});
  receive(4);
  EXPECT_EQ(g.bytes, "a\x05\xFFz");
  EXPECT_EQ(g.calls, 4);
  EXPECT_EQ(isr_of(0x20), 0);
  EXPECT_EQ(isr_of(0xA0), 0) << "the slave's end of interrupt reached the slave";
}

TEST_P(PacedOrNot, HandlerWithoutEoiLeavesTheInputInService) {
  const int com = std::get<0>(GetParam());
  open_port(com, reader);
  g.eoi = false;
  h.peer(com).send("12");
  // The wait for the second byte is let run out.
  h.on_idle = [&] {
    if (std::get<1>(GetParam())) h.advance_line_clock(10'000'000);
    return true;
  };
  // Asks for two bytes although only one can come, so the loop runs to its limit and gives the
  // second every chance to slip through.
  receive(2);
  EXPECT_EQ(g.bytes, "1") << "the second waits for the end of interrupt";
  EXPECT_EQ(isr_of(com <= 2 ? 0x20 : 0xA0), com == 1 ? 0x10 : com == 2 ? 0x08 : 0x80);
  // Ends only the first interrupt. The handler still does not acknowledge, so the second byte
  // stays in service after it is read.
  acknowledge();
  receive(2);
  EXPECT_EQ(g.bytes, "12");
}

TEST_P(PacedOrNot, DlabShowsTheDivisorAtTheDataPortAndKeepsTheByte) {
  const int com = std::get<0>(GetParam());
  const std::uint16_t base = kBase[com];
  open_port(com, reader);
  // With receive interrupts off the handler cannot take the byte, so the test alone decides when
  // it is read.
  outportb(base + 1, 0x00);  // polled
  h.peer(com).send("x");
  ASSERT_TRUE(await_data(base) & 0x01);
  // 0x87 is the line setting 0x07 plus the divisor latch bit. The two reads below now return the
  // divisor from open_port(), 12 and 0, and must not consume the waiting byte.
  outportb(base + 3, 0x87);
  EXPECT_EQ(inportb(base), 12);
  EXPECT_EQ(inportb(base + 1), 0);
  EXPECT_TRUE(inportb(base + 5) & 0x01) << "the byte is still there";
  outportb(base + 3, 0x07);
  EXPECT_EQ(inportb(base), 'x');
  EXPECT_FALSE(inportb(base + 5) & 0x01);
  EXPECT_EQ(g.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(AllPorts, PacedOrNot,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4), ::testing::Bool()),
                         [](const auto& info) {
                           return "COM" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Paced" : "Unpaced");
                         });

struct LineCase {
  std::uint8_t ier;
  std::uint8_t mcr;
  bool delivered;
};

class IrqGate : public ::testing::TestWithParam<LineCase> {};

TEST_P(IrqGate, LineNeedsReceiveEnableAndOut2) {
  Headless h;
  open_port(2, reader);
  // open_port() has just set a working combination; these two writes replace it with the case's
  // own.
  outportb(0x2F9, GetParam().ier);
  outportb(0x2FC, GetParam().mcr);
  h.peer(2).send("k");
  pump();
  EXPECT_EQ(g.calls, GetParam().delivered ? 1 : 0);
}

// Delivery needs bit 0 of the first value and bit 3 of the second, whatever the other bits are. So
// 0x0F with 0x08 passes, while 0x0E with 0x0B lacks the first bit and 0x01 with 0x07 lacks the
// second.
INSTANTIATE_TEST_SUITE_P(Gates, IrqGate,
                         ::testing::Values(LineCase{0x01, 0x0B, true}, LineCase{0x01, 0x08, true},
                                           LineCase{0x0F, 0x08, true}, LineCase{0x01, 0x03, false},
                                           LineCase{0x01, 0x07, false}, LineCase{0x00, 0x0B, false},
                                           LineCase{0x0E, 0x0B, false}));

TEST(Delivery, ByteWaitingBeforeTheLineOpensComesWhenItOpens) {
  Headless h;
  h.peer(2).send("e");
  pump();
  open_port(2, reader);
  // No pump() is needed after opening: the byte comes during the enable() that ends open_port().
  EXPECT_EQ(g.bytes, "e");
}

TEST(Delivery, WaitsWhileTheFlagIsClearAndResumesAtEnable) {
  Headless h;
  open_port(2, reader);
  disable();
  h.peer(2).send("abc");
  pump();
  (void)inportb(0x2FD);
  (void)kbhit();
  EXPECT_EQ(g.calls, 0);
  // Three bytes were sent and the receiver holds one, so two are still pending.
  EXPECT_EQ(h.peer(2).pending(), 2u) << "one byte in the UART, the rest on the line";
  enable();
  EXPECT_EQ(g.bytes, "abc");
}

TEST(Delivery, HandlersNeverNest) {
  Headless h;
  open_port(2, restless_reader);
  h.peer(2).send("xyz");
  pump();
  EXPECT_EQ(g.bytes, "xyz");
  EXPECT_EQ(g.max_depth, 1);
  EXPECT_EQ(g.nested_calls, (std::vector<int>{1, 2, 3})) << "no call from inside a handler";
  EXPECT_TRUE(interrupts_enabled());
}

TEST(Delivery, HandlerWithoutEoiHoldsLaterBytesUntilAcknowledged) {
  Headless h;
  open_port(2, reader);
  g.eoi = false;
  h.peer(2).send("123");
  pump();
  // A second turn shows that the byte is held back by the controller and is not merely late.
  pump();
  EXPECT_EQ(g.bytes, "1");
  EXPECT_EQ(isr_of(0x20), 0x08);
  EXPECT_EQ(h.peer(2).pending(), 1u) << "second byte waits in the UART, third on the line";
  // The end of interrupt delivers the next byte within this very port write. That byte is again
  // left unacknowledged, so the third needs an end of its own.
  outportb(0x20, 0x20);
  EXPECT_EQ(g.bytes, "12");
  outportb(0x20, 0x20);
  EXPECT_EQ(g.bytes, "123");
}

TEST(Delivery, SlaveLineNeedsTheCascadeAndSetsBothInService) {
  Headless h;
  open_port(3, reader);
  g.eoi = false;
  outportb(0x21, inportb(0x21) | 0x04);
  h.peer(3).send("s");
  pump();
  EXPECT_EQ(g.calls, 0) << "cascade closed";
  outportb(0x21, inportb(0x21) & 0xFB);
  EXPECT_EQ(g.bytes, "s");
  EXPECT_EQ(isr_of(0x20), 0x04);
  EXPECT_EQ(isr_of(0xA0), 0x80);
  // COM4 needs only its own UART enabled, since COM3 has already opened the shared line and
  // vector. g.com is still 3, so the handler reads COM3's data port, and only the number of calls
  // is checked.
  h.peer(4).send("t");
  outportb(0x2E9, 0x01);
  outportb(0x2EC, 0x08);
  outportb(0xA0, 0x20);
  EXPECT_EQ(g.calls, 1) << "the master's cascade is still in service";
  outportb(0x20, 0x20);
  EXPECT_EQ(g.calls, 2) << "COM4 shares the line and the vector";
}

TEST(Delivery, InServiceBlocksEqualAndLowerPriority) {
  Headless h;
  // COM2 (IRQ 3) outranks COM1 (IRQ 4).
  open_port(1, reader);
  g.eoi = false;
  // 0xF7 clears bit 3, opening COM2's line beside COM1's.
  outportb(0x21, inportb(0x21) & 0xF7);
  setvect(0x0B, reader);
  outportb(0x2F9, 0x01);
  outportb(0x2FC, 0x08);
  h.peer(1).send("A");
  pump();
  EXPECT_EQ(isr_of(0x20), 0x10);
  // Must change before the byte is sent, since the handler reads from whichever port this names.
  g.com = 2;
  h.peer(2).send("B");
  pump();
  EXPECT_EQ(g.bytes, "AB") << "a higher-priority line interrupts a lower one in service";
  // Both lines are in service at once: 0x10 for IRQ 4 plus 0x08 for IRQ 3.
  EXPECT_EQ(isr_of(0x20), 0x18);
  h.peer(2).send("C");
  pump();
  EXPECT_EQ(g.bytes, "AB") << "equal priority waits";
  // A plain end of interrupt clears the highest priority in service, so IRQ 4 stays set and still
  // does not block the next IRQ 3.
  outportb(0x20, 0x20);  // ends IRQ 3
  EXPECT_EQ(g.bytes, "ABC");
}

TEST(Delivery, UnhookedVectorDropsTheByte) {
  Headless h;
  // With no handler nobody reads or acknowledges, yet all four bytes must leave the line and
  // nothing may stay in service, or the later byte would be stuck.
  open_port(2, nullptr);
  h.peer(2).send("lost");
  pump();
  EXPECT_EQ(h.peer(2).pending(), 0u);
  EXPECT_EQ(inportb(0x2FD) & 0x01, 0);
  EXPECT_EQ(isr_of(0x20), 0);
  setvect(0x0B, reader);
  h.peer(2).send("w");
  pump();
  EXPECT_EQ(g.bytes, "w") << "the line still works once hooked";
}

TEST(Delivery, PolledReadTakesAByteBeforeItIsServed) {
  Headless h;
  open_port(2, reader);
  disable();
  h.peer(2).send("p");
  // Reading the data port empties the receiver and drops its request, so enable() finds nothing to
  // deliver.
  EXPECT_EQ(inportb(0x2F8), 'p');
  enable();
  EXPECT_EQ(g.calls, 0) << "a request withdrawn before service is not delivered";
}

TEST(Delivery, ReplyFromThePeerArrivesInTheSameWait) {
  Headless h;
  open_port(2, reader);
  h.peer(2).on_byte = [&h](std::uint8_t b) {
    if (b == 0x05) h.peer(2).send({0x10, '0'});
  };
  outportb(0x2F8, 0x05);
  pump();
  // Split in two because a hex escape takes in every hex digit that follows, so the 0 would become
  // part of it.
  EXPECT_EQ(g.bytes,
            "\x10"
            "0");
}

TEST(Controllers, InitSequenceAndOtherCommandsAreHarmless) {
  Headless h;
  open_port(2, reader);
  outportb(0x20, 0x11);  // ICW1, cascade, ICW4 follows
  outportb(0x21, 0x08);  // ICW2
  outportb(0x21, 0x04);  // ICW3
  outportb(0x21, 0x01);  // ICW4
  // Initialization clears the mask, and the three words after the first command are taken as
  // setup. Had the last been a mask write, this would read 0x01.
  EXPECT_EQ(inportb(0x21), 0x00) << "init words are not mask writes";
  outportb(0x21, 0xF7);
  outportb(0x20, 0xC7);  // priority rotation: ignored
  h.peer(2).send("r");
  pump();
  EXPECT_EQ(g.bytes, "r");
  EXPECT_EQ(inportb(0x21), 0xF7);
}

TEST(Controllers, SpecificEoiClearsItsLevel) {
  Headless h;
  open_port(2, reader);
  g.eoi = false;
  h.peer(2).send("1");
  pump();
  EXPECT_EQ(isr_of(0x20), 0x08);
  // A specific end of interrupt is 0x60 plus the level, so this names IRQ 4 and must leave COM2's
  // IRQ 3 alone. 0x63 below names the right one.
  outportb(0x20, 0x64);  // level 4: not in service
  EXPECT_EQ(isr_of(0x20), 0x08);
  outportb(0x20, 0x63);
  EXPECT_EQ(isr_of(0x20), 0x00);
}

TEST(Controllers, ResetRestoresPowerOnState) {
  Headless h;
  open_port(2, reader);
  g.eoi = false;
  h.peer(2).send("1");
  pump();
  // Together with the open port and the unacknowledged byte, this moves each checked piece of
  // state away from its power-on value, so the reset has something to undo.
  disable();
  reset_machine();
  EXPECT_TRUE(interrupts_enabled());
  EXPECT_EQ(getvect(0x0B), nullptr);
  EXPECT_EQ(inportb(0x21), 0xB8);
  EXPECT_EQ(isr_of(0x20), 0);
  EXPECT_EQ(inportb(0x2F9), 0);
  EXPECT_EQ(inportb(0x2FC), 0);
  // 0x60 means the transmitter is empty and no received byte is waiting.
  EXPECT_EQ(inportb(0x2FD), 0x60);
  EXPECT_NE(line(2), nullptr) << "backends stay attached";
}

}  // namespace
