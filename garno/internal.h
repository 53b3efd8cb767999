// Inside GARNO 4: what the family record and the decoder call.
#pragma once

namespace garno {

void bon_query();  // "0018", as the automatic mode sends it
void decode();     // a received GARNO 4 message in rbuff, node and ident read

}  // namespace garno
