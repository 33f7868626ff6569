// The register tabs added by the operator, kept in the settings file after the designed sections:
// section "RegTabs" counts them ("Added") and names the tab on view at the close ("Active", 0 for
// the Default tab); sections "Reg2", "Reg3", ... hold one added tab each, in tab order, with the
// keys of "Reg1" for start, count, function, period, formats and log file. Start and count are
// decimal integers there, since the fields' number bases are kept once, in "Reg1".
#pragma once

#include <string>

#include "files/file_status.h"
#include "registers/register_view.h"
#include "registers/unit_RegsClass.h"
#include "view/main_view.h"

namespace vorbel {

// Adds the stored tabs after the Default tab, each taking its keys (a missing or unreadable key
// keeps the added-tab default), then shows the tab that was on view. Stops at the first missing
// section; a file without "RegTabs", as older ones are, adds nothing and leaves the page alone.
void LoadAddedTabs(const std::string& fileName, TQRegsClass& registers, IMainView& fields,
                   IRegisterTabsView& tabs);

// Stores the fields into the tab on view and puts the Default tab on view, so that "Reg1" takes
// the Default tab's settings at the close; the index of the tab that was on view.
int ShowDefaultTab(TQRegsClass& registers, IRegisterTabsView& tabs);

// Writes "RegTabs" (onView: the index ShowDefaultTab gave) and one section per added tab from the
// records; sections of tabs removed since stay in the file and are not read again. Stops silently
// at the first failure.
TFileStatus SaveAddedTabs(const std::string& fileName, const TQRegsClass& registers,
                          const IRegisterTabsView& tabs, int onView);

}  // namespace vorbel
