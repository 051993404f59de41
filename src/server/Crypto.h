#pragma once

#include <string>
#include <string_view>

namespace quill {

// SHA-256 of the bytes, as 64 lower-case hex digits (OpenSSL's libcrypto).
std::string Sha256Hex(std::string_view bytes);

// A bearer token: 32 bytes (256 bits) from the kernel's CSPRNG (getrandom), as 64 lower-case hex digits. Throws
// std::runtime_error when the kernel gives none, rather than hand out a weak token.
std::string NewToken();

}  // namespace quill
