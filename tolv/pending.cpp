// NOT BUILT YET: the TOLV 500 decoder prints nothing and answers nothing.
// The commit that builds it deletes this file.
#include "tolv/internal.h"

namespace tolv {

std::int16_t aprz, aknt;

void reset() { aprz = aknt = 0; }

void decode() {}

}  // namespace tolv
