// I/O bus of the emulated PC: byte and word port access, dispatched to the
// devices at their addresses (the four UARTs, the two interrupt controllers).
// Unmapped ports read 0xFF and ignore writes.
#pragma once
#include <cstdint>

namespace platform {

std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);
// Low byte to `port`, high byte to `port + 1`.
void outport(std::uint16_t port, std::uint16_t value);

}  // namespace platform
