// Interrupt flag and vector table of the emulated PC.
//
// Interrupts are delivered cooperatively on the one thread: host input is
// pumped into the UARTs at every platform call that touches the keyboard or
// the line and at the idle wait, and each received byte becomes one call of
// the hooked vector. While the flag is clear, delivery waits for enable().
// Handlers never nest.
#pragma once
#include <cstdint>

namespace platform {

using InterruptHandler = void (*)();

void disable();  // clear the interrupt flag
void enable();   // set it; anything that waited is delivered now (not inside a handler)
bool interrupts_enabled();

InterruptHandler getvect(int vector);  // null until something was set
void setvect(int vector, InterruptHandler handler);

}  // namespace platform
