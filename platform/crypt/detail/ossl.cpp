/*
 * Bridges size_t byte lengths and OpenSSL's int lengths: memory BIOs over existing bytes, chunked
 * writes, views of a memory BIO's content, and DER parsing into X509.
 */
#include "platform/crypt/detail/ossl.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>

namespace crypt_detail {

// Keeps the piece length cast to int in WriteInPieces within range.
static_assert(kOsslPiece <= INT_MAX);

BioPtr MemoryBio(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return nullptr;
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool WriteInPieces(BIO* bio, std::string_view bytes) {
  while (!bytes.empty()) {
    const int written =
        BIO_write(bio, bytes.data(), static_cast<int>(std::min(bytes.size(), kOsslPiece)));
    if (written <= 0) return false;
    // BIO_write may take less than offered, and the rest is offered again; 2.5 MiB goes as 1 MiB,
    // 1 MiB and 0.5 MiB.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string_view BioBytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string_view(data, static_cast<size_t>(length)) : std::string_view();
}

X509Ptr ToX509(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // A failed parse leaves OpenSSL's error queue empty.
  if (!x509) ERR_clear_error();
  return x509;
}

}  // namespace crypt_detail
