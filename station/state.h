// The station's shared working state: the parameters every family's
// requests use, the shared buffers and the fields of the last decoded
// message. All live for the whole run; reset_state() gives the start values.
#pragma once
#include <cstdint>

namespace station {

// Parameters, written by the parameter fields (and tisact also by the table
// actions); read by every family's requests.
extern std::int16_t kelact;  // waiter
extern std::int16_t tisact;  // table
extern std::int16_t pluact;  // article
extern std::int16_t stkact;  // quantity
extern std::int16_t g_Grup;  // credit group
extern std::int16_t g_Node;  // credit node

// 0 day ("TAG"), 1 month ("MON"); written by the GARNO 4 accounting entries
// and the TOLV 600 clear entry.
extern std::int16_t monact;
// Credit mode shared by the TOLV 600 (0, 1), MIRAX (0, 1) and KAV (0..4)
// credit lines, which write it.
extern std::int16_t t600mode;

// Automatic requests, written only through switch_auto (station/automode.h).
extern std::int16_t anfrmode;  // 0 off, else the auto_mode of the family whose request repeats
extern std::int16_t reptime;   // the repeat interval in seconds, 0 none
extern std::int16_t repwert;   // the event the poll delivers after it, 0 none

inline constexpr int kTbuffSize = 100;
inline constexpr int kRbuffSize = 2000;
inline constexpr int kXtxtSize = 50;
extern char tbuff[kTbuffSize];  // text of the message being sent; written by every sender
extern char rbuff[kRbuffSize];  // last block received (event poll), or a record being read (MIRAX,
                                // KAV decoders)
extern char xtxt[kXtxtSize];    // a text field of the last decoded message (decoders)

// Fields of the last decoded message. A field a message does not carry, or
// that does not scan, keeps what the message before left in it.
extern std::int16_t node;   // node at the head of an LSV2 block; the main loop
extern std::int16_t ident;  // its message type (the main loop), the report kind (GARNO 4
                            // reports), the message kind (TOLV 500 decoder)
extern std::int16_t kel;    // waiter: every decoder; for a table request, the answer's waiter
extern std::int16_t tisch;  // table: every decoder
extern std::int16_t plu;    // article: the bon and booking decoders
extern std::int16_t stk;    // quantity: the bon and booking decoders
extern std::int16_t spa;    // department of a GARNO 4 bon
// A small code field: the GARNO 4 table request's mode or table answer's
// status, the low byte of a TOLV 500 number, the kind of a MIRAX record.
extern std::int16_t tl;
// The answer status of a table request (GARNO 4 and TOLV 500 decoders,
// from garno::tisch_decide), which their answers send; also the high byte of
// a TOLV 500 number.
extern std::int16_t th;
extern std::uint32_t flags;  // flag word of a GARNO 4 bon record
// Sum in hundredths: of a GARNO 4 bon, or the table's from a table request.
extern std::int32_t summ;

void reset_state();

}  // namespace station
