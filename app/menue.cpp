#include "app/menue.h"

#include <cstdio>
#include <cstring>

#include "console/keys.h"
#include "console/windows.h"
#include "station/family.h"
#include "station/state.h"
#include "station/ttst.h"
#include "ui/menu.h"

namespace app {

std::int16_t end;

namespace {

struct Pass {
  std::int16_t clr = 1;
  std::int16_t prt = 1;
};

ui::WINDEF& cur() { return ui::win[ui::awin]; }

void home(Pass& ps) {
  if (cur().anz <= 0) return;
  cur().s = 0;
  cur().a = 0;
  ps.clr = 1;
}

void last_line() {
  ui::WINDEF& w = cur();
  if (w.anz <= 0) return;
  const std::int16_t cap = ui::capacity(w);
  w.a = std::int16_t(w.anz - 1);
  w.s = cap > w.a ? 0 : std::int16_t(w.anz - cap);
}

void up(Pass& ps) {
  ui::WINDEF& w = cur();
  if (w.anz <= 0) return;
  if (w.a == 0) {
    last_line();
    return;
  }
  --w.a;
  if (w.s != 0 && w.a < w.s) {
    --w.s;
    ps.clr = 1;
  }
}

void down(Pass& ps) {
  ui::WINDEF& w = cur();
  if (w.anz <= 0) return;
  if (w.a >= w.anz - 1) {
    w.s = 0;
    w.a = 0;
    ps.clr = 1;
    return;
  }
  ++w.a;
  if (w.a - w.s >= ui::capacity(w)) {
    ++w.s;
    ps.clr = 1;
  }
}

void enter(Pass& ps) {
  ui::WINDEF& w = cur();
  if (w.anz <= 0 || ui::awin + 1 >= ui::kWindows) return;  // no line, or no level left
  const std::int16_t p = w.A[std::size_t(w.a)].p;
  const std::int8_t level = w.M[w.n].dir;
  if (w.M[p + 1].dir <= level) return;  // not a header
  // A copy of the window without its store; the submenu builds its own.
  ui::TMPW = ui::WINDEF{w.wb, w.wn, w.s, w.a, w.anz, w.brt, w.w, w.M, w.n, {}};
  ui::TMPW.n = std::int16_t(p + 1);
  ui::TMPW.wb = w.wn;
  ui::TMPW.wn = std::int16_t(w.wn + 1);
  ui::inp_pkt();
  ++ui::awin;
  cur() = ui::TMPW;
  ui::new_win();
  if (cur().anz == 0) {
    ui::drop_lines(cur());
    --ui::awin;
    return;
  }
  ps.prt = 1;
  ps.clr = 1;
}

void escape(Pass& ps) {
  ui::WINDEF& w = cur();
  if (w.wb == 0) {
    end = 0;
    return;
  }
  ui::drop_lines(w);
  ui::awin = w.wb;
  if (cur().wb != 0) {
    const std::int16_t i = ui::awin;
    ui::awin = cur().wb;
    ui::inp_pkt();
    ui::awin = i;
  }
  ps.prt = 1;
  ps.clr = 1;
}

// The parent shows until the next pass draws the submenu again.
void through_parent(Pass& ps) {
  const std::int16_t i = ui::awin;
  if (cur().wb != 0) {
    ui::awin = cur().wb;
    ui::inp_pkt();
    ui::spr_win();
    ui::wrt_win(0);
    ui::lin_win(1);
    ps.prt = 1;
    ps.clr = 1;
  }
  ui::awin = i;
}

// The automatic request of the family whose mode is on.
void repeat() {
  for (const station::Family* f : station::families()) {
    if (f->auto_mode != 0 && f->auto_mode == station::anfrmode && f->auto_request) {
      f->auto_request();
      return;
    }
  }
}

// The family that claims a block from `nd`: one that names the node, else
// the one that takes every other node.
const station::Family* block_family(std::int16_t nd) {
  const station::Family* other = nullptr;
  for (const station::Family* f : station::families()) {
    if (!f->decode_block) continue;
    if (f->block_node == nd) return f;
    if (f->block_node == station::kAnyOtherNode && !other) other = f;
  }
  return other;
}

}  // namespace

const station::Family* lsv2_message() {
  // Node and message type head the text; a field that is not there reads 0.
  int nd = 0, id = 0;
  if (std::sscanf(station::rbuff, "%2d%2d", &nd, &id) < 2) {
    if (std::sscanf(station::rbuff, "%2d", &nd) < 1) nd = 0;
  }
  station::node = std::int16_t(nd);
  station::ident = std::int16_t(id);
  const station::Family* f = block_family(station::node);
  if (!f) return nullptr;
  const std::int16_t lw = console::msg_open();
  f->decode_block();
  console::msg_close(lw);
  return f;
}

void menue() {
  Pass ps;
  while (end != 0) {
    console::win_change(cur().w);
    ui::spr_win();
    ui::col_res();
    ui::draw_win(std::int8_t(ps.prt), std::int8_t(ps.clr));
    ps.clr = 0;
    ps.prt = 0;
    ui::edi_win();

    const std::int16_t ev = station::ttst();
    switch (ev) {
      case console::kKeyTab:
        break;
      case console::kKeyEnter:
        enter(ps);
        break;
      case console::kKeyEsc:
        escape(ps);
        break;
      case console::kEvLsv2:
        lsv2_message();
        break;
      case console::kKeyHome:
        home(ps);
        break;
      case console::kKeyUp:
        up(ps);
        break;
      case console::kKeyPgUp:
      case console::kKeyPgDn:
        through_parent(ps);
        break;
      case console::kKeyEnd:
        last_line();
        break;
      case console::kKeyDown:
        down(ps);
        break;
      case console::kEvRepeat:
        repeat();
        break;
      default:
        // A character family's event; the redraw code and everything else:
        // the next pass redraws.
        if (const station::Family* f = station::event_family(ev)) f->decode_chars();
        break;
    }
  }
}

}  // namespace app
