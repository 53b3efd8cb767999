// Records without a frame, as a character family sends them: whose
// exchange the line shows, and the characters one by one.
#pragma once
#include <cstdint>

namespace serial {

// "E": the other side is asked to send. The line speaks `protokoll` from
// now on and what follows shows in the receive monitor.
void send_poll(std::int16_t protokoll);
// A record of this station's own follows: the line speaks `protokoll` and
// what follows shows in the send monitor.
void own_record(std::int16_t protokoll);
// The characters of `text`, one by one, under the monitor flags as they
// stand; told as a record sent.
void send_record(const char* text);

}  // namespace serial
