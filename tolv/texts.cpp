// Code page 437 in octal escapes: \204 a-umlaut, \224 o-umlaut.
#include "tolv/internal.h"
#include "tolv/tolv.h"

namespace tolv {

const char* const tx_subT600[2] = {"TOLV 600 Test", "  TOLV 600"};
const char* const tx_t600crd[4] = {"us3", "Credit aufz\204hlen %3u", "us3", "Credit storno    %3u"};
const char* const tx_t600clr[2] = {"L\224sche gesamt    TAG", "L\224sche gesamt    MON"};

// Each format yields 22 characters plus the terminator: 12 fixed ones and two for each of five
// byte values. A value above 255 would make it longer.
const char* const tx_t600mes[2] = {"55405540DE06%02X%02X%02X%02X%02X",
                                   "55405540DF06%02X%02X%02X%02X%02X"};
const char* const tx_t600cms[2] = {"55405540940100", "55405540940180"};

}  // namespace tolv
