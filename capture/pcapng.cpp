/*
 * Builds pcapng blocks as byte strings in memory and leaves writing them to the caller. Each
 * public function fills a body and an options string, and block() frames the two with type and
 * length. No state is kept between calls, so the caller must put the section header first and
 * number interfaces from 0 in the order their descriptions are written.
 */
#include "capture/pcapng.h"

namespace capture::pcapng {
namespace {

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Counts from the start of the string, so the string itself must begin on a 32-bit boundary of the
// block.
void pad(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

// Options longer than a length field holds are cut; nothing this program
// writes comes near it.
void option(std::string& out, std::uint16_t code, std::string_view value) {
  if (value.size() > 0xFFFC) value = value.substr(0, 0xFFFC);
  put16(out, code);
  // The length excludes the padding: a value of 5 bytes is stored with length 5 and three zeros
  // after it.
  put16(out, static_cast<std::uint16_t>(value.size()));
  out.append(value);
  pad(out);
}

// The type, the body and the length at both ends; `options` ends with the
// end-of-options mark when it has any.
std::string block(std::uint32_t type, std::string body, std::string options) {
  if (!options.empty()) {
    put16(options, kOptEnd);
    put16(options, 0);
  }
  // The 12 bytes are the type and the two lengths; a section header without options has a body of
  // 16 and comes to 28.
  const auto length = static_cast<std::uint32_t>(12 + body.size() + options.size());
  std::string out;
  out.reserve(length);
  put32(out, type);
  put32(out, length);
  out += body;
  out += options;
  put32(out, length);
  return out;
}

}  // namespace

std::string section_header(std::string_view application) {
  std::string body;
  put32(body, kByteOrderMagic);
  put16(body, 1);  // version 1.0
  put16(body, 0);
  put32(body, 0xFFFFFFFF);  // section length not known
  put32(body, 0xFFFFFFFF);
  std::string options;
  if (!application.empty()) option(options, kShbUserAppl, application);
  return block(kSectionHeader, std::move(body), std::move(options));
}

std::string interface_description(std::string_view name, std::string_view description) {
  std::string body;
  put16(body, kLinkUser0);
  put16(body, 0);
  put32(body, 0);  // no snapshot limit
  std::string options;
  if (!name.empty()) option(options, kIfName, name);
  if (!description.empty()) option(options, kIfDescription, description);
  // Without a resolution option readers assume microseconds, the unit enhanced_packet() stores.
  return block(kInterfaceDescription, std::move(body), std::move(options));
}

std::string enhanced_packet(std::uint32_t interface, std::uint64_t micros, Flow flow,
                            const std::vector<std::uint8_t>& bytes,
                            const std::vector<std::string>& comments) {
  std::string body;
  put32(body, interface);
  // The high half goes first, although each half is little-endian.
  put32(body, static_cast<std::uint32_t>(micros >> 32));
  put32(body, static_cast<std::uint32_t>(micros & 0xFFFFFFFF));
  // Captured and original length are equal, as nothing is cut here; both leave out the padding.
  put32(body, static_cast<std::uint32_t>(bytes.size()));
  put32(body, static_cast<std::uint32_t>(bytes.size()));
  body.append(bytes.begin(), bytes.end());
  pad(body);
  std::string options;
  if (flow != Flow::kUnknown) {
    std::string flags;
    put32(flags, static_cast<std::uint32_t>(flow));
    option(options, kEpbFlags, flags);
  }
  for (const std::string& c : comments) option(options, kOptComment, c);
  return block(kEnhancedPacket, std::move(body), std::move(options));
}

}  // namespace capture::pcapng
