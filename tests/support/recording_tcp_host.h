// The TCP link's host for tests: writes every call of the link into one log in call order, so a
// test compares the whole sequence ("ClearQueue", "SetOnline 1", "Frame 00 01 ...").
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unit_types.h"
#include "links/unit_tcplink.h"

namespace vorbel::test {

// Bytes written as hexadecimal pairs separated by blanks: "00 01 FF".
inline TBytes FrameBytes(std::string_view text) {
  TBytes bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::string pair(text.substr(i, 2));
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// The same form back: upper-case pairs separated by one blank.
inline std::string FrameText(const TBytes& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

class TRecordingTcpHost : public ITcpLinkHost {
 public:
  void ClearQueue() override { Log.push_back("ClearQueue"); }
  void SetOnline(bool online) override {
    Log.push_back(online ? "SetOnline 1" : "SetOnline 0");
    Online = online;
  }
  void DeliverFrame(std::span<const std::uint8_t> frame) override {
    Frames.emplace_back(frame.begin(), frame.end());
    Log.push_back("Frame " + FrameText(Frames.back()));
  }
  void AppendCaptionMark(const std::string& mark) override { Log.push_back("Caption " + mark); }
  void AddConsoleLine(const std::string& text) override { Log.push_back("Console " + text); }
  void AppendPlainErrorLine(const std::string& line) override {
    Log.push_back("ErrorLine " + line);
  }
  void ShowError(const std::string& text) override { Log.push_back("Error " + text); }
  // Apart from the log, which the tests compare whole.
  void BytesDropped(const TBytes& bytes) override { Dropped.push_back(bytes); }

  // The log a line a call, for the message of a failed check.
  std::string LogText() const {
    std::string text;
    for (const std::string& line : Log)
      text += line + "\n";
    return text;
  }

  std::vector<std::string> Log;
  std::vector<TBytes> Frames;
  std::vector<TBytes> Dropped;
  bool Online = false;
};

}  // namespace vorbel::test
