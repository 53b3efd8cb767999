/*
 * Checks the rules a list of families must meet before the station takes it, and the lookups that
 * work on the list taken. The program's own list is tested for unique claims, then small lists
 * built from two sound families are each spoilt in one way to see the reason set_families returns.
 * The list is state shared by the whole station, so the tests that install another one, or try to,
 * rely on app::families() being in place before or put back after.
 */
#include "station/family.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/registry.h"
#include "console/keys.h"
#include "serial/link.h"
#include "serial/monitor.h"

namespace {

using station::Family;

// Block families all share the LSV2 protokoll and are told apart by node; character families are
// told apart by protokoll and by event. insert().second is false for a value already in the set,
// which is how a duplicate shows. An auto_mode of 0 means no automatic mode, so several families
// may have it.
TEST(Registry, NodesProtokollValuesEventsAndModesAreUnique) {
  std::set<int> nodes, protokolls, events, modes;
  for (const Family* f : app::families()) {
    ASSERT_NE(f, nullptr);
    SCOPED_TRACE(f->name);
    if (f->decode_block) {
      EXPECT_EQ(f->protokoll, serial::kProtokollLsv2);
      EXPECT_TRUE(nodes.insert(f->block_node).second) << "node " << f->block_node;
    }
    if (f->decode_chars) {
      EXPECT_TRUE(protokolls.insert(f->protokoll).second) << "protokoll " << f->protokoll;
      EXPECT_TRUE(events.insert(f->char_event).second) << "event " << f->char_event;
    }
    if (f->auto_mode != 0) {
      EXPECT_TRUE(modes.insert(f->auto_mode).second) << "mode " << f->auto_mode;
    }
  }
  // Without a single block family the node checks above would pass without testing anything.
  EXPECT_FALSE(nodes.empty());
  EXPECT_FALSE(protokolls.count(serial::kProtokollLsv2)) << "LSV2 is nobody's characters";
  EXPECT_EQ(station::set_families(app::families()), "");
}

void decode() {}
// The two hooks do the same but have different addresses, which is what makes two families show a
// protokoll differently.
void show(std::int16_t) {}
void other_show(std::int16_t) {}

// A sound block family: LSV2, a node of its own and no character event. Together with kChars it
// makes a list that is accepted, so a refusal comes from what a case changes.
constexpr Family kBlocks{.name = "A",
                         .reset = nullptr,
                         .protokoll = serial::kProtokollLsv2,
                         .block_node = 7,
                         .decode_block = decode,
                         .char_event = 0,
                         .decode_chars = nullptr,
                         .charout = serial::LSV2_Charout,
                         .auto_mode = 1,
                         .auto_request = decode,
                         .record_check = false};
constexpr Family kChars{.name = "B",
                        .reset = nullptr,
                        .protokoll = 2,
                        .block_node = station::kNoBlocks,
                        .decode_block = nullptr,
                        .char_event = console::kEvCharsFirst,
                        .decode_chars = decode,
                        .charout = show,
                        .auto_mode = 2,
                        .auto_request = decode,
                        .record_check = false};

// Works on its own copy, so the constants stay sound for the next case. The change runs after the
// name is set.
template <class Change>
Family changed(Family f, const char* name, Change&& change) {
  f.name = name;
  change(f);
  return f;
}

// One list to refuse: a label for the trace, the families by value, and the exact reason expected.
struct Refused {
  const char* what;
  std::vector<Family> list;
  std::string why;
};

TEST(FamilyList, RefusesClashesAndMisfitsAndKeepsTheListItHad) {
  // Two families made from the same constant clash in several claims at once, so each case also
  // moves the claims it is not about. In the first, C keeps node 7 but gives up mode 1, leaving
  // the node as the only clash. The cases with a single family are misfits within that family.
  const std::vector<Refused> cases = {
      {"one node",
       {kBlocks, changed(kBlocks, "C", [](Family& f) { f.auto_mode = 0; })},
       "A and C claim one node"},
      {"two for every other node",
       {changed(kBlocks, "A", [](Family& f) { f.block_node = station::kAnyOtherNode; }),
        changed(kBlocks, "C",
                [](Family& f) {
                  f.block_node = station::kAnyOtherNode;
                  f.auto_mode = 0;
                })},
       "A and C claim one node"},
      {"one protokoll value",
       {kChars, changed(kChars, "C",
                        [](Family& f) {
                          f.char_event = console::kEvCharsLast;
                          f.auto_mode = 3;
                        })},
       "B and C share a protokoll value"},
      {"one event",
       {kChars, changed(kChars, "C",
                        [](Family& f) {
                          f.protokoll = 3;
                          f.auto_mode = 3;
                        })},
       "B and C share an event"},
      {"one mode",
       {kBlocks, changed(kChars, "C", [](Family& f) { f.auto_mode = 1; })},
       "A and C share an automatic mode"},
      {"one protokoll shown two ways",
       {kBlocks, changed(kBlocks, "C",
                         [](Family& f) {
                           // Another node and no mode leave only the hook to differ: both families
                           // speak LSV2, and one protokoll can have only one way of being shown.
                           f.block_node = 8;
                           f.auto_mode = 0;
                           f.charout = other_show;
                         })},
       "A and C show one protokoll differently"},
      {"blocks not in LSV2",
       {changed(kBlocks, "C", [](Family& f) { f.protokoll = 2; })},
       "C: a block family speaks LSV2"},
      {"characters in LSV2",
       {changed(kChars, "C", [](Family& f) { f.protokoll = serial::kProtokollLsv2; })},
       "C: protokoll 1 for characters"},
      {"protokoll past the last",
       {changed(kChars, "C", [](Family& f) { f.protokoll = serial::kProtokollLast + 1; })},
       "C: protokoll 16 for characters"},
      {"event of a key",
       {changed(kChars, "C", [](Family& f) { f.char_event = console::kKeyHome; })},
       "C: event 327 for characters"},
      {"no monitor hook",
       {changed(kChars, "C", [](Family& f) { f.charout = nullptr; })},
       "C: no monitor hook"},
      {"a mode without a request",
       {changed(kChars, "C", [](Family& f) { f.auto_request = nullptr; })},
       "C: an automatic mode sends nothing"},
  };
  ASSERT_EQ(station::set_families(app::families()), "");
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const Family*> list;
    // The pointers lead into cases, which outlives the loop; the list of pointers itself lasts for
    // one round only.
    for (const Family& f : c.list) list.push_back(&f);
    EXPECT_EQ(station::set_families(list), c.why);
    // Comparing addresses, not contents, shows that the refused list left no trace and that the
    // station refers to the program's list without copying it.
    EXPECT_EQ(station::families().data(), app::families().data());
  }
}

