#pragma once
// The pacing of transfers as the user chose it in the interface dialog, kept
// in the editor's settings store and read by the command-line tool as well.

#include "editor_settings.h"
#include "transfer_state_machine.h"

namespace korvane {

// The stored pacing, clamped; the program's own pace where nothing is stored.
TransferPacing storedTransferPacing(const EditorSettings& settings);
// Stores both values. False when the store refused them (logged there).
bool storeTransferPacing(EditorSettings& settings, const TransferPacing& pacing);

}  // namespace korvane
