// What a device family tells the station: how its received traffic is
// recognised, decoded and shown, and what its automatic mode sends on the
// repeat event. A family fills one record; app hands the records to
// set_families once, and the event poll, the line monitor and the main loop
// ask the list, naming no family.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace station {

// block_node values besides a node number.
inline constexpr std::int16_t kNoBlocks = -1;      // the family receives no LSV2 blocks
inline constexpr std::int16_t kAnyOtherNode = -2;  // every node no other family claims

struct Family {
  const char* name;  // in the list's complaints about a record
  void (*reset)();   // the family's own start values; may be null

  // The protokoll value while the family is spoken: serial::kProtokollLsv2
  // for a block family, a value of its own for a character family.
  std::int16_t protokoll;

  // LSV2 blocks (event 0x100): the node at the head of the text that makes
  // a block this family's; decode_block runs inside the decoder frame with
  // node and ident read.
  std::int16_t block_node;
  void (*decode_block)();

  // Character families: the event the poll reports while protokoll is the
  // family's, and the decoder that reads the waiting characters itself.
  std::int16_t char_event;  // 0 none
  void (*decode_chars)();

  // How the line monitor shows a character while protokoll is the family's.
  void (*charout)(std::int16_t c);

  // The anfrmode value whose repeat event this family answers, and what it
  // sends then.
  std::int16_t auto_mode;  // 0 none
  void (*auto_request)();

  // Character families: a record the station sends ends in a check
  // character, the XOR of its text.
  bool record_check;
};

using FamilyList = std::span<const Family* const>;

// Takes the list (which must outlive the run) and hands each family's
// monitor hook to the line monitor. A list with two families on one node,
// protokoll value, event or automatic mode, or a record that does not fit
// its kind, is refused: the text says why and the list stays as it was.
std::string set_families(FamilyList list);
FamilyList families();

// The character family of a protokoll value, or of a poll event; null if none.
const Family* protokoll_family(std::int16_t protokoll);
const Family* event_family(std::int16_t event);

}  // namespace station
