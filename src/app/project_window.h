// The window's side of a project file: the link fields and the register tabs that the window
// holds, taken from it to save and typed into it when a project is opened, as the operator
// would type them; the register map and the checks stay as the project brought them.
#pragma once

#include "app/main.h"
#include "project/project_file.h"
#include "view/main_view.h"

namespace vorbel {

// The project as the window holds it now: its link fields, every register tab in order, and the
// map and checks of loaded.
TProject GatherProject(TMainForm& form, IMainView& view, const TProject& loaded);

// Types the project's link settings into the fields (the link is not opened) and makes the
// register tabs those of the project, the Default tab first; a project without tabs leaves the
// tabs as they are.
void ApplyProject(TMainForm& form, IMainView& view, const TProject& project);

}  // namespace vorbel
