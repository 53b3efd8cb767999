// The whole program, from its start values to "J", fed with keys, bytes on
// the line, blocks from a peer and time passing. Checked at every wait: the
// frame is untouched, the buffers are terminated, the indices in range; and
// every block the station sends is whole, with its check character right.
#include "app/main.h"
#include "support.h"

const std::size_t fuzz::kLongestInput = 96;  // a peer's longest call and some steps

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::Run run(&in, false);  // app::main starts the station itself
  try {
    app::main();
  } catch (const fuzz::Done&) {
    fuzz::check_frame();
    fuzz::check_station_state();
  }
  return 0;
}
