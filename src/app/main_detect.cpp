// The serial settings detection of the "Поиск" page: the search over the range of SFromEdit and
// SToEdit at each speed checked in DetectSpeedList (slowest first) with each parity checked in
// DetectParityList in turn, the link opened again at each, until the first setting where a device
// answers. DetectLabel shows the setting being tried, and at the end the one found.
#include <string>
#include <vector>

#include "app/main.h"
#include "app/serial_detect.h"
#include "engine/unit_numbers.h"
#include "links/unit_link_address.h"

namespace vorbel {

void TMainForm::DetectButtonClick() {
  if (!FView.Checked(TControl::DetectButton)) {
    FDetecting = false;
    FQue->StopSearch();
    return;
  }
  const auto from = ReadInBase(FView.Text(TControl::SFromEdit), TNumBase::nbHex);
  const auto to = ReadInBase(FView.Text(TControl::SToEdit), TNumBase::nbHex);
  // A host link has no serial settings; a range is searched as the search button searches it.
  // The link is open, as for a search.
  if (!FOnline || !IsSerialAddress(FView.Text(TControl::AddrComboBox)) || !from || !to ||
      *from >= *to) {
    FView.SetChecked(TControl::DetectButton, false);
    return;
  }
  // Nothing checked in either list: nothing to try.
  FDetectSettings = CheckedDetectSettings(FView);
  if (FDetectSettings.empty()) {
    FView.SetChecked(TControl::DetectButton, false);
    return;
  }
  FDetectIndex = 0;
  FDetecting = true;
  DetectApply();
}

void TMainForm::DetectApply() {
  const auto [speed, parity] = FDetectSettings[FDetectIndex];
  FView.SetText(TControl::DetectLabel,
                LineSettingText(SpeedOfEntry(FView.Items(TControl::SpeedBox), speed), parity));
  FDetectFound = 0;
  FView.SetItemIndex(TControl::SpeedBox, speed);
  FView.SetItemIndex(TControl::ParityBox, parity);
  // The window's changes of the two lists may have started the new connection already.
  if (FOnline) ReconnectSerial();
}

void TMainForm::DetectOnline() {
  if (!FDetecting) return;
  const auto from = ReadInBase(FView.Text(TControl::SFromEdit), TNumBase::nbHex);
  const auto to = ReadInBase(FView.Text(TControl::SToEdit), TNumBase::nbHex);
  FQue->StartSearch(static_cast<std::uint8_t>(from.value_or(0) & 0xFF),
                    static_cast<std::uint8_t>(to.value_or(0) & 0xFF));
}

void TMainForm::DetectSearchEnded() {
  if (!FDetecting) return;
  if (FDetectFound > 0 || FDetectIndex + 1 >= FDetectSettings.size()) {
    FDetecting = false;
    FView.SetChecked(TControl::DetectButton, false);
    if (FDetectFound == 0) FView.SetText(TControl::DetectLabel, "");
    return;
  }
  ++FDetectIndex;
  // Not from inside the answer that ended the search: the next setting closes the link.
  FDispatcher.Post([this, alive = std::weak_ptr<bool>(FAlive)] {
    if (!alive.expired() && FDetecting) DetectApply();
  });
}

}  // namespace vorbel
