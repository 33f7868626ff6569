/*
 * Runs the opening and closing that connections share, and carries texts to a logger. Open, Close
 * and Loaded go through SetActive, which puts the notifications around the descendant's DoOpen and
 * DoClose. Texts from WriteString and ReadString pass TLogConnection::Log, where a handler may
 * rewrite them, and reach TLogger::Log, which opens the sink for one text if need be and then
 * restores its state.
 */
#include "links/Connect.h"

#include <algorithm>
#include <optional>

namespace vorbel {

void TConnection::SetActive(bool value) {
  if (FReading) {
    FStreamedActive = value;
    return;
  }
  if (value == FActive) return;
  if (value) {
    // Runs outside the try: when a BeforeOpen handler throws, nothing has been opened yet and
    // DoClose is not called.
    DoBeforeOpen();
    try {
      DoOpen();
    } catch (...) {
      // A half-opened device is released before the caller sees the failure.
      DoClose();
      throw;
    }
    FActive = true;
    DoAfterOpen();
  } else {
    if (!FDestroying) DoBeforeClose();
    // FActive falls only after DoClose returns, so a DoClose that throws leaves the connection
    // counted as open.
    DoClose();
    FActive = false;
    if (!FDestroying) DoAfterClose();
  }
}

void TConnection::CheckInactive() const {
  if (FActive) throw EConnectError("Connection is active");
}

void TConnection::Loaded() {
  // Must be cleared before SetActive, which would otherwise only store the request again.
  FReading = false;
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

void TConnection::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(*this);
}

void TConnection::DoBeforeClose() {
  if (BeforeClose) BeforeClose(*this);
}

void TConnection::DoAfterOpen() {
  if (AfterOpen) AfterOpen(*this);
}

void TConnection::DoAfterClose() {
  if (AfterClose) AfterClose(*this);
}

void TConnection::CloseForDestroy() {
  FDestroying = true;
  Close();
}

void TLogger::SetAutoOpen(bool value) {
  CheckInactive();
  FAutoOpen = value;
}

void TLogger::Log(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText) {
  if (!Active() && !FAutoOpen) return;
  bool accept = true;
  if (AcceptChannel) AcceptChannel(*this, aLogName, aChannel, accept);
  if (!accept) return;
  std::lock_guard lock(FLock);
  std::optional<std::lock_guard<std::mutex>> extraLock;
  if (FExtraLock != nullptr) extraLock.emplace(*FExtraLock);
  try {
    // Read under the lock, so a logger that another call has opened for its own text is not
    // mistaken for one that was open.
    const bool wasActive = Active();
    try {
      Open();
      DoLog(aLogName, aChannel, aText);
    } catch (...) {
      SetActive(wasActive);
      throw;
    }
    SetActive(wasActive);
  } catch (const std::exception& e) {
    // Both locks are still held here, so an OnException handler must not log to this same logger.
    DoException(e, aLogName, aChannel, aText);
  }
}

void TLogger::DoLog(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText) {
  WriteLog(FormatLog(aLogName, aChannel, aText));
}

void TLogger::DoException(const std::exception& E, const std::string& aLogName,
                          std::uint8_t aChannel, const std::string& aText) {
  if (OnException) OnException(*this, E, aLogName, aChannel, aText);
}

void TLogConnection::Log(std::uint8_t aChannel, const std::string& aText) {
  std::string text = aText;
  DoFormatLog(aChannel, text);
  if (Logger != nullptr) Logger->Log(LogName, aChannel, text);
}

void TLogConnection::DoFormatLog(std::uint8_t aChannel, std::string& aText) {
  if (OnFormatLog) OnFormatLog(*this, aChannel, aText);
}

std::int32_t TCommunicationConnection::WriteString(const TBytes& S) {
  // Logged first, so the text holds all of S even when Write takes fewer bytes.
  Log(1, std::string(S.begin(), S.end()));
  return Write(S.data(), static_cast<std::int32_t>(S.size()));
}

void TCommunicationConnection::ReadString(std::int32_t Count, TBytes& S) {
  S.assign(static_cast<std::size_t>(std::max(Count, 0)), 0);
  const std::int32_t got = Read(S.data(), static_cast<std::int32_t>(S.size()));
  // With Count 10 and 4 bytes read, S shrinks to 4; a negative result leaves it empty, and an
  // empty text is logged.
  S.resize(static_cast<std::size_t>(std::max(got, 0)));
  Log(2, std::string(S.begin(), S.end()));
}

void TCommunicationConnection::DoRxChar(std::int32_t Count) {
  if (OnRxChar) OnRxChar(*this, Count);
}

}  // namespace vorbel
