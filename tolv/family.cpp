#include "tolv/internal.h"
#include "tolv/tolv.h"

namespace tolv {

namespace {
constexpr std::int16_t kTolv500Node = 55;
}  // namespace

const station::Family family = {
    "TOLV", reset, kTolv500Node, decode, 0, nullptr, 0, nullptr,
};

}  // namespace tolv
