// The open COM port: programming the 8250, its receive interrupt and the
// receive ring that the interrupt routine fills.
#pragma once
#include <cstdint>

#include "platform/cpu.h"
#include "serial/link.h"

namespace serial {

inline constexpr int kRingEntries = 2000;  // array size; entries 0..kRingLast are used
inline constexpr int kRingLast = 1990;

// Per COM port, indexed by port number minus one.
extern const std::int16_t UART[4];    // base I/O port
extern const std::int16_t I_Vect[4];  // interrupt vector
extern const std::int16_t I_Mask[4];  // AND mask for the controller's mask register

extern std::int16_t icntrl;              // controller mask as found when the port was opened
extern platform::InterruptHandler ivec;  // handler the vector held before
extern std::int16_t rxbuffer[kRingEntries];
extern std::int16_t rxcounter[2];  // [0] write index (interrupt), [1] read index

void rxsio();
void install_sio(platform::InterruptHandler farfunc, std::int16_t baud, std::int16_t com);
void drop_sio();
void chsio(std::int16_t baud, std::int16_t com);
std::int16_t testuart();  // write index minus read index; 0 = nothing waiting
void flush_ring();        // read index, then write index, to 0

}  // namespace serial
