/*
 * Sorts a typed address into serial or TCP, splits the TCP form into host and port text, and
 * checks both before a connection. ParseLinkAddress accepts any text and leaves a bad port as it
 * stands; SocketTarget later turns the two parts into a numeric target or a refusal text.
 */
#include "links/unit_link_address.h"

#include <cctype>
#include <charconv>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {

bool IsSerialAddress(std::string_view text) {
  if (text.starts_with("/") || text.starts_with("~/")) return true;
  if (text.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return false;
  return ReadInt(text.substr(3)).has_value();
}

TLinkAddress ParseLinkAddress(std::string_view text, const char* defaultPort) {
  if (IsSerialAddress(text)) return {true, std::string(text), {}};
  // An IPv6 literal holds colons of its own, so it stands between square brackets.
  if (text.starts_with("[")) {
    // The brackets stay in Host: "[::1]:502" gives "[::1]" and "502", and SocketTarget strips
    // them. Without a closing bracket, or with other text behind it, the plain split below
    // applies.
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos) {
      const std::string_view rest = text.substr(close + 1);
      if (rest.empty()) return {false, std::string(text.substr(0, close + 1)), defaultPort};
      if (rest.starts_with(":"))
        return {false, std::string(text.substr(0, close + 1)), std::string(rest.substr(1))};
    }
  }
  // The first colon splits, so an unbracketed "::1" gets an empty host and the port ":1".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {false, std::string(text), defaultPort};
  return {false, std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::optional<std::uint16_t> TcpPortNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit, so "502x" is caught by the end check; a
  // number too large for unsigned sets the error.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string_view StripIpv6Brackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

TSocketTarget SocketTarget(std::string_view host, const std::string& port) {
  TSocketTarget target;
  target.Host = StripIpv6Brackets(host);
  const std::optional<std::uint16_t> number = TcpPortNumber(port);
  // The host is checked first: when both parts are unusable, only the missing host is reported.
  // Port stays 0 in every refusal.
  if (target.Host.empty())
    target.Refusal = MessageText(msg::CannotConnect) + ": " + MessageText(msg::NoHost);
  else if (!number)
    target.Refusal =
        MessageText(msg::CannotConnect) + ": \"" + port + "\" " + MessageText(msg::NotATcpPort);
  else
    target.Port = *number;
  return target;
}

}  // namespace vorbel
