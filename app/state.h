// The station's working parameters, shared buffers and the fields of the
// last decoded message. All live for the whole run; main sets the start values.
#pragma once
#include <cstdint>

namespace app {

// Used by every request.
extern std::int16_t kelact, tisact, pluact, stkact;
extern std::int16_t g_Grup, g_Node;
extern std::int16_t monact;       // 0 day ("TAG"), 1 month ("MON")
extern std::int16_t timode;       // table answer mode: 0 from memory, 1..9 forced
extern std::int16_t tiopenmode, ticlearmode;
extern std::int16_t sendcnt;      // running counter carried in each bon sent
extern std::int16_t boncrdmod;    // send entry: 0 bon, 1 credit
extern std::int16_t anfrmode;     // automatic requests: 0 off, 1 GARNO 4, 2 MIRAX, 3 KAV
extern std::int16_t reptime;      // repeat interval in seconds, 0 none
extern std::int16_t repwert;      // event the poll delivers after it, 0 none
extern std::int16_t t600mode;     // credit mode of the credit lines

inline constexpr int kTbuffSize = 100;
inline constexpr int kRbuffSize = 2000;
inline constexpr int kXtxtSize = 50;
extern char tbuff[kTbuffSize];  // text of the message being sent
extern char rbuff[kRbuffSize];  // text of the last block received
extern char xtxt[kXtxtSize];    // a text field of the last decoded message

// Fields of the last decoded message.
extern std::int16_t node, ident, kel, tisch, plu, stk, spa, tl, th;
extern std::uint32_t flags;
extern std::int32_t summ;

}  // namespace app