TEST(FamilyList, FindsTheCharacterFamilyOfAProtokollOrAnEvent) {
  const Family c = changed(kChars, "C", [](Family& f) {
    f.protokoll = 3;
    f.char_event = console::kEvCharsFirst + 1;
    f.auto_mode = 3;
  });
  // kBlocks is in the list to show that the character lookups pass over a block family, even when
  // asked for its own protokoll.
  const Family* list[] = {&kBlocks, &kChars, &c};
  ASSERT_EQ(station::set_families(list), "");
  EXPECT_EQ(station::protokoll_family(2), &kChars);
  EXPECT_EQ(station::protokoll_family(3), &c);
  EXPECT_EQ(station::protokoll_family(serial::kProtokollLsv2), nullptr)
      << "blocks are not characters";
  EXPECT_EQ(station::protokoll_family(4), nullptr);
  EXPECT_EQ(station::event_family(console::kEvCharsFirst + 1), &c);
  EXPECT_EQ(station::event_family(console::kEvLsv2), nullptr);
  // kBlocks has 0 as its char_event, so a bare comparison of events would wrongly find it here.
  EXPECT_EQ(station::event_family(0), nullptr);
  // list and c end with this test, and the station would be left pointing at them if the program's
  // list were not put back.
  ASSERT_EQ(station::set_families(app::families()), "");
}

}  // namespace
