#include "capture/file_writer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/steady/steady.h"

namespace capture {
namespace {

// write() hands the buffer on once this much has piled up, or once this
// long has passed since the last flush.
constexpr std::size_t kFlushAt = 4096;
constexpr std::int64_t kFlushEveryMs = 1000;

// Standard output without waiting and without touching the description
// others share (the shell's terminal): a FIFO, a pipe or a terminal is
// opened afresh, non-blocking; a regular file never blocks and keeps its
// offset; a socket is written with a non-blocking send.
int open_standard_output(bool& socket, std::string& error) {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) {
    error = "-: standard output: " + std::string(std::strerror(errno));
    return -1;
  }
  socket = S_ISSOCK(st.st_mode);
  if (!S_ISREG(st.st_mode) && !socket) {
    const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
    // A pipe whose reader is gone: writes fail at once, they do not wait.
  }
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) error = "-: standard output: " + std::string(std::strerror(errno));
  return fd;
}

}  // namespace

std::unique_ptr<FileWriter> FileWriter::open(const std::string& path, std::string name,
                                             std::string& error, std::size_t limit) {
  bool socket = false;
  int fd = -1;
  if (path == "-") {
    fd = open_standard_output(socket, error);
    if (fd < 0) return nullptr;
  } else {
    // No O_TRUNC: only a regular file is emptied, after it is open.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
      struct stat st {};
      error = errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)
                  ? path + ": a FIFO that nobody reads (start its reader first)"
                  : path + ": " + std::strerror(errno);
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<FileWriter>(Key{}, fd, socket, std::move(name), limit);
}

FileWriter::FileWriter(Key, int fd, bool socket, std::string name, std::size_t limit)
    : fd_(fd),
      socket_(socket),
      name_(std::move(name)),
      limit_(limit),
      last_flush_ms_(steady::now_ms()) {
  note_ = [this](std::uint64_t bytes) {
    return name_ + ": " + std::to_string(bytes) + " bytes dropped\n";
  };
}

FileWriter::~FileWriter() {
  flush();
  ::close(fd_);
}

bool FileWriter::write(std::string_view text) {
  // Room made, or the note put in, if the file takes now.
  if (dropped_ > 0 || !room_for(text.size())) flush();
  const bool kept = dropped_ == 0 && room_for(text.size());
  if (kept) {
    pending_.append(text);
  } else {
    // Behind lost lines nothing more goes in until the note does.
    dropped_ += text.size();
  }
  if (pending_.size() >= kFlushAt || steady::now_ms() - last_flush_ms_ >= kFlushEveryMs) flush();
  return kept;
}

bool FileWriter::flush() {
  last_flush_ms_ = steady::now_ms();
  took_ = write_out();
  if (dropped_ > 0 && (took_ || pending_.empty())) {
    // The file takes again: the note goes in behind what it has yet to take.
    note_dropped();
    took_ = write_out() || took_;
  }
  return pending_.empty() && dropped_ == 0;
}

int FileWriter::retry_ms() const {
  if (pending_.empty() && dropped_ == 0) return -1;
  return took_ ? kSoonMs : kRetryMs;
}

bool FileWriter::write_out() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const char* from = pending_.data() + done;
    const std::size_t size = pending_.size() - done;
    const ssize_t n =
        socket_ ? ::send(fd_, from, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, from, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full for now (EAGAIN, ENOSPC, no reader): kept, not waited for
    }
  }
  pending_.erase(0, done);
  return done > 0;
}

void FileWriter::note_dropped() {
  const std::string note = note_(dropped_);
  if (!room_for(note.size())) return;
  pending_ += note;
  dropped_ = 0;
}

}  // namespace capture
