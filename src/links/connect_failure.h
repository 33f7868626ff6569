// A TCP connection attempt, or its TLS session, that failed, in the operator's words.
#pragma once

#include <string>

#include "links/socket.h"

namespace vorbel {

// "Не удаётся подключиться: соединение отклонено" and the like.
std::string ConnectFailureText(TConnectFailure failure);

// "Не удаётся подключиться: сертификат узла отклонён (certificate has expired)": the TLS
// library's words, when there are any, stay as they are, in brackets.
std::string TlsFailureText(TTlsFailure failure, const std::string& detail);

// A host name that does not resolve: "Не удаётся подключиться: узел не найден".
std::string HostNotFoundText();

}  // namespace vorbel
