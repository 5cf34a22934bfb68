#include "engine/platform/web/web_page.h"

#include <emscripten.h>


namespace {

EM_JS(int, js_in_browser, (), { return (typeof window === 'object' && typeof document === 'object') ? 1 : 0; });

// One IndexedDB copy at a time: a request during a copy sets `again`, and the copy that follows
// takes everything written meanwhile.
EM_JS(void, js_persist_data, (), {
    if (typeof window !== 'object') return;
    var s = Module['strokefallSync'] || (Module['strokefallSync'] = { busy: false, again: false });
    if (s.busy) { s.again = true; return; }
    function copy() {
        s.busy = true;
        FS.syncfs(false, function (e) {
            if (e) err('###:Web: saving to IndexedDB failed: ' + e);
            s.busy = false;
            if (s.again) { s.again = false; copy(); }
        });
    }
    copy();
});

// With noopener the browser answers null even when the tab opened; only an exception is a refusal.
EM_JS(int, js_open_tab, (const char* address), {
    try { window.open(UTF8ToString(address), '_blank', 'noopener,noreferrer'); return 1; } catch (e) { return 0; }
});

EM_JS(void, js_show_message, (const char* text), {
    var t = UTF8ToString(text);
    if (typeof window === 'object' && typeof window.strokefallShowMessage === 'function') window.strokefallShowMessage(t);
});

EM_JS(void, js_user_agent, (char* out, int size), {
    var ua = (typeof navigator === 'object' && navigator.userAgent) ? navigator.userAgent : "";
    stringToUTF8(ua, out, size);
});

}  // namespace

namespace engine::web {

bool inBrowser() { return js_in_browser() != 0; }

void persistData() { js_persist_data(); }

bool openInNewTab(const std::string& address) { return js_open_tab(address.c_str()) != 0; }

void showPageMessage(const std::string& text) { js_show_message(text.c_str()); }

std::string browserDescription() {
    char text[512] = {};
    js_user_agent(text, sizeof text);
    return text[0] ? std::string(text) : std::string("Web");
}

}  // namespace engine::web
