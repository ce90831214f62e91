#pragma once

#include <functional>

class QApplication;

namespace kelvara {

class KelvaraApp;

// The start-up of main: theme, window manager, the window's ready-to-show request and the
// root view inside the program-wide scope. `started` (optional) sees the root view before the
// event loop runs. Returns the event loop's exit code.
int runKelvara(QApplication& app, const std::function<void(KelvaraApp&)>& started = {});

} // namespace kelvara
