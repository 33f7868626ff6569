#include "console/unit_search_page.h"

#include <cstdint>
#include <optional>

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {

// A spin field of the range shows its value in hexadecimal; the value is taken as 8 bits.
std::optional<std::uint8_t> SpinValue(const IMainView& view, TControl field) {
  const auto value = ReadInBase(view.Text(field), TNumBase::nbHex);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value & 0xFF);
}

}  // namespace

TSearchPage::TSearchPage(IMainView& view, TQue& que) : FView(view), FQue(que) {}

void TSearchPage::SearchButtonClick() {
  if (!FView.Checked(TControl::SearchButton)) {
    FQue.StopSearch();
    return;
  }
  // A field that holds no number gives no range, like a first identifier not below the last.
  const auto from = SpinValue(FView, TControl::SFromEdit);
  const auto to = SpinValue(FView, TControl::SToEdit);
  if (from && to && *from < *to) FQue.StartSearch(*from, *to);
}

void TSearchPage::CheckBox1Click() {
  if (FView.Checked(TControl::CheckBox1)) FQue.Ping();
}

}  // namespace vorbel
