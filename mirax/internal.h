// Inside MIRAX: what the family record calls.
#pragma once

namespace mirax {

void poll();    // "E": the other side is asked to send, shown in the receive monitor
void decode();  // the characters waiting in the receive ring

}  // namespace mirax
