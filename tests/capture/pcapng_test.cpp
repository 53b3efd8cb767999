// The pcapng capture: the bytes of each block, and a capture's blocks read
// back: which interface a packet is on, its direction, time and comments,
// also when the file stalls and drops some.
#include "capture/pcapng.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture.h"

namespace capture {
namespace {

using D = Direction;
using pcapng::Flow;

// Turns the text into unsigned bytes, so that a value such as 0xFF compares equal to the expected
// table even where char is signed.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Puts four bytes together, lowest first. Each goes through uint8_t, since a negative char would
// set all the higher bits, and the top one is widened before the shift to keep it out of an int's
// sign bit. The caller sees to it that at + 3 lies inside s.
std::uint32_t u32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(
      static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
      static_cast<std::uint8_t>(s[at + 2]) << 16 |
      static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
}
std::uint16_t u16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                    static_cast<std::uint8_t>(s[at + 1]) << 8);
}

TEST(PcapngBlocks, EachBlockByteForByte) {
  // Lengths count the whole block: the packet's 0x38 is 28 fixed bytes, 4 of padded data, 8 of
  // flags, 8 of comment, 4 for the end of options and 4 for the length again. Without options the
  // end marker goes too, which leaves 0x20.
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"section header",
       pcapng::section_header("ab"),
       {0x0A, 0x0D, 0x0D, 0x0A, 0x28, 0,    0,    0,     // type, length 40
        0x4D, 0x3C, 0x2B, 0x1A, 1,    0,    0,    0,     // byte order, version 1.0
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // length unknown
        4,    0,    2,    0,    'a',  'b',  0,    0,
        0,    0,    0,    0,    0x28, 0,    0,    0}},  // application, end
      {"interface",
       pcapng::interface_description("COM2", "x"),
       {1, 0, 0, 0, 0x28, 0,   0,   0,   147, 0, 0, 0, 0,   0, 0, 0,  // USER0, no snapshot limit
        2, 0, 4, 0, 'C',  'O', 'M', '2', 3,   0, 1, 0, 'x', 0, 0, 0,  // name, description
        0, 0, 0, 0, 0x28, 0,   0,   0}},
      {"packet",
       pcapng::enhanced_packet(1, 0x0000000100000002, Flow::kInbound, {0x05, 0x10, 0x30}, {"ab"}),
       {6, 0, 0, 0, 0x38, 0,   0, 0, 1, 0,    0,    0,  // interface 1
        1, 0, 0, 0, 2,    0,   0, 0,                    // time, high word first
        3, 0, 0, 0, 3,    0,   0, 0, 5, 0x10, 0x30, 0,  // lengths, bytes padded
        2, 0, 4, 0, 1,    0,   0, 0,                    // flags: inbound
        1, 0, 2, 0, 'a',  'b', 0, 0,                    // comment
        0, 0, 0, 0, 0x38, 0,   0, 0}},
      {"packet without options",
       pcapng::enhanced_packet(0, 7, Flow::kUnknown, {}, {}),
       {6, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0,
        7, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes_of(c.block), c.expected) << c.what;
}

// Bytes and comments of every length keep the block a whole number of
// words, its length the same at both ends.
TEST(PcapngBlocks, PaddingKeepsBlocksWordAligned) {
  for (std::size_t n = 0; n <= 5; ++n) {
    for (std::size_t m = 0; m <= 5; ++m) {
      const std::string block = pcapng::enhanced_packet(
          0, 0, Flow::kOutbound, std::vector<std::uint8_t>(n, 'x'), {std::string(m, 'c')});
      // Rounded up to whole words; the comment has a 4-byte option header besides, which stays
      // even when its text is empty. For n = 5 and m = 2 that is 8 and 8, so the block has 32 + 8
      // + 8 + 8 + 4 = 60 bytes.
      const std::size_t padded = (n + 3) / 4 * 4, comment = 4 + (m + 3) / 4 * 4;
      ASSERT_EQ(block.size(), 32 + padded + 8 + comment + 4) << n << " " << m;
      EXPECT_EQ(u32(block, 4), block.size());
      EXPECT_EQ(u32(block, block.size() - 4), block.size());
      // The length field holds the count before padding, which is how a reader tells data from
      // filler.
      EXPECT_EQ(u32(block, 20), n);
      // The comment's text comes after the 8 bytes of the flags option and its own 4-byte header.
      EXPECT_EQ(block.substr(28 + padded + 8 + 4, m), std::string(m, 'c'));
    }
  }
}

