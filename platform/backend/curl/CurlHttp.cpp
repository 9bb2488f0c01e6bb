/*
 * Runs one HTTP exchange per call on the calling thread, through a fresh libcurl handle. While
 * curl_easy_perform blocks, libcurl calls TakeBody for arriving data and CheckCancelled for
 * progress; both reach the request and response through the Exchange on Send's stack. Send then
 * returns either a status with its body or a transportError.
 */
#include "platform/backend/curl/CurlHttp.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

namespace dino {
namespace {

// Borrowed pointers, valid only while Send is running.
struct Exchange {
    const HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    Exchange& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // Tested before appending, so the body cannot pass the cap: with a cap of 1000 and 900 bytes
    // held, 100 more fit and 101 end the transfer.
    if (exchange.response->body.size() + bytes > exchange.request->maxResponseBytes) {
        exchange.response->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    exchange.response->body.append(data, bytes);
    return bytes;
}

// A non-zero result makes libcurl abort the transfer, which Send reports as a transportError. A
// null flag means the request cannot be cancelled.
int CheckCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Exchange& exchange = *static_cast<const Exchange*>(user);
    const std::atomic<bool>* cancelled = exchange.request->cancelled;
    return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

long Milliseconds(float seconds) {
    // The lower bound matters because libcurl reads 0 as "use the default", which for the total
    // time is no limit; 0 seconds becomes 50 ms here.
    return static_cast<long>(std::clamp(seconds, 0.05f, 600.0f) * 1000.0f);
}

class CurlTransport : public HttpTransport {
public:
    CurlTransport() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    HttpResponse Send(const HttpRequest& request) override {
        HttpResponse response;
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            response.transportError = "cannot start an HTTP exchange";
            return response;
        }
        Exchange exchange{&request, &response};
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers) {
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        }
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.connectTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Milliseconds(request.totalTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
        // Progress callbacks are off by default; without this CheckCancelled would not run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying, so the body must outlive the transfer.
            // The explicit size lets it contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        const CURLcode result = curl_easy_perform(curl);
        // A 404 also lands here: an HTTP error status is still a completed exchange.
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
        } else {
            response.transportError = response.tooLarge ? "the response is too large" : curl_easy_strerror(result);
            response.body.clear();
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return response;
    }
};

} // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() {
    return std::make_unique<CurlTransport>();
}

} // namespace dino
