/*
 * Reads and writes the transfer pacing through EditorSettings, clamped on both paths.
 */
#include "transfer_pacing_settings.h"

namespace korvane {

TransferPacing storedTransferPacing(const EditorSettings& settings) {
    const TransferPacing defaults;
    TransferPacing pacing;
    // A value that is no number (edited by hand) counts as not chosen.
    bool ok = false;
    // A missing key gives an invalid QVariant, so toInt sets ok to false; each toInt sets ok
    // afresh.
    const int pause = settings.value(QString::fromLatin1(kPacketPauseKey)).toInt(&ok);
    pacing.packetPauseMs = ok ? pause : defaults.packetPauseMs;
    const int interval = settings.value(QString::fromLatin1(kQueryIntervalKey)).toInt(&ok);
    pacing.queryIntervalMs = ok ? interval : defaults.queryIntervalMs;
    return pacing.clamped();
}

bool storeTransferPacing(EditorSettings& settings, const TransferPacing& pacing) {
    const TransferPacing c = pacing.clamped();
    // Both values are written even when the first fails, and each failure is logged on its own.
    const bool pause = settings.setValue(QString::fromLatin1(kPacketPauseKey), c.packetPauseMs);
    const bool interval = settings.setValue(QString::fromLatin1(kQueryIntervalKey), c.queryIntervalMs);
    return pause && interval;
}

}  // namespace korvane
