#include "app/menue.h"

#include <cstdio>
#include <cstring>

#include "app/decoders.h"
#include "app/state.h"
#include "app/ttst.h"
#include "garno/anfrage.h"
#include "serial/lsv2.h"
#include "serial/monitor.h"
#include "serial/uart.h"
#include "ui/fkey.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace app {

std::int16_t end;

namespace {

constexpr std::int16_t kMessageWindow = 2;
constexpr std::int16_t kLsv2Node = 55;  // TOLV 500 terminals

struct Pass {
  std::int16_t clr = 1;
  std::int16_t prt = 1;
  ui::PRGDEF R{};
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
  ui::inp_pkt(&ps.R);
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
    ui::inp_pkt(&ps.R);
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
    ui::inp_pkt(&ps.R);
    ui::spr_win(&ps.R);
    ui::wrt_win(0);
    ui::lin_win(1);
    ps.prt = 1;
    ps.clr = 1;
  }
  ui::awin = i;
}

void repeat() {
  switch (anfrmode) {
    case 1:
      std::snprintf(tbuff, sizeof tbuff, "%s", garno::tx_frage[0]);
      serial::tx_lsv2(tbuff);
      break;
    case 2:
    case 3:
      serial::tx = 0;
      serial::rx = 1;
      serial::protokoll = anfrmode;
      serial::writeuart('E', 0);
      break;
    default:
      break;
  }
}

void lsv2_message() {
  // Node and message type head the text; a field that is not there reads 0.
  int nd = 0, id = 0;
  if (std::sscanf(rbuff, "%2d%2d", &nd, &id) < 2) {
    if (std::sscanf(rbuff, "%2d", &nd) < 1) nd = 0;
  }
  node = std::int16_t(nd);
  ident = std::int16_t(id);
  const std::int16_t lw = msg_open();
  if (node == kLsv2Node)
    decode_tolv500();
  else
    decode_garno4();
  msg_close(lw);
}

}  // namespace

std::int16_t msg_open() {
  const std::int16_t lw = ui::awind;
  ui::win_change(kMessageWindow);
  return lw;
}

void msg_close(std::int16_t lw) {
  ui::win_color(kMessageWindow);
  ui::win_change(lw);
}

void menue() {
  Pass ps;
  while (end != 0) {
    ui::win_change(cur().w);
    ui::spr_win(&ps.R);
    ui::col_res();
    if (ps.prt != 0)
      ui::prt_win(std::int8_t(ps.clr));
    else
      ui::wrt_win(std::int8_t(ps.clr));
    ps.clr = 0;
    ps.prt = 0;
    ui::lin_win(1);
    ui::edi_win(&ps.R);

    switch (ttst()) {
      case ui::kKeyTab:
        break;
      case ui::kKeyEnter:
        enter(ps);
        break;
      case ui::kKeyEsc:
        escape(ps);
        break;
      case kEvLsv2:
        lsv2_message();
        break;
      case kEvMirax:
        decode_mirax();
        break;
      case kEvKav:
        decode_kav();
        break;
      case ui::kKeyHome:
        home(ps);
        break;
      case ui::kKeyUp:
        up(ps);
        break;
      case ui::kKeyPgUp:
      case ui::kKeyPgDn:
        through_parent(ps);
        break;
      case ui::kKeyEnd:
        last_line();
        break;
      case ui::kKeyDown:
        down(ps);
        break;
      case kEvRepeat:
        repeat();
        break;
      default:  // the redraw code and everything else: the next pass redraws
        break;
    }
  }
}

}  // namespace app
