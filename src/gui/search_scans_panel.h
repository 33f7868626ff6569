// The parts of the "Поиск" page beyond its form: under the identification row, the speeds and
// parities that the settings detection tries (DetectSpeedList, DetectParityList); at the foot,
// the register-range scan (ScanFuncBox, ScanFromEdit, ScanToEdit, ScanButton, ScanProgressLabel,
// ScanRangesMemo). The widgets carry their design names, so the window finds them as it finds
// the form's.
#pragma once

class QVBoxLayout;

namespace vorbel {

// pageLayout is the page's own column: the form's rows, DevicesMemo, the identification row and
// IdentMemo, in this order.
void AddSearchScans(QVBoxLayout& pageLayout);

}  // namespace vorbel
