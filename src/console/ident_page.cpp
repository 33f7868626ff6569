/*
 * Reads device identifications through the queue, keeping one reader per device address between
 * answers. A button click or a device found by the search starts a reading. Each matching answer
 * then either queues the reader's next request or ends the reading, and the objects are printed
 * together only when it is done.
 */
#include "console/ident_page.h"

#include <optional>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"

namespace vorbel {

TIdentPage::TIdentPage(IMainView& view, TQue& que) : FView(view), FQue(que) {}

void TIdentPage::IdentButtonClick() {
  FView.ClearLog(TControl::IdentMemo);
  const auto id = TextToByte(FView.Text(TControl::DeviceEdit), FView.Base(TControl::DeviceEdit));
  if (!id || id->Byte.size() != 1) return;
  const int item = FView.ItemIndex(TControl::IdentLevelBox);
  const auto level = static_cast<TIdentLevel>(item >= 0 && item <= 2 ? item + 1 : 1);
  Read(id->Byte[0], level);
}

void TIdentPage::DeviceFound(const std::string& line) {
  if (!FView.Checked(TControl::SearchIdentCheckBox)) return;
  // Readers are keyed by a one-byte address, so a line that yields more or fewer bytes is passed
  // over.
  const TBytes id = HexToBytes(KeepHexDigits(line));
  if (id.size() == 1) Read(id[0], TIdentLevel::ilBasic);
}

void TIdentPage::Read(std::uint8_t device, TIdentLevel level) {
  // A reading asked for again starts afresh.
  const auto reader = FReaders.insert_or_assign(device, TDeviceIdReader(level)).first;
  FQue.Enqueue(reader->second.Request(), {device}, 0, TReqPurpose::rpFunction);
}

void TIdentPage::AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) {
  if (request.Addr.size() != 1) return;
  const std::uint8_t device = request.Addr[0];
  const auto reader = FReaders.find(device);
  // The PDU must equal the reader's current request, so an answer to some other function request,
  // or to a reading since restarted at another level, leaves the reader untouched.
  if (reader == FReaders.end() || request.Pdu != reader->second.Request()) return;
  const TDeviceIdReader::TStep step = reader->second.Accept(answer);
  if (step == TDeviceIdReader::TStep::stMore) {
    FQue.Enqueue(reader->second.Request(), {device}, 0, TReqPurpose::rpFunction);
    return;
  }
  if (step == TDeviceIdReader::TStep::stDone) {
    for (const TIdentObject& object : reader->second.Objects())
      FView.AppendLine(TControl::IdentMemo,
                       HexByte(device) + " " + IdentObjectName(object.Id) + ": " + object.Value);
  }
  // Every step but stMore ends the reading. The erase follows the loop above because the objects
  // are taken from this reader.
  FReaders.erase(reader);
}

}  // namespace vorbel
