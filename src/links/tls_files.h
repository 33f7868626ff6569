// The rules that both sockets apply to the TLS files of a host link before their TLS library
// reads them, and the words of a file that cannot be used, so that the operator reads the same
// reason in the window and from vorbel-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "links/socket.h"

namespace vorbel {

// Which of the settings' files a reason is about.
enum class TTlsFileRole : std::uint8_t { frCa, frCertificate, frKey };

// A key under a pass phrase is refused: there is nowhere to type one, and the TLS library would
// ask for it on the terminal.
inline constexpr const char* kTlsEncryptedKeyReason = "encrypted, and no pass phrase is asked for";

// "CA file ca.pem: No such file or directory"; an empty reason reads "unusable".
std::string TlsFileProblem(TTlsFileRole role, const std::string& path, const std::string& reason);

// The certificate and the key go together, both or neither: one named without the other is the
// problem, naming it ("certificate file client.pem without its key"); nothing when they pair.
std::optional<std::string> TlsPairProblem(const TTlsSettings& settings);

}  // namespace vorbel
