// The register-range scan of the "Поиск" page: which addresses of the read function of
// ScanFuncBox exist on the current device from ScanFromEdit to ScanToEdit, found by TRangeScan,
// one read at a time. ScanRangesMemo lists the ranges found so far ("0000-0063"),
// ScanProgressLabel the span being read and the ranges found; the end or a stop says so there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "console/range_scan.h"
#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "view/main_view.h"

namespace vorbel {

class TRangeScanPage final : public IFunctionAnswers, public IRequestObserver {
 public:
  // online tells whether the link is open: a scan needs it, as the detection does.
  TRangeScanPage(IMainView& view, TQue& que, const IQueWindow& window,
                 std::function<bool()> online);
  TRangeScanPage(const TRangeScanPage&) = delete;
  TRangeScanPage& operator=(const TRangeScanPage&) = delete;

  // The toggle ScanButton after a press. Down: empties ScanRangesMemo and reads the range of
  // the two fields (hexadecimal, the first not above the last) on the device of the link; with
  // the link closed or a field that holds no address, nothing happens and the button pops up.
  // Up: the read in flight ends the scan; what it finds still counts.
  void ScanButtonClick();
  bool Running() const { return FScan.has_value(); }

  // An exception reply 02h (illegal data address) to the read in flight marks its span missing.
  void AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) override;
  // The end of the read in flight: values, or exception 02h, take the scan on; any other end (no
  // answer, another exception, the queue cleared) says nothing of the addresses and stops it,
  // with the reason on the error page as for every request.
  void RequestEnded(const TPack& request, TRequestEnd end) override;

 private:
  bool IsInFlight(const TPack& request) const;
  void SendNext();
  void ShowFound();
  void Finish(const std::string& text);
  std::string FoundText() const;

  IMainView& FView;
  TQue& FQue;
  const IQueWindow& FWindow;
  std::function<bool()> FOnline;
  std::optional<TRangeScan> FScan;
  TBytes FDevice;
  TBytes FInFlight;  // the read sent and not yet ended
  bool FMissing = false;
  bool FStopping = false;
};

}  // namespace vorbel
