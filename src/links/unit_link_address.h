// Reading the link address that the operator types: a serial port (COM and a number, or the path
// of a device) or a Modbus TCP host with an optional port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorbel {

// The TCP port used when the address names none.
inline constexpr const char* kDefaultTcpPort = "502";
// The port of Modbus/TCP Security, for an address that names none when TLS is on.
inline constexpr const char* kDefaultTlsPort = "802";

struct TLinkAddress {
  bool Serial = false;
  std::string Host;  // the port name as typed for a serial link, the host for TCP
  std::string Port;  // TCP only: the text after the colon, possibly empty or not a number
};

// "COM" in any case followed by a text that reads completely as an integer ("COM3", "com12",
// "Com 3"), or a path: an absolute one wherever it lies (/dev/ttyUSB0, /dev/serial/by-id/...,
// a pseudo-terminal's link that socat made under /run or a home folder), or one in the user's
// home folder ("~/ttyV0"). No host name begins with "/" or "~/".
bool IsSerialAddress(std::string_view text);

// A serial address keeps the whole text as the port name. Otherwise the text is a TCP address:
// "host", "host:port", or "[ipv6]:port" / "[ipv6]" with the literal between square brackets;
// without a port the port is defaultPort.
TLinkAddress ParseLinkAddress(std::string_view text, const char* defaultPort = kDefaultTcpPort);

// The port number of a TCP port text: decimal digits, blanks around them allowed, 1 to 65535.
std::optional<std::uint16_t> TcpPortNumber(std::string_view text);

// "[::1]" names the IPv6 address ::1: the host without its brackets; other hosts as they are.
std::string_view StripIpv6Brackets(std::string_view host);

// Where a socket connects: the host without its brackets (a view into the host given) and the
// port's number; or, for an empty host or a port text that is no port, the operator's text of why
// no attempt starts, as the socket reports it.
struct TSocketTarget {
  std::string_view Host;
  std::uint16_t Port = 0;
  std::string Refusal;  // empty for a target to connect to
};
TSocketTarget SocketTarget(std::string_view host, const std::string& port);

}  // namespace vorbel
