/*
 * Passes each event at once to up to four listeners, in the order they were added, and keeps a
 * tally of line events per port. The tally is updated before the listeners hear, so line_changes()
 * called from heard() already counts the event.
 */
#include "platform/events.h"

#include <algorithm>
#include <array>

namespace platform::events {
namespace {

std::array<Listener*, 4> listeners{};
int count = 0;
std::array<LineChanges, 5> line_state{};  // by COM port; 0 for none

}  // namespace

void listen(Listener* listener) {
  // Null, a duplicate and a fifth listener are dropped silently.
  if (!listener || count == static_cast<int>(listeners.size())) return;
  if (std::find(listeners.begin(), listeners.begin() + count, listener) !=
      listeners.begin() + count)
    return;
  listeners[count++] = listener;
}

void unlisten(Listener* listener) {
  auto end = listeners.begin() + count;
  auto it = std::find(listeners.begin(), end, listener);
  if (it == end) return;
  // Closing the gap keeps the order and leaves the used entries at the front, as report() needs.
  std::copy(it + 1, end, it);
  listeners[--count] = nullptr;
}

bool anyone_listening() { return count > 0; }

LineChanges line_changes(int port) {
  return port >= 0 && port < static_cast<int>(line_state.size())
             ? line_state[static_cast<std::size_t>(port)]
             : LineChanges{};
}

void report(const Event& event) {
  if (event.kind == Kind::kLine && event.port >= 0 &&
      event.port < static_cast<int>(line_state.size())) {
    LineChanges& l = line_state[static_cast<std::size_t>(event.port)];
    ++l.count;
    l.back = event.line == LineState::kBack;
  }
  // A listener may take itself away while it hears.
  for (int i = 0; i < count; ++i) {
    Listener* l = listeners[i];
    l->heard(event);
    // If listener 1 of 0 to 2 leaves, number 2 moves into its place; stepping back visits that
    // place again.
    if (i < count && listeners[i] != l) --i;
  }
}

}  // namespace platform::events