// A pcapng file's blocks as a reader sees them.
struct Packet {
  // Index into File::interfaces, in the order in which the descriptions appear.
  std::uint32_t interface;
  std::uint64_t micros;
  std::uint32_t flags;  // 0 where there are none
  std::string data;
  std::vector<std::string> comments;
};
struct Interface {
  std::string name, description;
};
struct File {
  std::vector<Interface> interfaces;
  std::vector<Packet> packets;
  std::string error;  // the first thing wrong, or empty
};

// Walks the blocks by their lengths and collects interfaces and packets. A bad length or a block
// ahead of the section header ends the walk with what was read so far; other errors are noted and
// reading goes on. Block types not handled here are skipped.
File read_pcapng(const std::string& s) {
  File f;
  std::size_t at = 0;
  bool section = false;
  // 12 bytes are the least a block can have: type, length and the length again.
  while (at + 12 <= s.size()) {
    const std::uint32_t type = u32(s, at), length = u32(s, at + 4);
    // The order matters: the trailing length is read only once the block is known to lie inside s
    // and to be long enough to have one.
    if (length < 12 || length % 4 != 0 || at + length > s.size() ||
        u32(s, at + length - 4) != length) {
      f.error = "block at " + std::to_string(at) + ": bad length";
      return f;
    }
    const std::string b = s.substr(at, length);
    at += length;
    // The options from `from` to the trailing length.
    auto options = [&b](std::size_t from, auto&& each) {
      // Stops where no option header fits before the trailing length, so options without an end
      // marker are read as well. Blocks have at least 12 bytes here, so the subtraction cannot
      // wrap.
      while (from + 4 <= b.size() - 4) {
        const std::uint16_t code = u16(b, from), len = u16(b, from + 2);
        if (code == pcapng::kOptEnd) return;
        each(code, b.substr(from + 4, len));
        // The header plus the value rounded up to a word: a value of 5 bytes moves on by 4 + 8 =
        // 12.
        from += 4 + (len + 3u) / 4 * 4;
      }
    };
    if (type == pcapng::kSectionHeader) {
      // The magic matches only when read lowest byte first, so a section in the other byte order
      // leaves this false and the next block of another type is an error.
      section = u32(b, 8) == pcapng::kByteOrderMagic;
    } else if (!section) {
      f.error = "a block before the section header";
      return f;
    } else if (type == pcapng::kInterfaceDescription) {
      Interface i;
      if (u16(b, 8) != pcapng::kLinkUser0) f.error = "not USER0";
      options(16, [&i](std::uint16_t code, const std::string& v) {
        if (code == pcapng::kIfName) i.name = v;
        if (code == pcapng::kIfDescription) i.description = v;
      });
      f.interfaces.push_back(i);
    } else if (type == pcapng::kEnhancedPacket) {
      Packet p;
      p.interface = u32(b, 8);
      // Widened to 64 bits before the shift; shifting a 32-bit value by 32 is undefined.
      p.micros = std::uint64_t{u32(b, 12)} << 32 | u32(b, 16);
      const std::uint32_t n = u32(b, 20);
      p.data = b.substr(28, n);
      p.flags = 0;
      // Options start after the padded data, not after the n bytes that count.
      options(28 + (n + 3) / 4 * 4, [&p](std::uint16_t code, const std::string& v) {
        if (code == pcapng::kEpbFlags) p.flags = u32(v, 0);
        if (code == pcapng::kOptComment) p.comments.push_back(v);
      });
      // Checked against the interfaces read so far, so a description that comes only after its
      // packet is an error too.
      if (p.interface >= f.interfaces.size() && f.error.empty())
        f.error = "packet " + std::to_string(f.packets.size()) + " on interface " +
                  std::to_string(p.interface) + " of " + std::to_string(f.interfaces.size());
      f.packets.push_back(p);
    }
  }
  // Fewer than 12 bytes are left over; a longer remainder of a cut block fails the length check
  // above.
  if (at != s.size()) f.error = "a cut block at the end";
  return f;
}

class PcapngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char name[] = "/tmp/pruefplatz-pcapng-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/line.pcapng";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string contents() const {
    std::ifstream f(path_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The clock reads wall_ at each call, so a test moves the capture's time by changing the member.
  // It holds this, so the capture must not outlive the fixture.
  std::unique_ptr<Capture> open(const std::string& path) {
    std::string error;
    auto c = Capture::open(path, 0, error, Format::kPcapng, "test", [this] { return wall_; });
    EXPECT_TRUE(c) << error;
    return c;
  }
  std::string dir_, path_;
  // Microseconds, the unit packet times are compared in.
  std::int64_t wall_ = 1'700'000'000'000'000;
};

TEST_F(PcapngFile, PortsPacketsAndTheirComments) {
  auto c = open(path_);
  c->describe("COM2", "sim:garno, 9600 baud 8N2");
  c->record("COM2", D::Sent, 0x05, 10);
  // Only the wall clock moves here; the small numbers passed to record and idle are a separate
  // time that the test counts itself.
  wall_ += 1500;
  c->record("COM2", D::Received, 0x10, 12);
  c->record("COM2", D::Received, '1', 13);
  c->comment("COM2", "lsv2-sent \"0018\" -> 0 acknowledged");  // its last byte is in the open run
  // Ends the open run, which is why the next comment finds none to join.
  c->idle(200);
  wall_ += 1000;
  c->comment("COM2", "later");  // no open run on the port: an empty packet
  c->describe("COM2", "sim:garno, 1200 baud 8N2");
  c->record("COM2", D::Sent, 0x04, 300);
  c->record("COM1", D::Received, 'x', 301);
  for (int i = 0; i < 100; ++i) c->record("COM1", D::Sent, 'y', 302);  // longer than a text run
  // Closes the capture before the file is read: nothing else has ended the last run of 'y'.
  c.reset();

  const File f = read_pcapng(contents());
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.interfaces.size(), 3u);
  EXPECT_EQ(f.interfaces[0].name, "COM2");
  EXPECT_EQ(f.interfaces[0].description, "sim:garno, 9600 baud 8N2");
  EXPECT_EQ(f.interfaces[1].name, "COM2");  // the rate changed: a new interface
  EXPECT_EQ(f.interfaces[1].description, "sim:garno, 1200 baud 8N2");
  EXPECT_EQ(f.interfaces[2].name, "COM1");
  EXPECT_EQ(f.interfaces[2].description, "");
  struct Want {
    std::uint32_t interface;
    std::uint32_t flags;
    std::string data;
    std::vector<std::string> comments;
    std::int64_t micros;
  };
  const std::int64_t t0 = 1'700'000'000'000'000;
  // Flags are 2 for sent, 1 for received and 0 for the empty packet. A packet has the time of its
  // first byte, hence t0 + 1500 for the two received ones. "\x10" and "1" are separate literals
  // because "\x101" would be one escape.
  const Want want[] = {
      {0, 2, "\x05", {}, t0},
      {0,
       1,
       "\x10"
       "1",
       {"lsv2-sent \"0018\" -> 0 acknowledged"},
       t0 + 1500},
      {0, 0, "", {"later"}, t0 + 2500},
      {1, 2, "\x04", {}, t0 + 2500},
      {2, 1, "x", {}, t0 + 2500},
      {2, 2, std::string(100, 'y'), {}, t0 + 2500},
  };
  // Fatal on a mismatch, since the loop indexes want by the packets found.
  ASSERT_EQ(f.packets.size(), std::size(want));
  for (std::size_t i = 0; i < f.packets.size(); ++i) {
    const Packet& p = f.packets[i];
    EXPECT_EQ(p.interface, want[i].interface) << i;
    EXPECT_EQ(p.flags, want[i].flags) << i;
    EXPECT_EQ(p.data, want[i].data) << i;
    EXPECT_EQ(p.comments, want[i].comments) << i;
    EXPECT_EQ(p.micros, static_cast<std::uint64_t>(want[i].micros)) << i;
  }
}

