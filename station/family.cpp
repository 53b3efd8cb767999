/*
 * Keeps the list of device families and finds the one that matches a protokoll value or an event.
 * set_families checks each record alone and against those before it, and only then stores the list
 * and installs the monitor hooks. The lookups take the first match, which these checks make the
 * only one.
 */
#include "station/family.h"

#include "console/keys.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace station {

namespace {

// A view only: the array and the records stay the caller's. Empty until set_families succeeds.
FamilyList g_families;

std::string named(const Family& f) { return std::string(f.name ? f.name : "(unnamed)"); }

// Why f does not fit its kind, "" if it does.
std::string misfit(const Family& f) {
  if (f.decode_block && f.protokoll != serial::kProtokollLsv2)
    return named(f) + ": a block family speaks LSV2";
  // kAnyOtherNode is the one negative value allowed here; kNoBlocks contradicts having a block
  // decoder.
  if (f.decode_block && f.block_node < 0 && f.block_node != kAnyOtherNode)
    return named(f) + ": block node " + std::to_string(f.block_node);
  if (f.decode_chars) {
    if (f.protokoll <= serial::kProtokollLsv2 || f.protokoll > serial::kProtokollLast)
      return named(f) + ": protokoll " + std::to_string(f.protokoll) + " for characters";
    if (f.char_event < console::kEvCharsFirst || f.char_event > console::kEvCharsLast)
      return named(f) + ": event " + std::to_string(f.char_event) + " for characters";
  }
  if (f.protokoll != serial::kProtokollUnknown && !f.charout) return named(f) + ": no monitor hook";
  if (f.auto_mode != 0 && !f.auto_request) return named(f) + ": an automatic mode sends nothing";
  return "";
}

// Why a and b cannot both be on the list, "" if they can.
std::string clash(const Family& a, const Family& b) {
  const std::string both = named(a) + " and " + named(b);
  // Holds for kAnyOtherNode too, so only one family can take the unclaimed nodes.
  if (a.decode_block && b.decode_block && a.block_node == b.block_node)
    return both + " claim one node";
  if (a.decode_chars && b.decode_chars) {
    if (a.protokoll == b.protokoll) return both + " share a protokoll value";
    if (a.char_event == b.char_event) return both + " share an event";
  }
  // Block families all share the LSV2 value, which is fine as long as they show characters through
  // the same hook.
  if (a.protokoll == b.protokoll && a.charout != b.charout)
    return both + " show one protokoll differently";
  if (a.auto_mode != 0 && a.auto_mode == b.auto_mode) return both + " share an automatic mode";
  return "";
}

}  // namespace

std::string set_families(FamilyList list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) return "an empty record";
    if (std::string why = misfit(*list[i]); !why.empty()) return why;
    // Comparing with earlier records only covers each pair once, and those are already known to be
    // non-null.
    for (std::size_t j = 0; j < i; ++j) {
      if (std::string why = clash(*list[j], *list[i]); !why.empty()) return why;
    }
  }
  // Nothing is changed before this point, so a refused list leaves both the old list and the
  // monitor hooks in place.
  g_families = list;
  for (const Family* f : list) {
    if (f->charout) serial::set_charout(f->protokoll, f->charout);
  }
  return "";
}

FamilyList families() { return g_families; }

const Family* protokoll_family(std::int16_t protokoll) {
  // No character family has another value (misfit()); the station asks for
  // every byte it shows before a protocol is known.
  if (protokoll <= serial::kProtokollLsv2 || protokoll > serial::kProtokollLast) return nullptr;
  for (const Family* f : g_families) {
    if (f->decode_chars && f->protokoll == protokoll) return f;
  }
  return nullptr;
}

const Family* event_family(std::int16_t event) {
  for (const Family* f : g_families) {
    // The decode_chars test passes over block families, whose char_event is not checked by
    // misfit().
    if (f->decode_chars && f->char_event == event) return f;
  }
  return nullptr;
}

}  // namespace station
