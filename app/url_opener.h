#pragma once
#include <string>

namespace app {

/// Opens an http or https address in the system's browser (in the browser build: a new tab),
/// started without a shell. Anything else is refused. Returns false when refused or the launcher
/// could not start.
bool openUrl(const std::string& url);

/// True for an address the game may hand to the browser: http or https, no control characters.
bool isOpenableUrl(const std::string& url);

}  // namespace app
