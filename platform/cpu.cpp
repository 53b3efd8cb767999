/*
 * Holds the interrupt flag and the table of 256 handlers; clearing the flag only stores it, while
 * setting it also pumps the devices.
 */
#include "platform/cpu.h"

#include <array>

#include "platform/internal.h"

namespace platform {

namespace detail {
bool g_interrupt_flag = true;
}  // namespace detail

namespace {
std::array<InterruptHandler, 256> g_vectors{};
}  // namespace

void disable() { detail::g_interrupt_flag = false; }

void enable() {
  detail::g_interrupt_flag = true;
  // The flag is set first, so the pump already finds interrupts enabled.
  detail::pump_devices();
}

bool interrupts_enabled() { return detail::g_interrupt_flag; }

InterruptHandler getvect(int vector) {
  // A number outside 0 to 255 reads as null here and is ignored by setvect().
  if (vector < 0 || vector >= static_cast<int>(g_vectors.size())) return nullptr;
  return g_vectors[static_cast<std::size_t>(vector)];
}

void setvect(int vector, InterruptHandler handler) {
  if (vector < 0 || vector >= static_cast<int>(g_vectors.size())) return;
  g_vectors[static_cast<std::size_t>(vector)] = handler;
}

namespace detail {

void reset_cpu() {
  g_interrupt_flag = true;
  g_vectors.fill(nullptr);
}

}  // namespace detail

}  // namespace platform
