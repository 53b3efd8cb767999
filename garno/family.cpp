#include "garno/garno.h"
#include "garno/internal.h"
#include "garno/state.h"

namespace garno {

const station::Family family = {
    "GARNO 4", reset_garno, station::kAnyOtherNode, decode, 0, nullptr, kAutoMode, bon_query,
};

}  // namespace garno
