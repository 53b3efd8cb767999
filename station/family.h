// What a device family tells the main loop through the registry: how its
// received traffic is recognised and decoded, and what its automatic mode
// sends on the repeat event. A family fills one record; the main loop names
// no family.
#pragma once
#include <cstdint>

namespace station {

// block_node values besides a node number.
inline constexpr std::int16_t kNoBlocks = -1;      // the family receives no LSV2 blocks
inline constexpr std::int16_t kAnyOtherNode = -2;  // every node no other family claims

struct Family {
  const char* name;
  void (*reset)();  // the family's own start values; may be null

  // LSV2 blocks (event 0x100): the node at the head of the text that makes
  // a block this family's; decode_block runs inside the decoder frame with
  // node and ident read.
  std::int16_t block_node;
  void (*decode_block)();

  // Character families: the event the poll reports while protokoll is the
  // family's, and the decoder that reads the waiting characters itself.
  std::int16_t char_event;  // 0 none
  void (*decode_chars)();

  // The anfrmode value whose repeat event this family answers, and what it
  // sends then.
  std::int16_t auto_mode;  // 0 none
  void (*auto_request)();
};

}  // namespace station
