/*
 * Builds the leaderboard page as one string: a fixed head, the board name, then either a table or
 * a line saying there are no scores, and the closing tags. Board and player names go through
 * EscapeHtml on their way in, while ranks and scores are numbers written as digits and need no
 * escaping.
 */
#include "server/HtmlPage.h"

namespace dino::server {
namespace {

// Leaves the body and html elements open; RenderBoardPage closes them at its end. The inline style
// block takes effect only while the policy header sent with the page allows inline styles.
constexpr std::string_view kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Dino Grove leaderboard</title>
<style>
body { font-family: sans-serif; margin: 0 auto; max-width: 40rem; padding: 1rem; background: #f4f1e8; color: #222; }
h1 { font-size: 1.4rem; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: 0.4rem; border-bottom: 1px solid #ccc; text-align: left; overflow-wrap: anywhere; }
td.rank, td.score, th.score { text-align: right; white-space: nowrap; }
</style>
</head>
<body>
)html";

} // namespace

// Works in one pass over the input, so the ampersand of a reference just written is not escaped
// again: a<b&c becomes a&lt;b&amp;c.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string RenderBoardPage(std::string_view board, const std::vector<BoardEntry>& entries) {
    std::string page(kHead);
    page += "<h1>Dino Grove leaderboard</h1>\n<p>Board: " + EscapeHtml(board) + "</p>\n";
    if (entries.empty()) {
        page += "<p>No scores yet.</p>\n";
    } else {
        page += "<table>\n<tr><th>#</th><th>Name</th><th class=\"score\">Score</th></tr>\n";
        for (const BoardEntry& entry : entries) {
            page += "<tr><td class=\"rank\">" + std::to_string(entry.rank) + "</td><td>" + EscapeHtml(entry.name) +
                    "</td><td class=\"score\">" + std::to_string(entry.score) + "</td></tr>\n";
        }
        page += "</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

} // namespace dino::server
