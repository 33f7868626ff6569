// A TCP connection attempt that failed, in the operator's words.
#pragma once

#include <string>

#include "links/socket.h"

namespace vorbel {

// "Не удаётся подключиться: соединение отклонено" and the like.
std::string ConnectFailureText(TConnectFailure failure);

// A host name that does not resolve: "Не удаётся подключиться: узел не найден".
std::string HostNotFoundText();

}  // namespace vorbel
