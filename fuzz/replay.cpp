// A capture file of any text, read back and played as a line on a clock the
// target drives. The first byte picks the port played and how the station
// behaves; the rest is the file. Checked: reading the file as it plays
// gives the runs reading it whole gives, or the same refusal; a refused file
// gives no line and says why; played, the bytes that arrive are exactly
// those of the other side's runs (of the port's own, where the capture has
// any; the device's, in the simulator's capture), in order, none sooner
// after the run before it than the capture has it, an answer never before
// the station has sent what it answers; the line asks to be
// served again while anything is to come, waits for the station only where
// the capture has it speak, and is through after a few steps per run.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "lines/replay_line.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 4096;  // the libFuzzer default

namespace {

// One file for the whole process, written anew for each input.
int capture_file() {
  static const int fd = ::memfd_create("capture", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int fd = capture_file();
  FUZZ_CHECK(fd >= 0 && ::ftruncate(fd, 0) == 0 &&
                 ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
             "the file");

  std::vector<capture::Run> runs;
  std::string whole_error;
  const bool whole = capture::parse_capture(text, runs, whole_error);
  FUZZ_CHECK(whole || !whole_error.empty(), "refused without a reason");
  {
    ::lseek(fd, 0, SEEK_SET);
    capture::RunReader reader(fd);
    capture::Run r;
    std::string error;
    std::size_t i = 0;
    while (reader.next(r, error)) {
      FUZZ_CHECK(i < runs.size() || !whole, "the reader has more runs");
      if (i < runs.size()) {
        FUZZ_CHECK(r.ms == runs[i].ms && r.label == runs[i].label &&
                       r.direction == runs[i].direction && r.bytes == runs[i].bytes,
                   "the reader's run " + std::to_string(i));
      }
      ++i;
    }
    FUZZ_CHECK(error == whole_error, error + " / " + whole_error);
    FUZZ_CHECK(!whole || i == runs.size(), "the reader has fewer runs");
  }

  const std::string label = "COM" + std::to_string(1 + how % 3);
  std::int64_t now = 1'000;
  std::string error;
  auto line = lines::ReplayLine::open("/proc/self/fd/" + std::to_string(fd), label, error,
                                      [&now] { return now; });
  FUZZ_CHECK(!line == !whole, "opened a file parse_capture refuses, or the other way round");
  if (!line) {
    FUZZ_CHECK(error == whole_error, error);
    return 0;
  }

  // What must arrive, and how many bytes of its own the station sends
  // before each run the other side sends.
  const bool labelled = std::any_of(runs.begin(), runs.end(),
                                    [&](const capture::Run& r) { return r.label == label; });
  const bool device =
      std::all_of(runs.begin(), runs.end(), [](const capture::Run& r) { return r.label.empty(); });
  // Its runs keep at least their distances from the runs before them,
  // capped at 2^40 ms; from the station's runs it is the station's bytes
  // that count.
  std::vector<std::uint8_t> want;
  std::vector<std::uint64_t> sent_before;  // per byte of `want`
  std::vector<std::int64_t> earliest;      // per byte of `want`
  std::uint64_t station = 0;
  std::int64_t at = now, last_ms = -1;
  for (const capture::Run& r : runs) {
    if (labelled && r.label != label) continue;
    const std::int64_t gap =
        last_ms < 0 ? 0 : std::clamp<std::int64_t>(r.ms - last_ms, 0, 1LL << 40);
    last_ms = r.ms;
    if ((r.direction == capture::Direction::Received) != device) {
      at += gap;
      want.insert(want.end(), r.bytes.begin(), r.bytes.end());
      sent_before.insert(sent_before.end(), r.bytes.size(), station);
      earliest.insert(earliest.end(), r.bytes.size(), at);
    } else {
      station += r.bytes.size();
    }
  }

  // The station answers at once, or late; the clock is moved on to when the
  // line says, or past it.
  const bool late = how & 0x10;
  std::vector<std::uint8_t> got;
  std::uint64_t sent = 0;
  std::int64_t jump = 1;
  // A run far ahead takes a few dozen jumps of the clock.
  const std::size_t most_steps = 64 * (runs.size() + 1) + 4 * want.size();
  for (std::size_t step = 0; step < most_steps && !line->finished(); ++step) {
    const int next = line->service();
    FUZZ_CHECK(next >= -1 && next <= 60'000, std::to_string(next));
    std::uint8_t b;
    const std::size_t before = got.size();
    while (line->receive(b)) got.push_back(b);
    for (std::size_t i = before; i < got.size(); ++i) {
      FUZZ_CHECK(i < want.size() && got[i] == want[i], "a byte that is not the capture's");
      FUZZ_CHECK(sent >= sent_before[i], "an answer before the station asked");
      FUZZ_CHECK(now >= earliest[i], "a byte before its time");
    }
    if (got.size() != before) {
      jump = 1;
      continue;
    }
    if (line->waiting_for_station()) {
      FUZZ_CHECK(next == -1, "waiting for the station, yet a time");
      if (late) now += 250;
      line->transmit(0x55);
      ++sent;
      continue;
    }
    FUZZ_CHECK(next > 0, "nothing came, nothing waited for, and no time to come back");
    // Far ahead runs come back every minute: the clock jumps ever further.
    if (next == 60'000 && jump < (std::int64_t{1} << 30)) jump *= 2;
    now += next < 60'000 ? next : jump * 60'000;
    if (late) now += 7;
  }
  FUZZ_CHECK(line->finished(), "not through after all its runs");
  FUZZ_CHECK(got == want, "not all of the capture arrived");
  return 0;
}
