// The line capture: where runs begin and end, what a line says, and when
// lines reach the file.
#include "capture/capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace capture {
namespace {

using D = Direction;

class CaptureFile : public ::testing::Test {
 protected:
  std::vector<std::string> lines() const {
    std::ifstream f(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) {
      if (!l.empty() && l[0] != '#') out.push_back(l);
    }
    return out;
  }
  fdtest::TempDir tmp_;
  std::string dir_ = tmp_.path(), path_ = dir_ + "/line.txt";
};

TEST(CaptureFormat, TimeDirectionHexAndText) {
  EXPECT_EQ(format_run(12, "COM2", D::Sent, {0x05}), "        12 COM2 TX 05  |.|\n");
  EXPECT_EQ(format_run(1234567, "", D::Received, {0x02, '0', '0', '1', '8', 0x03, 0x0A}),
            "   1234567 RX 02 30 30 31 38 03 0A  |.0018..|\n");
  EXPECT_EQ(format_run(0, "COM1", D::Received, {0x7E, 0x7F, 0x80, 0xFF, ' '}),
            "         0 COM1 RX 7E 7F 80 FF 20  |~... |\n");
}

TEST_F(CaptureFile, ARunEndsAtAChangeOfDirectionOrPortOrAPause) {
  std::string error;
  auto c = Capture::open(path_, 1000, error);
  ASSERT_TRUE(c) << error;
  struct Byte {
    std::int64_t at;
    const char* label;
    D direction;
    std::uint8_t value;
  };
  const Byte bytes[] = {
      {1010, "COM2", D::Sent, 0x05},    {1012, "COM2", D::Received, 0x10},
      {1013, "COM2", D::Received, '0'}, {1020, "COM2", D::Sent, 0x02},
      {1021, "COM2", D::Sent, 'A'},     {1022, "COM1", D::Sent, 'B'},
      {1100, "COM1", D::Sent, 'C'},     {1200, "COM1", D::Sent, 'D'},
  };
  for (const Byte& b : bytes) c->record(b.label, b.direction, b.value, b.at);
  c.reset();
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "        10 COM2 TX 05  |.|", "        12 COM2 RX 10 30  |.0|",
                         "        20 COM2 TX 02 41  |.A|",
                         "        22 COM1 TX 42 43  |BC|",  // 78 ms apart: one run
                         "       200 COM1 TX 44  |D|",      // 100 ms: a new one
                     }));
}

TEST_F(CaptureFile, LinesReachTheFileWhenIdle) {
  std::string error;
  auto c = Capture::open(path_, 0, error);
  ASSERT_TRUE(c) << error;
  c->record("", D::Sent, 0x05, 10);
  EXPECT_EQ(c->idle(10), 100);  // the run is still open
  c->record("", D::Received, 0x10, 30);
  EXPECT_TRUE(lines().empty());  // nothing written while busy
  EXPECT_EQ(c->idle(40), 90);
  EXPECT_EQ(lines(), (std::vector<std::string>{"        10 TX 05  |.|"}));
  EXPECT_EQ(c->idle(130), -1);  // quiet long enough: the run ends
  EXPECT_EQ(lines(), (std::vector<std::string>{"        10 TX 05  |.|", "        30 RX 10  |.|"}));
}

// A stream without pauses still reaches the file while it lasts, in lines
// of bounded length, however fast or slow it comes.
TEST_F(CaptureFile, AGapFreeStreamIsWrittenAsItLasts) {
  struct Case {
    int every_ms;  // between two bytes, under the pause that ends a run
    int bytes;
  } cases[] = {{1, 1000}, {90, 40}};
  for (const Case& k : cases) {
    std::string error;
    auto c = Capture::open(path_, 0, error);
    ASSERT_TRUE(c) << error;
    std::int64_t t = 0;
    for (int i = 0; i < k.bytes; ++i, t += k.every_ms) {
      c->record("", D::Received, 'x', t);
      c->idle(t);
    }
    const std::vector<std::string> written = lines();  // the stream still goes on
    ASSERT_GE(written.size(), 2u) << k.every_ms;
    std::size_t seen = 0;
    for (const std::string& l : written) {
      const std::size_t text = l.rfind('|', l.size() - 2);
      const std::size_t n = l.size() - 2 - text;
      EXPECT_LE(n, Capture::kRunMaxBytes) << l;
      seen += n;
    }
    c.reset();
    std::size_t all = 0;
    for (const std::string& l : lines()) all += l.size() - 2 - l.rfind('|', l.size() - 2);
    EXPECT_EQ(all, static_cast<std::size_t>(k.bytes)) << k.every_ms;
    EXPECT_LT(seen, all);
  }
}

TEST_F(CaptureFile, AFileThatCannotBeMadeIsNamed) {
  std::string error;
  EXPECT_EQ(Capture::open(dir_ + "/no/such/dir/x", 0, error), nullptr);
  EXPECT_NE(error.find("/no/such/dir/x: No such file or directory"), std::string::npos) << error;
}

