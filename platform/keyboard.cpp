/*
 * Serves key polls and blocking reads from a buffer of one key, refilled from the key source only
 * when empty. An extended key is handed out in two reads, and no new key is taken until the second
 * is done. Both calls check for shutdown, poll the keys and pump the devices before they look at
 * the buffer.
 */
#include "platform/keyboard.h"

#include "platform/internal.h"

namespace platform {

namespace {

constexpr int kExtended = 0x100;

struct Keyboard {
  bool has_key = false;  // one key taken from the source, not yet read
  int key = 0;
  int pending_scan = -1;  // second half of an extended key
};

Keyboard g_keyboard;

}  // namespace

bool kbhit() {
  detail::check_shutdown();
  detail::poll_keys();
  detail::pump_devices();
  if (detail::key_waiting()) {
    detail::key_seen();
    detail::present_throttled();
    return true;
  }
  detail::empty_poll();
  // The idle wait inside empty_poll may have brought a key.
  return detail::key_waiting();
}

int getch() {
  detail::check_shutdown();
  detail::poll_keys();
  detail::pump_devices();
  while (!detail::key_waiting()) {
    detail::idle_wait();
    detail::check_shutdown();
  }
  detail::note_activity();
  detail::key_seen();
  if (g_keyboard.pending_scan >= 0) {
    const int scan = g_keyboard.pending_scan;
    g_keyboard.pending_scan = -1;
    return scan;
  }
  g_keyboard.has_key = false;
  if (g_keyboard.key & kExtended) {
    // Code 0x13B returns 0 now and 0x3B at the next call.
    g_keyboard.pending_scan = g_keyboard.key & 0xFF;
    return 0;
  }
  return g_keyboard.key & 0xFF;
}

namespace detail {

void reset_keyboard() { g_keyboard = Keyboard{}; }

void fill_keyboard() {
  if (g_keyboard.has_key || g_keyboard.pending_scan >= 0) return;
  KeySource* source = key_source();
  if (!source) return;
  int code = 0;
  while (source->next_key(code)) {
    // Keeps the extended flag and the low byte; 0x200 becomes 0 and is skipped.
    code &= 0x1FF;
    if (code == 0) continue;  // no key reads as 0 on its own
    g_keyboard.key = code;
    g_keyboard.has_key = true;
    return;
  }
}

bool key_waiting() { return g_keyboard.has_key || g_keyboard.pending_scan >= 0; }

std::size_t keys_buffered() { return key_waiting() ? 1 : 0; }

}  // namespace detail

}  // namespace platform
