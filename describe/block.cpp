/*
 * Picks the reader for a block's text; the length test keeps substr(4, 4) from throwing on very
 * short texts.
 */
#include "describe/block.h"

#include "describe/garno.h"
#include "describe/tolv.h"

namespace describe {

std::string block_meaning(std::string_view text) {
  const bool tolv =
      text.substr(0, 4) == "5540" || (text.size() >= 8 && text.substr(4, 4) == "5540");
  return tolv ? tolv_meaning(text) : garno_meaning(text);
}

}  // namespace describe
