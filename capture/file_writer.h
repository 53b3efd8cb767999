// A file that the program writes to without ever waiting for it: a capture,
// a log, a journal. What is written goes into a bounded buffer; the buffer
// goes to the file as far as the file takes it without blocking. A reader
// that stalls, a FIFO nobody drains or a full disk cost only what does not
// fit: whole writes are dropped and counted, and a note of the count
// ("capture: 120 bytes dropped") goes into the file as soon as it takes data
// again, where the lost lines would have been.
//
//   auto w = FileWriter::open("/tmp/run.txt", "journal", error);
//   w->write("one line\n");  // never blocks
//   w->flush();              // at every idle wait
//
// write() also flushes once a few KB have piled up or a second has passed
// since the last flush, so that a busy program's file keeps up; call flush()
// when idle so that the last lines do not wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace capture {

class FileWriter {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr std::size_t kDefaultLimit = 256 * 1024;
  // How soon to try again when flush() leaves something over and the file
  // took nothing; while it takes, kSoonMs.
  static constexpr int kRetryMs = 200;
  static constexpr int kSoonMs = 5;
  // Given the count of bytes dropped, the line that says so.
  using DropNote = std::function<std::string(std::uint64_t bytes)>;

  // Opens `path` without waiting: a regular file is created or emptied, a
  // FIFO must have a reader already (one without is an error, not a wait),
  // a device is written as it is, "-" is standard output. `name` says whose
  // bytes a drop note counts. Null with `error` saying why (the path first).
  static std::unique_ptr<FileWriter> open(const std::string& path, std::string name,
                                          std::string& error, std::size_t limit = kDefaultLimit);
  FileWriter(Key, int fd, bool socket, std::string name, std::size_t limit);
  ~FileWriter();  // a last flush, still without waiting
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Appends `text`, whole, or drops it whole when it does not fit (so a
  // line is never cut); after a drop everything is dropped until the file
  // takes again and the note is in. Never blocks. True if it was kept.
  bool write(std::string_view text);
  // Hands the file what it takes now. True when nothing is left over.
  bool flush();
  // Milliseconds until flush() is worth calling again: -1 when nothing is
  // left, kSoonMs while the file takes data (a reader catching up),
  // kRetryMs while it takes nothing (a stalled reader costs few wake-ups).
  int retry_ms() const;
  // Replaces the note "<name>: N bytes dropped\n", e.g. to make it a
  // comment in a file whose lines are data.
  void set_drop_note(DropNote note) { note_ = std::move(note); }

  std::size_t buffered() const { return pending_.size(); }
  // Dropped since the last note that reached the buffer.
  std::uint64_t dropped() const { return dropped_; }

 private:
  bool room_for(std::size_t size) const { return pending_.size() + size <= limit_; }
  bool write_out();  // true if the file took anything
  void note_dropped();

  int fd_;
  bool socket_;
  std::string name_;
  std::size_t limit_;
  DropNote note_;
  std::string pending_;
  std::uint64_t dropped_ = 0;
  bool took_ = false;  // the last flush wrote something
  std::int64_t last_flush_ms_;
};

}  // namespace capture
