// Inside MIRAX: what the family record, the actions and the decoder share.
#pragma once

namespace mirax {

// "E": the other side is asked to send; what follows shows in the receive
// monitor. Enter on the bon query line and the automatic mode send it.
void poll();
// A record of this program's own: the line is MIRAX's and what follows shows
// in the send monitor.
void own_exchange();
// The characters of `text`, one by one, under the monitor flags as they stand.
void send(const char* text);
void decode();  // the characters waiting in the receive ring

}  // namespace mirax
