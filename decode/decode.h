// A capture decoded offline: every block and record in it, both
// directions, in the journal's format with the capture's own times, what
// the handshake's bytes show, what each message means, and the lines the
// station's own decoders make of what it received, fed in the capture's
// order. No screen, no line.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "record/journal.h"

namespace decode {

struct Request {
  std::string path;    // the capture
  std::string family;  // of records where the capture notes none: "MIRAX", "KAV"
  record::Format format = record::Format::kText;
  std::string version;  // of the program, for the first line
};

// Writes the lines to `out`; false with `error` saying why the capture
// cannot be read (the first line that is not understood is named).
bool decode(const Request& request, std::FILE* out, std::string& error);

}  // namespace decode
