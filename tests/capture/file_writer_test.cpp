// The file writer: nothing it is handed ever waits for the file, what a
// stalled file cannot take is dropped whole and noted once it takes again.
#include "capture/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace capture {
namespace {

class WriterFiles : public ::testing::Test {
 protected:
  std::string fifo() {
    const std::string path = dir_ + "/fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  static std::string contents(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Everything `fd` has now, without waiting.
  static std::string drain(int fd) {
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, n);
    return got;
  }
  fdtest::TempDir tmp_;
  std::string dir_ = tmp_.path();
};

TEST_F(WriterFiles, WhatCannotBeOpenedWithoutWaitingIsAnError) {
  const std::string lonely = fifo();
  struct Case {
    std::string path, says;
  } cases[] = {
      {lonely, lonely + ": a FIFO that nobody reads"},
      {dir_ + "/no/such/x", dir_ + "/no/such/x: No such file or directory"},
      {dir_, dir_ + ": Is a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FileWriter::open(c.path, "test", error), nullptr) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    EXPECT_EQ(error.substr(0, c.says.size()), c.says);
  }
}

TEST_F(WriterFiles, ARegularFileIsEmptiedAndGetsWhatIsWritten) {
  const std::string path = dir_ + "/f.txt";
  std::ofstream(path) << "an older run, longer than the new one\n";
  std::string error;
  auto w = FileWriter::open(path, "test", error);
  ASSERT_TRUE(w) << error;
  w->write("one\n");
  w->write("two\n");
  EXPECT_TRUE(w->flush());
  EXPECT_EQ(contents(path), "one\ntwo\n");
}

// The reader opens the FIFO and then stops reading: the writer goes on at
// once, keeps what fits, drops whole lines beyond it and, once the reader
// reads again, the kept lines come first, then the note, then the new ones.
TEST_F(WriterFiles, AStalledFifoCostsLinesNotTime) {
  const std::string path = fifo();
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  constexpr std::size_t kLimit = 8192;
  auto w = FileWriter::open(path, "journal", error, kLimit);
  ASSERT_TRUE(w) << error;
  // Smaller than the buffer, so that a reader catches up in steps.
  const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  ASSERT_LT(static_cast<std::size_t>(capacity), kLimit);

  const std::string line = std::string(99, 'x') + "\n";
  const int lines = (capacity + static_cast<int>(kLimit)) / 100 + 50;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) w->write(line);
  EXPECT_FALSE(w->flush());
  EXPECT_EQ(w->retry_ms(), FileWriter::kRetryMs);  // stalled: seldom
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LE(w->buffered(), kLimit);
  EXPECT_GT(w->dropped(), 0u);
  EXPECT_EQ(w->dropped() % line.size(), 0u);  // whole lines only
  const std::uint64_t dropped = w->dropped();

  std::string got = drain(reader);
  EXPECT_FALSE(w->flush());                       // the reader took a pipe's worth, more is left
  EXPECT_EQ(w->retry_ms(), FileWriter::kSoonMs);  // taking again: soon
  for (int i = 0; i < 100 && !w->flush(); ++i) got += drain(reader);
  w->write("after\n");
  for (int i = 0; i < 100 && !w->flush(); ++i) got += drain(reader);
  EXPECT_EQ(w->retry_ms(), -1);
  got += drain(reader);
  const std::string note = "journal: " + std::to_string(dropped) + " bytes dropped\n";
  const std::size_t at = got.find(note);
  ASSERT_NE(at, std::string::npos) << got.substr(got.size() - 200);
  EXPECT_EQ(at + note.size() + 6, got.size());
  EXPECT_EQ(got.substr(at + note.size()), "after\n");
  EXPECT_EQ(at % line.size(), 0u);
  EXPECT_EQ(at + dropped, lines * line.size());
  for (std::size_t i = 0; i < at; i += line.size()) ASSERT_EQ(got.substr(i, line.size()), line);
  ::close(reader);
}

TEST_F(WriterFiles, AFullDeviceTakesNothingAndNothingWaits) {
  std::string error;
  auto w = FileWriter::open("/dev/full", "capture", error, 1000);
  ASSERT_TRUE(w) << error;
  for (int i = 0; i < 100; ++i) w->write("0123456789\n");
  EXPECT_FALSE(w->flush());
  EXPECT_EQ(w->buffered(), 990u);
  EXPECT_EQ(w->dropped(), 110u);
}

// Standard output is written on a description of the writer's own: the one
// it shares with others (a shell's terminal, a pipe) stays blocking.
TEST_F(WriterFiles, StandardOutputIsNotMadeNonBlockingForOthers) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_EQ(::dup2(pipe_fds[1], STDOUT_FILENO), STDOUT_FILENO);
  std::string error;
  auto w = FileWriter::open("-", "log", error, 4096);
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (w) {
    for (int i = 0; i < 20000; ++i) w->write("a line nobody reads\n");  // more than the pipe takes
    w->flush();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_GT(w->dropped(), 0u);
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(drain(pipe_fds[0]).substr(0, 20), "a line nobody reads\n");
  w.reset();
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

// A busy program may never call flush(): a second after the last one,
// write() hands the file what it has.
TEST_F(WriterFiles, ABusyWriterFlushesEverySecond) {
  const std::string path = dir_ + "/f.txt";
  std::string error;
  auto w = FileWriter::open(path, "test", error);
  ASSERT_TRUE(w) << error;
  w->write("first\n");
  EXPECT_EQ(contents(path), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  w->write("second\n");
  EXPECT_EQ(contents(path), "first\nsecond\n");
}

}  // namespace
}  // namespace capture
