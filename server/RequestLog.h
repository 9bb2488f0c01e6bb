#pragma once
// One line per request: method, path (never the query, never a header, so no token can leak),
// status and milliseconds. Bytes of the path that are not printable ASCII are shown as \xHH so a
// hostile path cannot forge log lines.

#include <functional>
#include <string>
#include <string_view>

namespace dino::server {

using LogSink = std::function<void(const std::string& line)>;

std::string RequestLogLine(std::string_view method, std::string_view path, int status, double milliseconds);

} // namespace dino::server
