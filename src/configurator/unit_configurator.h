// The device configurator of the "Конфигуратор" page: writes a configuration file to the device
// ("Запись конфигурации") and reads a block of registers into such a file ("Подготовка файла
// конфигурации"). The window forwards the page's clicks here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "configurator/config_file.h"
#include "configurator/write_requests.h"
#include "engine/dispatcher.h"
#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "engine/unit_types.h"
#include "view/main_view.h"

namespace vorbel {

class TConfigurator final : public IConfigReader, public IRequestObserver {
 public:
  // window gives the current device address for the requests; the boxes that tell of a read's
  // file are posted through the dispatcher.
  TConfigurator(IMainView& view, TQue& que, const IQueWindow& window, IDispatcher& dispatcher);
  TConfigurator(const TConfigurator&) = delete;
  TConfigurator& operator=(const TConfigurator&) = delete;

  void ClearGroups();
  // Reads FWriteFileName whole and queues its write requests, single ones with FSingleWrites;
  // nothing is queued unless the whole file reads. A missing file does nothing. Once the last
  // request queued has ended, a box tells whether every one was answered, or how many were not.
  void WriteToDevice();
  // Counts the ends of the configuration writes in flight.
  void RequestEnded(const TPack& request, TRequestEnd end) override;
  // A read answer of a request of purpose rpConfigRead: becomes the only group and is saved. The
  // answer of a coil or input read made in the layout clBits is taken from AcceptBits instead,
  // one key per item, and this one is passed over.
  void AcceptAnswer(const TRegArray& values, std::uint8_t function) override;
  void AcceptBits(std::uint16_t start, const std::vector<bool>& bits,
                  std::uint8_t function) override;
  // Writes FGroups into FReadFileName (all registers, or those not 0 unless FWriteAll) and
  // tells the operator whether the file was created. The file is written at once; the box is
  // posted, since this runs inside the handling of an answer, within the socket's read handler
  // or the serial port's event handler: a box's event loop opened there would hold up every
  // answer behind it while the box is open, and the queue would time the requests out.
  void SaveToFile();

  // The page's controls.
  void SpeedButton1Click();  // file dialog for ConfigFileEdit1
  void BitBtn1Click();       // "Записать в устройство"
  void SpeedButton2Click();  // file dialog for ConfigFileEdit2
  void BitBtn2Click();       // "Прочитать в файл"

  const std::vector<TConfigGroup>& Groups() const { return FGroups; }
  bool WriteAll() const { return FWriteAll; }
  bool SingleWrites() const { return FSingleWrites; }
  TCoilLayout WriteCoilLayout() const { return FWriteCoilLayout; }
  TCoilLayout ReadCoilLayout() const { return FReadCoilLayout; }
  const std::string& WriteFileName() const { return FWriteFileName; }
  const std::string& ReadFileName() const { return FReadFileName; }

 private:
  void ChooseInto(TControl edit);
  // Shows the box once the handling that posted it has returned; nothing when the configurator
  // is gone by then.
  void PostBox(std::string text, bool error);

  IMainView& FView;
  TQue& FQue;
  const IQueWindow& FWindow;
  IDispatcher& FDispatcher;
  // Its weak copies in the posted boxes expire with the configurator.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  std::vector<TConfigGroup> FGroups;
  // The requests of the last WriteToDevice: queued (the queue drops one equal to a request it
  // still holds), not yet ended, and ended without their answer.
  std::size_t FWritesQueued = 0;
  std::size_t FWritesPending = 0;
  std::size_t FWritesFailed = 0;
  bool FWriteAll = false;
  bool FSingleWrites = false;
  // CoilBitsBox1 and CoilBitsBox2, taken at each click as the other options are.
  TCoilLayout FWriteCoilLayout = TCoilLayout::clWords;
  TCoilLayout FReadCoilLayout = TCoilLayout::clWords;
  std::string FWriteFileName;
  std::string FReadFileName;
};

}  // namespace vorbel
