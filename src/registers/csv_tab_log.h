// A register tab's CSV log: its file and the poll whose row is still to be written. A poll's row
// is written once all its reads have ended, or, when the tab's next poll comes first, then, with
// what arrived so far ("stale" when not every read was answered).
#pragma once

#include <utility>

#include "registers/csv_log_file.h"
#include "registers/csv_rows.h"
#include "registers/poll_outcome.h"

namespace vorbel {

struct TCsvTabLog {
  explicit TCsvTabLog(TCsvLogSettings settings) : File(std::move(settings)) {}

  TCsvLogFile File;
  TPollReads Reads;
  TCsvPoll Poll;        // the poll under way
  bool RowDue = false;  // its row is not written yet
};

}  // namespace vorbel
