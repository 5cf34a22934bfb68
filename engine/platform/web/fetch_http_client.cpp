/*
 * Runs HTTP GET requests through the page's fetch and lets C++ poll for the result. The client
 * checks the address, starts a numbered transfer in a table kept on the JavaScript Module object,
 * and wraps that number in a request. Promise callbacks move the entry from running to answered or
 * failed; ready copies the outcome into the response, then deletes the entry. Those callbacks run
 * from the event loop, so polling without returning to it sees nothing but the deadline.
 */
#include "engine/platform/web/fetch_http_client.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "engine/net/url.h"

namespace engine::net {

namespace {

// Transfers live on the JavaScript side, by number, until C++ takes the result or drops them.
// A transfer's state: 0 running, 1 answered (status and body kept), 2 failed (reason kept).
EM_JS(int, js_fetch_start, (const char* address, double timeoutMs, int maxBytes), {
    var t = Module['strokefallFetches'] || (Module['strokefallFetches'] = { next: 1, live: {} });
    var id = t.next++;
    var job = { state: 0, status: 0, body: null, error: "", abort: null };
    t.live[id] = job;
    var fail = function (why) { if (job.state === 0) { job.state = 2; job.error = why; } };
    if (typeof fetch !== 'function' || typeof AbortController !== 'function') { fail("this browser has no fetch"); return id; }
    var control = new AbortController();
    job.abort = function () { control.abort(); };
    var timer = setTimeout(function () { fail("timed out"); control.abort(); }, timeoutMs);
    fetch(UTF8ToString(address), { method: 'GET', redirect: 'manual', credentials: 'omit', cache: 'no-store', signal: control.signal })
        .then(function (r) {
            // Stored before the checks below, so a refused answer such as a 404 still reports its
            // status beside the error.
            job.status = r.status;
            // Under manual redirects a browser hands back an opaque response with status 0, while
            // node shows the real 3xx; hence both tests.
            if (r.type === 'opaqueredirect' || (r.status >= 300 && r.status < 400)) throw new Error("redirect not followed");
            if (r.status < 200 || r.status >= 300) throw new Error("HTTP status " + r.status);
            // A missing or unreadable length passes here; this is just an early exit, and the
            // bytes counted while reading enforce the limit.
            var declared = r.headers.get('content-length');
            if (declared !== null && Number(declared) > maxBytes) throw new Error("body larger than " + maxBytes + " bytes");
            if (!r.body || !r.body.getReader) return r.arrayBuffer().then(function (b) { return [new Uint8Array(b)]; });
            var reader = r.body.getReader(), parts = [], size = 0;
            var pump = function () {
                return reader.read().then(function (x) {
                    if (x.done) return parts;
                    size += x.value.length;
                    // A body of exactly maxBytes still passes. The throw ends in the catch below,
                    // which records the failure.
                    if (size > maxBytes) { reader.cancel(); throw new Error("body larger than " + maxBytes + " bytes"); }
                    parts.push(x.value);
                    return pump();
                });
            };
            return pump();
        })
        .then(function (parts) {
            var size = 0, i;
            for (i = 0; i < parts.length; i++) size += parts[i].length;
            // Needed for the arrayBuffer path, which arrives as one part that was not counted
            // while reading.
            if (size > maxBytes) throw new Error("body larger than " + maxBytes + " bytes");
            var body = new Uint8Array(size), at = 0;
            for (i = 0; i < parts.length; i++) { body.set(parts[i], at); at += parts[i].length; }
            // The timer may have failed the job already; the first outcome stands and a late body
            // is dropped.
            if (job.state === 0) { job.state = 1; job.body = body; }
        })
        .catch(function (e) { fail(e && e.message ? ("transfer failed: " + e.message) : "transfer failed"); })
        .finally(function () { clearTimeout(timer); });
    return id;
});

EM_JS(int, js_fetch_state, (int id), {
    var job = Module['strokefallFetches'].live[id];
    return job ? job.state : 2;
});

EM_JS(int, js_fetch_status, (int id), { return Module['strokefallFetches'].live[id].status; });

// Copies the body (state 1) or the reason (state 2) into OUT, at most SIZE bytes; returns the
// length, or the length needed when SIZE is too small.
EM_JS(int, js_fetch_take, (int id, unsigned char* out, int size), {
    var job = Module['strokefallFetches'].live[id];
    var bytes = job.state === 1 ? job.body : new TextEncoder().encode(job.error);
    if (bytes.length <= size) HEAPU8.set(bytes, out);
    return bytes.length;
});

// Aborts a transfer still running. A second call for the same number finds no entry and does
// nothing, so ready and the destructor can both call it.
EM_JS(void, js_fetch_forget, (int id), {
    var t = Module['strokefallFetches'];
    var job = t.live[id];
    if (job && job.state === 0 && job.abort) job.abort();
    delete t.live[id];
});

std::string take(int id) {
    // A 2000-byte body does not fit at first: nothing is copied, 2000 comes back, and the second
    // call fills the grown buffer.
    std::vector<unsigned char> buf(512);
    int n = js_fetch_take(id, buf.data(), int(buf.size()));
    if (n > int(buf.size())) {
        buf.resize(std::size_t(n));
        n = js_fetch_take(id, buf.data(), n);
    }
    return std::string(buf.begin(), buf.begin() + std::max(0, n));
}

class FetchRequest : public HttpRequest {
public:
    FetchRequest(int id, double deadlineMs) : id_(id), deadlineMs_(deadlineMs) {}
    ~FetchRequest() override { js_fetch_forget(id_); }

    bool ready() override {
        // Once done, the table entry is gone, so the number must not be looked up again.
        if (done_) return true;
        const int state = js_fetch_state(id_);
        if (state == 1) {
            response_.ok = true;
            response_.status = js_fetch_status(id_);
            response_.body = take(id_);
        } else if (state == 2) {
            response_.status = js_fetch_status(id_);
            response_.error = take(id_);
        } else if (emscripten_get_now() >= deadlineMs_) {
            // The page's timer may fire a little late; the deadline is kept here all the same.
            response_.error = "timed out";
        } else {
            return false;
        }
        done_ = true;
        // After a deadline the transfer may still be running, and this also aborts it.
        js_fetch_forget(id_);
        return true;
    }
    const HttpResponse& response() const override { return response_; }

private:
    int id_;
    double deadlineMs_;
    HttpResponse response_;
    bool done_ = false;
};

}  // namespace

std::shared_ptr<HttpRequest> FetchHttpClient::get(const std::string& address, double timeoutSeconds) {
    Url url;
    std::string error;
    if (!parseFetchableUrl(address, url, error)) return failedRequest(error);
    // A negative timeout counts as zero; 2.5 seconds becomes 2500 ms.
    const double timeoutMs = std::max(0.0, timeoutSeconds) * 1000.0;
    const double deadline = emscripten_get_now() + timeoutMs;
    const int id = js_fetch_start(address.c_str(), timeoutMs, int(kMaxBodyBytes));
    return std::make_shared<FetchRequest>(id, deadline);
}

}  // namespace engine::net
