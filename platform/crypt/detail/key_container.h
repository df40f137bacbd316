// Key containers on disk (layout in crypt_env.h) and the private keys in
// them. Names are cp1251 bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crypt/cert_context.h"
#include "platform/crypt/detail/ossl.h"

namespace crypt_detail {

struct Container {
  std::string folder;  // UTF-8 path
  std::string name;    // cp1251, exact
  bool machine = false;
};

// Each sets the last error when it fails: NTE_BAD_KEYSET for a missing
// container, NTE_EXISTS for one that is there, errno's code for the files,
// also where they cannot tell whether the container is there.
bool FindContainer(bool machine, std::string_view name, Container* container);
// Makes the container's folder in one step that fails when it is there, so
// that of two callers only one makes it; a failure after that step takes
// away what the call made.
bool CreateContainer(bool machine, std::string_view name, Container* container);
// Removes the container's files, its name last, and its folder.
bool DeleteContainer(const Container& container);

struct KeySetListing {
  std::string folder;  // the key set's
  // The names of the containers, bytewise sorted.
  std::vector<std::string> names;
  // The folders that could not be read, each with the system's error code:
  // the key set's own folder, or a container's whose name cannot be read
  // (a missing one included, as a killed import leaves it).
  std::vector<std::pair<std::string, uint32_t>> unreadable;
};
// A key set without a folder holds no containers.
KeySetListing ListContainers(bool machine);

// NTE_NO_KEY when the container holds no key.
PkeyPtr LoadPrivateKey(const Container& container);
// A key parsed from PEM text: NTE_BAD_DATA, or NTE_BAD_ALGID for a key that
// is not GOST R 34.10-2001.
PkeyPtr ParsePrivateKey(std::string_view pem);
// False when the system cannot tell.
bool HasPrivateKey(const Container& container, bool* has);
bool StorePrivateKey(const Container& container, EVP_PKEY* key);
bool StoreCertificate(const Container& container, std::string_view der);
// The certificate's public key is the key's.
bool KeyMatches(EVP_PKEY* key, std::string_view certificate_der);

// The private key of the certificate's key-provider property, checked
// against the certificate: CRYPT_E_NO_KEY_PROPERTY without the property,
// NTE_BAD_PUBLIC_KEY when the container's key is another one. A container
// named without CRYPT_MACHINE_KEYSET is looked for in the current user's
// key set and then in the machine's. The key found is kept with the
// context for as long as it lives and names the same container, so that
// signing with one context many times reads the container once.
PkeyPtr KeyOfCertificate(PCCERT_CONTEXT certificate);

}  // namespace crypt_detail
