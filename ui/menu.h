// Menu windows: the stack of open menu levels, each a run of menu table
// entries with a line store, a current line and a scroll offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

struct MENDEF;

// Command codes of an action call.
inline constexpr std::int8_t kQuery = 0;   // returns 1
inline constexpr std::int8_t kNotify = 1;  // current line of a window that is left for a moment
inline constexpr std::int8_t kText = 2;    // write the line text into the buffer
inline constexpr std::int8_t kInput = 3;   // the line is current: handle events, push back one

// Size of a line's text buffer: up to 60 characters and the terminator.
inline constexpr std::size_t kLineSize = 61;

using MenuAction = std::int16_t (*)(std::int8_t cntr, char* A, const MENDEF* m);

// One menu entry.
struct MENDEF {
  std::int8_t dir;          // level: 1 top menu, 2 submenu, 0 table markers
  MenuAction fkt;           // the entry's action
  std::uint16_t par;        // parameter of the action, mostly an index into `text`
  const char* const* text;  // the entry's text table
};

// What a text helper makes a line text of: the helper and its inputs, texts
// of the constant menu tables and a value. The same key makes the same text.
struct TextKey {
  const void* helper = nullptr;  // null: no text kept
  const void* a = nullptr;
  const void* b = nullptr;
  std::int32_t v = 0;
  bool operator==(const TextKey&) const = default;
};

// The text a helper wrote into a line at an earlier text pass.
struct KeptText {
  TextKey key;
  bool fixed = false;  // the line's text for as long as its window is open
  std::int16_t len = 0;
  char text[kLineSize] = "";
};

// One menu line.
struct AWMDEF {
  std::int16_t p;     // index of the line's entry in the window's table
  char a[kLineSize];  // line text
  KeptText kept;
};

// One open menu window.
struct WINDEF {
  std::int16_t wb;        // parent window in `win`, 0 = top menu
  std::int16_t wn;        // own number in `win`
  std::int16_t s;         // first visible line
  std::int16_t a;         // current line
  std::int16_t anz;       // number of lines, 0 = none
  std::int16_t brt;       // longest line text of the last text pass
  std::int16_t w;         // fixed screen window that shows it
  const MENDEF* M;        // menu table
  std::int16_t n;         // index in M of the first entry
  std::vector<AWMDEF> A;  // line store, `anz` lines; owned by the window
};

inline constexpr int kWindows = 20;  // entry 0 is never a window
extern WINDEF win[kWindows];
extern std::int16_t awin;  // active menu window
extern WINDEF TMPW;        // scratch record for building a submenu

// Lines that fit into the screen window `w` of a menu window.
std::int16_t capacity(const WINDEF& wd);

void new_win();  // builds the line store of win[awin] from its M and n
// Tells the current line of win[awin] that its window is left for a moment
// (command code 1), before a submenu opens or a parent is shown.
void inp_pkt();
// Asks every line of win[awin] for its text (command code 2); brt grows to
// the longest.
void spr_win();
// For a text helper that writes a whole line text made of `key` alone:
// while spr_win asks the line whose buffer is A, the text the same key made
// at an earlier pass is copied into A and true returned, so that the menu
// pass after every event formats only what changed. Otherwise false; the
// helper writes A and hands it to keep_text.
bool kept_text(char* A, const TextKey& key);
void keep_text(const char* A, const TextKey& key);
// For a line whose text never changes (a rule, a header): the text in A,
// written while spr_win asks the line, is the line's for as long as its
// window is open; later passes copy it without asking the line again.
void keep_fixed_text(const char* A);
// Hands the current line of win[awin] the events (command code 3) until it
// pushes one back.
void edi_win();
// Writes A as a menu line at window line y, filled with blanks and cut to the
// text width; A (kLineSize bytes) is changed in place.
void line(std::int16_t y, char* A);
// Rewrites the current line at the cursor's row in the highlight colours;
// for actions that change their own text while the line is current.
void line_current(char* A);
// Draws the current line again, highlighted when inv is not 0.
void lin_win(std::int16_t inv);
void col_res();  // colours of a plain menu line
void col_hi();   // colours of the current line
// Writes the visible lines from s on, after clearing the window when cl is
// not 0.
void wrt_win(std::int8_t cl);
// Shows the window afresh: cursor off, window cleared, lines written, the
// current line highlighted.
void prt_win(std::int8_t cl);
// The main loop's draw of win[awin] after its texts were asked: prt_win or
// wrt_win, then the current line highlighted. When the window's lines stand
// where the last draw put them, a line that would get the same text in the
// same colours over cells nothing touched since is not written again; the
// screen, the colours and the cursor end as after the full draw.
void draw_win(std::int8_t prt, std::int8_t cl);
// Releases the line store of a window (closing it).
void drop_lines(WINDEF& wd);

}  // namespace ui
