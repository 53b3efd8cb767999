// Number fields: a menu line that shows one global number and is edited in
// place. `txt` points at a format tag ("us3", "us4", "us5": value shown as
// is, 16 bits, at most that many digits) followed in the table by the line
// format.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ui {

// Writes the line text into A (size bytes, at least 1).
void sprint_number(char* A, std::size_t size, const char* const* txt, const void* P);
// The same into a menu line buffer (kLineSize bytes).
void sprint_number(char* A, const char* const* txt, const void* P);
// Edits the value at ap while the line is current; returns the event that
// ended the editing.
std::int16_t edit_number(const char* const* txt, void* ap);

}  // namespace ui
