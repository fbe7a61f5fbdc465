#include "widgets/display_file.h"

#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "door/watchdog.h"
#include "platform/files.h"

namespace gw {
namespace {

constexpr size_t kChunkBytes = 12;

// The name on disk of the version this caller gets, or empty when none is there.
std::string ChooseFile(const Door& door, const std::string& baseName) {
    std::string actual;
    if (door.graphicsMode > 0 && FileExists(baseName + ".ANS", &actual)) return actual;
    if (FileExists(baseName + ".ASC", &actual)) return actual;
    return {};
}

// The local screen reads the picture behind the caller, in pieces of up to 4 KiB rather than
// of 12 bytes; it is caught up before a key is taken, which may be the key that repaints it.
void SendInChunks(Door& door, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kChunkBytes) {
        PrintAheadOfScreen(door, bytes.substr(at, kChunkBytes));
        // Keys typed over the picture must not reach the next menu.
        // A whole key sequence goes, so no half of it is left for the next menu.
        if (door.viewerKeyCheck && KeyWaiting(door) == 1) {
            CatchUpLocalScreen(door);
            PollKeyDecoded(door);
        }
    }
    CatchUpLocalScreen(door);
}

}  // namespace

void ShowDisplayFile(Door& door, const std::string& baseName) {
    std::string path = ChooseFile(door, baseName);
    if (path.empty()) {
        LogEvent(door, "display-file-missing",
                 {{"file", baseName + (door.graphicsMode > 0 ? ".ANS/.ASC" : ".ASC")}});
        ReportMissingFile(door);
        return;
    }
    UpdateCallTime(door);
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) {
        door.platform.FatalError("Cannot read display file " + path + ": " + reason);
    }
    SendInChunks(door, bytes);
    FlushCallerLines(door);  // an ASCII caller reads the picture whole, before what is drawn on it
}

void ReportMissingFile(Door& door) {
    PrintLine(door, door.settings.texts.fileNotFoundText);
    door.platform.WaitTicks(door.settings.numbers.notFoundPauseTicks);
}

}  // namespace gw
