/*
 * Lists the four device families in a fixed array.
 */
#include "app/registry.h"

#include "garno/garno.h"
#include "kav/kav.h"
#include "mirax/mirax.h"
#include "tolv/tolv.h"

namespace app {

namespace {

const station::Family* const kFamilies[] = {
    &tolv::family,
    &garno::family,
    &mirax::family,
    &kav::family,
};

}  // namespace

// The span views static storage, so it stays valid after return.
std::span<const station::Family* const> families() { return kFamilies; }

}  // namespace app
