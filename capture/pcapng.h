// The blocks of a pcapng file, little-endian, as the capture writes them: a
// section header, an interface per port (link type USER0, microsecond
// times) and an enhanced packet per run of bytes, its direction in the
// packet flags and any notes as comments. Every block and every option is
// padded to 32 bits, and a block's length stands at both of its ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace capture::pcapng {

inline constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
inline constexpr std::uint32_t kInterfaceDescription = 1;
inline constexpr std::uint32_t kEnhancedPacket = 6;
inline constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
inline constexpr std::uint16_t kLinkUser0 = 147;

// Option codes.
inline constexpr std::uint16_t kOptEnd = 0, kOptComment = 1;
inline constexpr std::uint16_t kShbUserAppl = 4;
inline constexpr std::uint16_t kIfName = 2, kIfDescription = 3;
inline constexpr std::uint16_t kEpbFlags = 2;

// Direction bits of the packet flags.
enum class Flow : std::uint32_t { kUnknown = 0, kInbound = 1, kOutbound = 2 };

// A section of unspecified length, written by `application`.
std::string section_header(std::string_view application);
// An interface with no snapshot limit.
std::string interface_description(std::string_view name, std::string_view description);
// A packet on interface `interface` at `micros` since the epoch; each
// comment is an option of its own.
std::string enhanced_packet(std::uint32_t interface, std::uint64_t micros, Flow flow,
                            const std::vector<std::uint8_t>& bytes,
                            const std::vector<std::string>& comments);

}  // namespace capture::pcapng
