/*
 * An in-memory far end of a line: send() queues bytes that receive() hands out in order, while
 * transmit(), configure() and modem() record what the other side did.
 */
#include "platform/testing/headless.h"

namespace platform::testing {

void TestPeer::send(std::string_view bytes) {
  for (char c : bytes) inbox_.push_back(static_cast<std::uint8_t>(c));
}

void TestPeer::send(std::initializer_list<int> bytes) {
  // Keeps the low eight bits, so -1 and 0x1FF both queue 0xFF.
  for (int b : bytes) inbox_.push_back(static_cast<std::uint8_t>(b & 0xFF));
}

bool TestPeer::receive(std::uint8_t& byte) {
  if (inbox_.empty()) return false;
  byte = inbox_.front();
  inbox_.pop_front();
  return true;
}

bool TestPeer::peek(std::uint8_t& byte) const {
  if (inbox_.empty()) return false;
  byte = inbox_.front();
  return true;
}

void TestPeer::transmit(std::uint8_t byte) {
  sent_.push_back(byte);
  if (on_byte) on_byte(byte);
}

void TestPeer::configure(const LineFormat& f) {
  format = f;
  ++configure_calls;
}

void TestPeer::modem(bool d, bool r) {
  dtr = d;
  rts = r;
}

}  // namespace platform::testing
