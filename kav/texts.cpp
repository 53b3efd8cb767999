// Code page 437 in octal escapes: \201 u-umlaut, \204 a-umlaut.
#include "kav/kav.h"

namespace kav {

const char* const tx_KAV_Chk[2] = {"KAV + Pr\201fsumme", "   KAV + CHK"};
const char* const tx_KAV_Crd[10] = {"us3", "Credit Stk. aufz.%3u", "us3", "Credit aufz\204hlen %3u",
                                    "us3", "Credit storno    %3u", "us3", "AutoCredit aufz. %3u",
                                    "us3", "AutoCredit stor. %3u"};

}  // namespace kav