TEST_F(PcapngFile, TheSectionAndAnUnnamedLine) {
  auto c = open(path_);
  c->describe("", "garno on device /dev/ttyS0, 9600 baud 8N2");
  c->record("", D::Received, 'E', 0);
  c.reset();
  const std::string s = contents();
  EXPECT_EQ(s.substr(0, 4), "\x0A\x0D\x0D\x0A");
  EXPECT_NE(s.find("test"), std::string::npos);  // the application
  const File f = read_pcapng(s);
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.interfaces.size(), 1u);
  // A port with an empty name still gets a name in the file.
  EXPECT_EQ(f.interfaces[0].name, "line");
  EXPECT_EQ(f.interfaces[0].description, "garno on device /dev/ttyS0, 9600 baud 8N2");
  ASSERT_EQ(f.packets.size(), 1u);
  EXPECT_EQ(f.packets[0].data, "E");
}

// A reader that stalls costs whole blocks, never the file's sense: an
// interface lost with its packet comes again before the next packet on
// the port, and the loss is a comment where it happened.
TEST_F(PcapngFile, WhatAStalledReaderCostsLeavesAFileThatReads) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader comes first, as a FIFO that nobody reads cannot be opened for writing without
  // waiting. O_NONBLOCK lets this open succeed with no writer yet and ends drain once the pipe is
  // empty.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto c = open(fifo);
  std::int64_t t = 0;
  // Records one run and then lets 200 pass, so that idle closes it as a packet of its own.
  auto run = [&](const char* port, int bytes) {
    for (int i = 0; i < bytes; ++i) c->record(port, D::Received, 'a', t);
    t += 200;
    c->idle(t);
  };
  // Goes out while the pipe still has room, so COM1's interface is in the file before anything is
  // dropped.
  run("COM1", 10);
  for (int i = 0; i < 200; ++i) run("COM1", 4000);  // far more than the FIFO and the buffer
  run("COM2", 10);                                  // its interface is dropped with it
  std::string got;
  char buf[65536];
  auto drain = [&] {
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, n);
  };
  // One pass frees only what the pipe holds; idle then gives the capture a chance to hand over
  // more of its buffer.
  for (int i = 0; i < 50; ++i) {
    drain();
    c->idle(t);
  }
  run("COM2", 10);
  // Closed before the last drain, so that the final COM2 packet is in the pipe when it is read.
  c.reset();
  drain();
  ::close(reader);

  const File f = read_pcapng(got);
  ASSERT_EQ(f.error, "");
  // The COM2 interface that was dropped has not used up a number: the one written again is the
  // second, and the last packet refers to it as 1.
  ASSERT_EQ(f.interfaces.size(), 2u);
  EXPECT_EQ(f.interfaces[1].name, "COM2");
  ASSERT_GE(f.packets.size(), 3u);
  EXPECT_EQ(f.packets.back().interface, 1u);
  std::size_t notes = 0;
  for (const Packet& p : f.packets) {
    for (const std::string& s : p.comments) {
      // The test adds no comments itself, so each one found has to be a note of loss.
      EXPECT_EQ(s.find("capture: "), 0u) << s;
      EXPECT_NE(s.find(" bytes dropped"), std::string::npos) << s;
      ++notes;
    }
  }
  EXPECT_GE(notes, 1u);
}

}  // namespace
}  // namespace capture
