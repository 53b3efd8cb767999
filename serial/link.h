// State of the serial link that every layer above looks at: the open port,
// its rate, the protocol family and the monitor flags.
#pragma once
#include <cstdint>

namespace serial {

// Open port 1..4, 0 before the first. Written by install_sio.
extern std::int16_t comact;
// Rate asked for; shown unsigned (38400, 57600 work). Written by the start
// values and the baud rate field.
extern std::int16_t baud;
// The protocol the line speaks: kProtokollUnknown, kProtokollLsv2, or the
// value a character family names for itself in its record. Written by the
// LSV2 routines, the event poll, and the requests and automatic polls of
// each family.
extern std::int16_t protokoll;
inline constexpr std::int16_t kProtokollUnknown = 0;  // nothing received or sent yet
inline constexpr std::int16_t kProtokollLsv2 = 1;     // framed blocks (serial/lsv2.h)
// Character families take their values from 2 up to this one.
inline constexpr std::int16_t kProtokollLast = 15;
// ENQs received since last set: the other side's exchange runs (receive
// monitor). Counted up by the receive interrupt; set by install_sio, the
// LSV2 receiver, the event poll and the unframed records (serial/unframed.h).
extern std::int16_t rx;
// This program's exchange runs (send monitor). Written by install_sio, the
// LSV2 sender, the event poll and the unframed records (serial/unframed.h).
extern std::int16_t tx;
// The ETX of the current LSV2 block has passed. Written by the LSV2 routines.
extern std::int16_t chkflg;

// The rate the start values give `baud`: 9600 unless the command line
// asked for another (set before the program runs).
extern std::int16_t start_baud;

// Start values: no port open, `start_baud`, no family, no exchange.
void reset_link();

}  // namespace serial
