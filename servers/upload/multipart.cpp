/*
 * Splits a multipart/form-data request held in memory into its parts, in two steps: boundaryOf
 * takes the boundary out of the Content-Type value, and parseMultipart cuts the body at it. Both
 * return nothing as soon as a piece is malformed, so a caller does not receive half a list. The
 * same parameter reader serves the Content-Type value and the Content-Disposition of a part.
 */
#include "servers/upload/multipart.h"

#include <algorithm>
#include <cctype>

namespace nuvora::upload_server {
namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "a; b=1; c="x y"" -> the value of one parameter, unquoted.
std::optional<std::string> parameter(const std::string& header, const std::string& key) {
    // The key is compared with a lower-cased name, so callers pass it in lower case; the first
    // match wins.
    size_t pos = 0;
    // When no semicolon is left, end is header.size() and pos becomes one more than that, which
    // ends the loop.
    while (pos <= header.size()) {
        size_t end = header.size();
        bool quoted = false;
        for (size_t i = pos; i < header.size(); ++i) {
            if (header[i] == '"') quoted = !quoted;
            // A semicolon between quotes belongs to the value: filename="a;b" stays one token.
            if (header[i] == ';' && !quoted) {
                end = i;
                break;
            }
        }
        std::string token = trim(header.substr(pos, end - pos));
        size_t eq = token.find('=');
        if (eq != std::string::npos && lower(trim(token.substr(0, eq))) == key) {
            std::string v = trim(token.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> boundaryOf(const std::string& contentType) {
    size_t semi = contentType.find(';');
    if (lower(trim(contentType.substr(0, semi))) != "multipart/form-data" || semi == std::string::npos)
        return std::nullopt;
    auto b = parameter(contentType.substr(semi + 1), "boundary");
    // MIME allows a boundary of at most 70 characters.
    if (!b || b->empty() || b->size() > 70) return std::nullopt;
    return b;
}

std::optional<std::vector<Part>> parseMultipart(const std::string& body, const std::string& boundary) {
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);  // whatever comes before is a preamble
    if (pos == std::string::npos || boundary.empty()) return std::nullopt;
    pos += delimiter.size();
    std::vector<Part> parts;
    for (;;) {
        // pos stands just behind a delimiter: "--" closes the body and what follows is ignored,
        // while CRLF opens another part.
        if (body.compare(pos, 2, "--") == 0) return parts;
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        pos += 2;
        Part part;
        // A part without headers has its blank line right at pos, one CRLF to skip; otherwise four
        // bytes go, the last header's CRLF and the blank line's.
        size_t headersEnd = body.compare(pos, 2, "\r\n") == 0 ? pos : body.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos) return std::nullopt;
        std::string headers = body.substr(pos, headersEnd - pos);
        pos = headersEnd + (headersEnd == pos ? 2 : 4);
        // The CRLF before a delimiter belongs to the delimiter: "abc\r\n--B" gives three bytes of
        // data.
        size_t next = body.find("\r\n" + delimiter, pos);
        if (next == std::string::npos) return std::nullopt;
        part.data = body.substr(pos, next - pos);
        pos = next + 2 + delimiter.size();

        size_t lineStart = 0;
        while (lineStart < headers.size()) {
            size_t lineEnd = headers.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) lineEnd = headers.size();
            std::string line = headers.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = lower(trim(line.substr(0, colon)));
            std::string value = trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                // A repeated header replaces what the earlier one set.
                part.name = parameter(value, "name").value_or("");
                part.filename = parameter(value, "filename").value_or("");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        parts.push_back(std::move(part));
    }
}

}  // namespace nuvora::upload_server
