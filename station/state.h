// The station's shared working state: the parameters every family's
// requests use, the shared buffers and the fields of the last decoded
// message. All live for the whole run; reset_state() gives the start values.
#pragma once
#include <cstdint>

namespace station {

// Parameters, written by the parameter fields (and tisact also by the table
// actions); read by every family's requests.
extern std::int16_t kelact, tisact, pluact, stkact;  // waiter, table, article, quantity
extern std::int16_t g_Grup, g_Node;                  // credit group and node

// 0 day ("TAG"), 1 month ("MON"); written by the GARNO 4 accounting entries
// and the TOLV 600 clear entry.
extern std::int16_t monact;
// Credit mode shared by the TOLV 600 (0, 1), MIRAX (0, 1) and KAV (0..4)
// credit lines, which write it.
extern std::int16_t t600mode;

// Automatic requests: 0 off, 1 GARNO 4, 2 MIRAX, 3 KAV; with the repeat
// interval in seconds and the event the poll delivers after it (0 none).
// Written only through switch_auto (station/automode.h).
extern std::int16_t anfrmode;
extern std::int16_t reptime;
extern std::int16_t repwert;

inline constexpr int kTbuffSize = 100;
inline constexpr int kRbuffSize = 2000;
inline constexpr int kXtxtSize = 50;
extern char tbuff[kTbuffSize];  // text of the message being sent; written by every sender
extern char rbuff[kRbuffSize];  // last block received (event poll), or a record being read (MIRAX,
                                // KAV decoders)
extern char xtxt[kXtxtSize];    // a text field of the last decoded message (decoders)

// Fields of the last decoded message, written by the main loop (node, ident)
// and by every decoder.
extern std::int16_t node, ident, kel, tisch, plu, stk, spa, tl, th;
extern std::int16_t s1, s2, s3, s4;
extern std::uint32_t flags;
extern std::int32_t summ;

void reset_state();

}  // namespace station