// A capture read back is the runs that were written, whoever wrote it.
TEST(CaptureRead, RunsComeBackAsWritten) {
  const std::vector<capture::Run> written = {{3944, "COM2", D::Sent, {0x05}},
                                             {3944, "COM2", D::Received, {0x10, 0x30}},
                                             {3945, "", D::Received, {0x7C, 0x20, 0x7C, 0xFF}},
                                             {12, "COM1", D::Sent, {0x02, 0x30, 0x03, 0x0A}}};
  std::string text = "# line capture: ms since start\n\n";
  for (const capture::Run& r : written) text += format_run(r.ms, r.label, r.direction, r.bytes);
  text += "# capture: 40 bytes dropped\r\n";
  std::vector<capture::Run> runs;
  std::string error;
  ASSERT_TRUE(parse_capture(text, runs, error)) << error;
  ASSERT_EQ(runs.size(), written.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].ms, written[i].ms) << i;
    EXPECT_EQ(runs[i].label, written[i].label) << i;
    EXPECT_EQ(runs[i].direction, written[i].direction) << i;
    EXPECT_EQ(runs[i].bytes, written[i].bytes) << i;
  }
}

// A family note written between runs comes back at its place; other
// comments are no notes.
TEST_F(CaptureFile, FamilyNotesComeBackBetweenTheirRuns) {
  std::string error;
  auto c = Capture::open(path_, 0, error);
  ASSERT_TRUE(c) << error;
  c->record("COM2", D::Sent, 'E', 10);
  c->family("COM2", "KAV");  // ends the open run: the note follows its bytes
  c->record("COM2", D::Sent, 'E', 20);
  c->record("COM3", D::Received, 'R', 500);
  c->family("COM3", "MIRAX");
  c.reset();
  std::ifstream f(path_);
  std::stringstream text;
  text << f.rdbuf() << "# capture: 40 bytes dropped\n#COM4 family\n";
  std::vector<capture::Run> runs;
  std::vector<FamilyNote> notes;
  ASSERT_TRUE(parse_capture(text.str(), runs, notes, error)) << error;
  ASSERT_EQ(runs.size(), 3u);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].before_run, 1u);
  EXPECT_EQ(notes[0].label, "COM2");
  EXPECT_EQ(notes[0].family, "KAV");
  EXPECT_EQ(notes[1].before_run, 3u);
  EXPECT_EQ(notes[1].label, "COM3");
  EXPECT_EQ(notes[1].family, "MIRAX");
}

TEST(CaptureRead, ALineThatIsNotARunIsNamed) {
  const char* const bad[] = {
      "12 COM2 XX 05  |.|",    // no direction
      "12 COM2 RX  |.|",       // no bytes
      "12 COM2 RX 5  |.|",     // a byte of one digit
      "12 COM2 RX 0G  |.|",    // not hexadecimal
      "-12 COM2 RX 05  |.|",   // a time that is not a count
      "12 COM2 RX 05 |.",      // text without its closing bar
      "Kell  1 Pr.1 Ti   12",  // a journal's line
  };
  for (const char* line : bad) {
    std::vector<capture::Run> runs;
    std::string error;
    const std::string text = "# line capture\n      1 COM2 TX 05  |.|\n" + std::string(line) + "\n";
    EXPECT_FALSE(parse_capture(text, runs, error)) << line;
    EXPECT_EQ(error.rfind("line 3 is not a run of a capture: '", 0), 0u) << error;
  }
}

// Read from the file as they are wanted, the runs are those of the whole
// text, wherever the reads end: a line longer than a read, one at the very
// end without its newline, a bad line named by the same number.
TEST(CaptureRead, AReaderGivesWhatTheWholeTextGives) {
  const std::string run = "  12 COM2 RX 41 42  |AB|\n";
  std::string many;
  for (int i = 0; i < 5000; ++i) many += run;
  const std::string texts[] = {
      "",
      run,
      "# " + std::string(200'000, 'x') + "\n" + run,
      many + "  13 RX 43  |C|",
      run + "\r\n" + run.substr(0, run.size() - 1) + "\r\n",
      many + "12 COM2 RX 4  |.|\n" + run,
      "  12 COM2 RX " + std::string(100'000, 'F') + "\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    std::vector<capture::Run> whole;
    std::string whole_error;
    const bool whole_ok = parse_capture(text, whole, whole_error);
    FILE* file = ::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fflush(file);
    RunReader reader(::fileno(file));
    for (int pass = 0; pass < 2; ++pass) {
      reader.rewind();
      std::vector<capture::Run> read;
      capture::Run r;
      std::string error;
      while (reader.next(r, error)) read.push_back(r);
      EXPECT_EQ(error.empty(), whole_ok) << error;
      EXPECT_EQ(error, whole_ok ? "" : whole_error);
      if (whole_ok) {
        ASSERT_EQ(read.size(), whole.size());
      }
      for (std::size_t i = 0; i < read.size() && i < whole.size(); ++i) {
        EXPECT_EQ(read[i].ms, whole[i].ms);
        EXPECT_EQ(read[i].label, whole[i].label);
        EXPECT_EQ(read[i].bytes, whole[i].bytes);
      }
    }
    std::fclose(file);
  }
}

}  // namespace
}  // namespace capture
