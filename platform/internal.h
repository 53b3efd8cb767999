// Shared between the parts of the emulated PC; not for the program.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"
#include "platform/pic8259.h"
#include "platform/uart8250.h"
#include "platform/video.h"

namespace platform::detail {

// machine.cpp
Uart8250& uart(int index);  // 0..3 for COM1..COM4
Pic8259& master_pic();
Pic8259& slave_pic();
void update_irq_lines();
// Moves line input into the UARTs and delivers interrupts; nothing inside a handler.
void pump_devices();
void check_shutdown();  // throws Shutdown when asked to end (not inside a handler)
bool in_handler();
void note_activity();
// The keyboard's idle bookkeeping: a poll found no key.
void empty_poll();
void key_seen();
void idle_wait();          // present, then wait in the idler
void present_throttled();  // present if the last one is a while ago
KeySource* key_source();
Clock& clock();  // the one set, else the host's time

// cpu.cpp
void reset_cpu();
void set_interrupt_flag(bool on);

// video.cpp / conio.cpp
extern Video g_video;
inline Video& video_state() { return g_video; }
void reset_console();

// keyboard.cpp
void reset_keyboard();
void fill_keyboard();  // takes one key from the source when the buffer is empty
bool key_waiting();
std::size_t keys_buffered();

// clock.cpp
Clock& default_clock();

}  // namespace platform::detail
