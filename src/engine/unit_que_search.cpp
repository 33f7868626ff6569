// The ping and the device search: both send the ping request through the queue and take their
// next step when the previous request has ended (answered, refused or given up).
#include <algorithm>
#include <string>
#include <utility>

#include "engine/more_functions.h"
#include "engine/unit_numbers.h"
#include "engine/unit_que.h"
#include "engine/unit_utils.h"

namespace vorbel {

TBytes PingRequest(int functionIndex) {
  // The list's sixth item, after the designed five.
  if (functionIndex == 5) return DiagnosticsRequest(kReturnQueryData, 0x0000);
  if (functionIndex < 1 || functionIndex > 4) return {0x00};
  return {static_cast<std::uint8_t>(functionIndex), 0x00, 0x00, 0x00, 0x01};
}

void TQue::Ping() {
  Enqueue(PingRequest(FWindow.PingFunctionIndex()), FWindow.DeviceAddr(), 0, TReqPurpose::rpPing);
}

void TQue::PingAgain() {
  const std::size_t before = FRequests.size();
  Ping();
  if (FRequests.size() == before) return;  // one is still waiting
  TPack& ping = FRequests.back();
  ping.SendTime = static_cast<std::int64_t>(FClock.NowMs());
  ping.HoldMs = PingPauseMs(FTiming.TimeOut.load());
}

std::string TQue::SearchIdText() const {
  std::string text = FSearchFormat;
  const std::string digits = IntToHex(FSearchCurrent, 2);
  const auto place = text.find("%s");
  if (place != std::string::npos) text.replace(place, 2, digits);
  return text;
}

void TQue::EnqueueProbe(TBytes address) {
  Enqueue(PingRequest(FWindow.PingFunctionIndex()), std::move(address), 0, TReqPurpose::rpSearch);
}

void TQue::StartSearch(std::uint8_t from, std::uint8_t to) {
  // A range whose first identifier is not below the last is not searched, whoever asks.
  if (from >= to) return;
  FWindow.ClearSearchResults();
  FSearchFormat = "%s";
  FSearchFrom = from;
  FSearchTo = to;
  FSearchCurrent = from;
  FSearchActive = true;
  auto id = TextToByte(SearchIdText(), TNumBase::nbHex);
  if (!id) return;
  FWindow.SetSearchProgress(HexDump(id->Byte));
  EnqueueProbe(std::move(id->Byte));
}

void TQue::NextSearch() {
  if (FSearchCurrent + 1 > FSearchTo) {
    FSearchActive = false;
    FWindow.ReleaseSearchButton();
  }
  ++FSearchCurrent;
  if (!FSearchActive) return;
  const std::string text = SearchIdText();
  FWindow.SetSearchProgress(text);
  if (auto id = TextToByte(text, TNumBase::nbHex)) EnqueueProbe(std::move(id->Byte));
}

void TQue::StopSearch() {
  FSearchActive = false;
}

void TQue::ResumeSearch() {
  if (!FSearchActive) return;
  const bool probing = std::any_of(FRequests.begin(), FRequests.end(), [](const TPack& r) {
    return r.Purpose == TReqPurpose::rpSearch;
  });
  if (probing) return;
  if (auto id = TextToByte(SearchIdText(), TNumBase::nbHex)) EnqueueProbe(std::move(id->Byte));
}

}  // namespace vorbel
