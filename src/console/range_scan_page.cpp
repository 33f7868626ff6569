/*
 * Runs a register-range scan over the queue with one read outstanding at a time. A press of the
 * button creates the scan and SendNext queues its first read. When that read ends, RequestEnded
 * passes the outcome to the scan and sends the next read or finishes. AcceptFunctionAnswer has to
 * see a refusal before RequestEnded is called for the same request, because only FMissing tells
 * exception 02h from the others.
 */
#include "console/range_scan_page.h"

#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {
namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::int32_t kLastAddress = 0xFFFF;

// The items of ScanFuncBox are the read functions 01h to 04h.
constexpr std::uint8_t kFirstReadFunction = 0x01;
constexpr int kReadFunctions = 4;

std::string RangeText(std::uint16_t first, std::uint16_t last) {
  return IntToHex(first, 4) + "-" + IntToHex(last, 4);
}

// The span a read asks for: its start and quantity.
std::string SpanText(const TBytes& read) {
  const auto first = static_cast<std::uint16_t>(read[1] << 8 | read[2]);
  const auto count = static_cast<std::uint16_t>(read[3] << 8 | read[4]);
  // Start 0032h with a quantity of 125 ends at 00AEh.
  return RangeText(first, static_cast<std::uint16_t>(first + count - 1));
}

std::optional<std::uint16_t> AddressIn(const IMainView& view, TControl field) {
  const std::optional<std::int32_t> value = ReadInBase(view.Text(field), TNumBase::nbHex);
  if (!value || *value < 0 || *value > kLastAddress) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

TRangeScanPage::TRangeScanPage(IMainView& view, TQue& que, const IQueWindow& window,
                               std::function<bool()> online)
    : FView(view), FQue(que), FWindow(window), FOnline(std::move(online)) {}

void TRangeScanPage::ScanButtonClick() {
  if (!FView.Checked(TControl::ScanButton)) {
    // The read in flight ends the scan; without one it ends now.
    FStopping = FScan.has_value();
    return;
  }
  // Pressed again before the read in flight ended: the scan goes on.
  if (FScan) {
    FStopping = false;
    return;
  }
  const int item = FView.ItemIndex(TControl::ScanFuncBox);
  const std::optional<std::uint16_t> first = AddressIn(FView, TControl::ScanFromEdit);
  const std::optional<std::uint16_t> last = AddressIn(FView, TControl::ScanToEdit);
  // Both fields are tested for a value before the comparison dereferences them. Equal ends are
  // accepted and scan a single address.
  if (!FOnline() || item < 0 || item >= kReadFunctions || !first || !last || *first > *last) {
    FView.SetChecked(TControl::ScanButton, false);
    return;
  }
  FView.ClearLog(TControl::ScanRangesMemo);
  FScan.emplace(static_cast<std::uint8_t>(kFirstReadFunction + item), *first, *last);
  // Taken once, so that all reads of a scan go to the same device even if the window's address
  // changes meanwhile.
  FDevice = FWindow.DeviceAddr();
  FStopping = false;
  SendNext();
}

bool TRangeScanPage::IsInFlight(const TPack& request) const {
  // The purpose alone does not identify the read, so the bytes and the device are compared as
  // well.
  return FScan && !FInFlight.empty() && request.Purpose == TReqPurpose::rpFunction &&
         request.Pdu == FInFlight && request.Addr == FDevice;
}

void TRangeScanPage::AcceptFunctionAnswer(const TPack& request,
                                          std::span<const std::uint8_t> answer) {
  if (!IsInFlight(request)) return;
  // For function 03h this is the reply 83h 02h. Any other exception code leaves FMissing false,
  // which makes RequestEnded stop the scan.
  FMissing = answer.size() >= 2 && answer[0] == (FInFlight[0] | kExceptionFlag) &&
             answer[1] == kIllegalDataAddress;
}

void TRangeScanPage::RequestEnded(const TPack& request, TRequestEnd end) {
  if (!IsInFlight(request)) return;
  // Emptied first, so that after Finish no request matches any more; the copy serves the message
  // below.
  const TBytes read = std::exchange(FInFlight, {});
  const bool missing = end == TRequestEnd::reException && FMissing;
  if (end != TRequestEnd::reAnswered && !missing) {
    Finish(MessageText(msg::ScanStoppedAt) + " " + SpanText(read));
    return;
  }
  FScan->Accept(!missing);
  if (!missing) ShowFound();
  // The end of the scan is tested before the stop, so a stop pressed during the last read still
  // reports the full result. Otherwise the message names the first span left unread.
  const std::optional<TBytes> next = FScan->NextRequest();
  if (!next) {
    Finish(FScan->Found().empty() ? MessageText(msg::ScanNoAddress) : FoundText());
  } else if (FStopping) {
    Finish(MessageText(msg::ScanStoppedAt) + " " + SpanText(*next));
  } else {
    SendNext();
  }
}

void TRangeScanPage::SendNext() {
  // Needs a span to be left: a new scan has one because first is not above last, and RequestEnded
  // has just checked. FInFlight and FMissing are set before Enqueue, so the request is recognised
  // from the moment it is queued.
  FInFlight = *FScan->NextRequest();
  FMissing = false;
  FView.SetText(TControl::ScanProgressLabel, SpanText(FInFlight) + ": " + FoundText());
  FQue.Enqueue(FInFlight, FDevice, 0, TReqPurpose::rpFunction);
}

// A range that a read extends is the last line, written again.
void TRangeScanPage::ShowFound() {
  FView.ClearLog(TControl::ScanRangesMemo);
  for (const TAddressRange& range : FScan->Found())
    FView.AppendLine(TControl::ScanRangesMemo, RangeText(range.First, range.Last));
}

// Callers build the text before the call, since FoundText reads the scan that is dropped here.
void TRangeScanPage::Finish(const std::string& text) {
  FScan.reset();
  FStopping = false;
  FView.SetText(TControl::ScanProgressLabel, text);
  FView.SetChecked(TControl::ScanButton, false);
}

std::string TRangeScanPage::FoundText() const {
  return MessageText(msg::SearchFound) + " " + std::to_string(FScan->Found().size());
}

}  // namespace vorbel
