// Shared between the parts of the emulated PC; not for the program.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/pic8259.h"
#include "platform/uart8250.h"
#include "platform/video.h"

namespace platform::detail {

// machine.cpp: composes interrupt delivery (interrupts.h), the wire clock
// (wire_clock.h), the presenter (presenter.h) and the key poll and idle
// wait (waiter.h).
Uart8250& uart(int index);  // 0..3 for COM1..COM4
Pic8259& master_pic();
Pic8259& slave_pic();
Uarts& uarts();                   // all four, for the inline paths below
InterruptDelivery& interrupts();  // the controllers and the UARTs' outputs
// Gives the UARTs' interrupt outputs to the controllers when they changed.
void update_irq_lines(bool force = false);
// Moves due line bytes from the backends' queues into the UARTs and
// delivers interrupts; no system call, nothing inside a handler. Between
// two characters there is nothing to do, and the many calls cost a test.
extern bool g_nothing_to_pump;
// The same as update_irq_lines() for one UART, after it was accessed.
inline void update_irq_line(int index) {
  if (interrupts().update_line(uarts(), index)) g_nothing_to_pump = false;
}
extern std::size_t g_most_per_poll;  // set_most_bytes_per_poll()
extern int g_taken_alone;            // set_byte_taken_alone()
void pump_pending();
extern bool g_in_handler;  // interrupts.h
inline void pump_devices() {
  if (!g_nothing_to_pump && !g_in_handler) pump_pending();
}
void check_shutdown();  // throws Shutdown when asked to end (not inside a handler)
bool in_handler();
void note_activity();
void note_clock_read();   // the program looked at the clock: it may wait on it
void note_transmit();     // a UART handed a byte to its line
void note_uart_access();  // a UART's receiver may have become free to take a byte
// The program read a line status register, the same value `repeats` times
// in a row before. Wire time passes as for a program polling it: until a
// busy holding register is empty; read again, until the shift register is;
// read a third time with the transmitter idle, a character time, as the
// program waits for a byte.
void line_status_read(const Uart8250& u, std::uint8_t value, int repeats);
// Takes a key from the key source when the keyboard buffer is empty.
void poll_keys();
// The keyboard's idle bookkeeping: a poll found no key.
void empty_poll();
void key_seen();
void idle_wait();          // catch up with due wire time, or present and wait
void present_throttled();  // present if the last one is a frame ago
KeySource* key_source();
Clock& clock();  // the one set, else the host's time

// cpu.cpp
void reset_cpu();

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
