#pragma once
// multipart/form-data bodies, as far as the upload server needs them.

#include <optional>
#include <string>
#include <vector>

namespace nuvora::upload_server {

struct Part {
    std::string name;      // form field
    std::string filename;  // as the client named it; never used as a path
    std::string contentType;
    std::string data;
};

// The boundary of a "multipart/form-data; boundary=..." content type.
std::optional<std::string> boundaryOf(const std::string& contentType);
// The parts of a body; nothing when it is not a well-formed multipart body.
std::optional<std::vector<Part>> parseMultipart(const std::string& body, const std::string& boundary);

}  // namespace nuvora::upload_server
