#pragma once
#include <string>

namespace engine::web {

/// True when the program runs in a browser page (false under node).
bool inBrowser();

/// Copies the data folder (store, log, analytics events) to the browser's IndexedDB. Returns at
/// once; a copy asked for while one runs follows it, so the last state always lands. Each copy
/// is one IndexedDB transaction: a tab killed during it keeps the previous copy whole.
void persistData();

/// Opens ADDRESS in a new tab, without giving the new page a handle on this one. False when the
/// browser refused (a blocked pop-up).
bool openInNewTab(const std::string& address);

/// Shows TEXT over the page (the game cannot run) and hides the loading bar.
void showPageMessage(const std::string& text);

/// The browser's own description (its user agent), or "Web" when there is none.
std::string browserDescription();

}  // namespace engine::web
