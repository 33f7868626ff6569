// The device identification view of the "Поиск" page: the identification (2Bh/0Eh) of the
// current device at the level chosen, read with as many requests as it needs, and, while its
// check box is ticked, the basic identification of each device that the search finds, each object
// shown decoded by its name.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "engine/more_functions.h"
#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "view/main_view.h"

namespace vorbel {

class TIdentPage final : public IFunctionAnswers {
 public:
  TIdentPage(IMainView& view, TQue& que);
  TIdentPage(const TIdentPage&) = delete;
  TIdentPage& operator=(const TIdentPage&) = delete;

  // IdentButton: empties IdentMemo and reads the device of DeviceEdit at the level of
  // IdentLevelBox (basic when nothing is chosen). A field that holds no identifier reads nothing.
  void IdentButtonClick();
  // The search has listed a device (its line, the identifier in hexadecimal): with
  // SearchIdentCheckBox ticked its basic identification is read.
  void DeviceFound(const std::string& line);

  // Each object as "01 VendorName: Vorbel" in IdentMemo once the device's last answer is in; an
  // exception reply has its line on the error page and shows nothing here.
  void AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) override;

 private:
  void Read(std::uint8_t device, TIdentLevel level);

  IMainView& FView;
  TQue& FQue;
  // The readings under way, by device.
  std::map<std::uint8_t, TDeviceIdReader> FReaders;
};

}  // namespace vorbel
