// What the bytes of a capture show, without the station: every LSV2 block
// with its handshake's outcome and every MIRAX or KAV record with its check
// and answer, each port on its own, in the order their last bytes came.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "platform/events.h"

namespace decode {

struct Exchange {
  std::size_t run = 0;  // the run that holds its last byte
  std::int64_t ms = 0;  // that run's time
  std::string label;    // the port ("COM2"), empty in the simulator's capture
  // kLsv2Sent or kLsv2Received: a block the station sent or received;
  // kRecordSent or kRecordReceived: a record.
  platform::events::Kind kind = platform::events::Kind::kLsv2Sent;
  std::string text;      // the block's text; a record without its check
  std::string bytes;     // a record as it went on the line, its check included
  int code = 0;          // what the station's routine returns for such an end
  std::string outcome;   // the handshake as the bytes show it
  std::string family;    // of a record: "MIRAX", "KAV"
  bool decoded = false;  // the station takes it to its decoders
};

// The runs in order; a simulator's capture (no port named, taken at the
// device's end) is read the other way round. A port's records are of the
// family its last note names (the first one where none came before),
// else of `family`; without any, a port's characters outside blocks are
// passed over.
std::vector<Exchange> exchanges(const std::vector<capture::Run>& runs,
                                const std::vector<capture::FamilyNote>& notes,
                                std::string_view family);

}  // namespace decode
