// Code page 437 in octal escapes: \204 a-umlaut, \224 o-umlaut.
#include "mirax/mirax.h"

namespace mirax {

const char* const tx_MIRAX[7] = {"MIRAX neues Protokoll",   "      MIRAX", "us3",
                                 "Credit aufz\204hlen %3u", "us3",         "Credit storno    %3u",
                                 "Tag l\224schen"};

}  // namespace mirax
