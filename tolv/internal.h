// Inside TOLV: what the family record calls.
#pragma once

namespace tolv {

void decode();  // a TOLV 500 message in rbuff, node read

}  // namespace tolv
