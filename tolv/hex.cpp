/*
 * Both scans check the start position, let sscanf fill temporaries and copy over only the fields
 * it read, so a missing field leaves the caller's variable alone.
 */
#include "tolv/hex.h"

#include <cstdio>
#include <cstring>

namespace tolv::hex {

namespace {

// The fields read, narrowed into their variables; the others stay.
int keep(int got, const unsigned* v, std::int16_t* const* vars, int n) {
  // sscanf returns EOF, a negative number, when the text ends before the first field, as with pos
  // at its very end; callers get 0.
  if (got < 0) got = 0;
  for (int i = 0; i < got && i < n; ++i) *vars[i] = static_cast<std::int16_t>(v[i]);
  return got;
}

bool within(const char* text, std::size_t pos) { return text && pos <= std::strlen(text); }

}  // namespace

int scan(const char* text, std::size_t pos, std::int16_t& a, std::int16_t& b) {
  if (!within(text, pos)) return 0;
  unsigned v[2] = {};
  std::int16_t* vars[2] = {&a, &b};
  return keep(std::sscanf(text + pos, "%2X%2X", &v[0], &v[1]), v, vars, 2);
}

int scan(const char* text, std::size_t pos, std::int16_t& a, std::int16_t& b, std::int16_t& c) {
  if (!within(text, pos)) return 0;
  unsigned v[3] = {};
  std::int16_t* vars[3] = {&a, &b, &c};
  return keep(std::sscanf(text + pos, "%2X%2X%2X", &v[0], &v[1], &v[2]), v, vars, 3);
}

}  // namespace tolv::hex
