// The core steps and conditions of the script language, the ones docs/headless.md lists under
// platform/script: wait, wait-real, frames, until, expect, tap, pinch,
// wheel, click, pref, pref-float, pause,
// resume, focus-lost, focus-gained, offline, online, clock, timescale, screenshot, quit; and the
// conditions scene, pref, active, text, trace.
#pragma once

#include "platform/script/script.h"

namespace mt {

// Adds them to the language; a driver calls it first, then asks the other folders for theirs.
void AddCoreScriptSteps(ScriptLanguage& language);

}  // namespace mt
