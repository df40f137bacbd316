/*
 * Keeps each key container as a folder under the key set's "keys" folder, named by Sha1Hex of the
 * container name and holding a name file with the exact name, the private key as PEM and the
 * certificate as DER. The name file is written first on creation and removed last on deletion, and
 * lookup and listing accept a folder only through its name file. KeyOfCertificate ties this to a
 * certificate's key-provider property: it finds the container, loads the key, checks it against
 * the certificate and keeps it in the context's shared state under that state's mutex.
 */
#include "platform/crypt/detail/key_container.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <algorithm>

#include "platform/crypt/crypt_env.h"
#include "platform/crypt/detail/context_state.h"
#include "platform/crypt/detail/files.h"
#include "platform/crypt/detail/gost_engine.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/error_codes.h"
#include "platform/kernel/last_error.h"

namespace crypt_detail {
namespace {

constexpr const char* kNameFile = "/name";
constexpr const char* kKeyFile = "/private.pem";
constexpr const char* kCertificateFile = "/certificate.cer";

// Empty when the key set has no root folder.
std::string KeySetFolder(bool machine) {
  const std::string root = CryptRootFolder(machine);
  return root.empty() ? root : root + "/keys";
}

bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

// Also empties OpenSSL's error queue, so a failed parse leaves nothing for a later caller to pick
// up.
PkeyPtr FailKey(uint32_t error) {
  ERR_clear_error();
  SetLastError(error);
  return nullptr;
}

bool SameContainer(const CryptKeyProvInfo& a, const CryptKeyProvInfo& b) {
  return a.ContainerName == b.ContainerName && a.ProvName == b.ProvName &&
         a.ProvType == b.ProvType && a.Flags == b.Flags && a.KeySpec == b.KeySpec;
}

// A folder named as CreateContainer names one: 40 upper-case hex digits.
bool IsContainerFolder(const std::string& entry) {
  return entry.size() == 40 && entry.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Encrypted keys are refused rather than prompting for a password.
int NoPassword(char*, int, int, void*) { return 0; }

}  // namespace

bool FindContainer(bool machine, std::string_view name, Container* container) {
  const std::string keys = KeySetFolder(machine);
  if (keys.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // The folder name comes from the hash alone, so the name file is read back and compared: a
  // folder whose file holds another name counts as missing.
  const std::string folder = keys + "/" + Sha1Hex(name);
  std::string stored;
  if (!ReadWholeFile(folder + kNameFile, &stored)) {
    const uint32_t error = GetLastError();
    // Only a missing name file or folder becomes NTE_BAD_KEYSET; any other read error keeps the
    // code ReadWholeFile set, since the container may be there.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Fail(NTE_BAD_KEYSET)
                                                                          : false;
  }
  if (stored != name) return Fail(NTE_BAD_KEYSET);
  *container = Container{folder, std::string(name), machine};
  return true;
}

bool CreateContainer(bool machine, std::string_view name, Container* container) {
  const std::string keys = KeySetFolder(machine);
  if (keys.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  const std::string folder = keys + "/" + Sha1Hex(name);
  // No look first: a look that cannot tell would be taken for "absent",
  // and between a look and the making another caller may make it.
  if (!MakeFolder(folder)) {
    return GetLastError() == ERROR_ALREADY_EXISTS ? Fail(NTE_EXISTS) : false;
  }
  Container made{folder, std::string(name), machine};
  // Until this file exists, FindContainer reports the container missing and ListContainers reports
  // its folder unreadable.
  if (!WriteFileAtomic(folder + kNameFile, name, 0600)) {
    // The folder and all in it are this call's own.
    const uint32_t error = GetLastError();
    DeleteContainer(made);
    return Fail(error);
  }
  *container = std::move(made);
  return true;
}

bool DeleteContainer(const Container& container) {
  std::vector<std::string> files;
  if (!ReadFolder(container.folder, &files)) return false;
  // A deletion that stops half-way leaves the container still named: it is
  // listed and can be deleted again.
  std::stable_partition(files.begin(), files.end(),
                        [](const std::string& file) { return "/" + file != kNameFile; });
  // The partition has moved the name file to the end, so every other file is removed before it.
  for (const std::string& file : files) {
    if (!RemoveFile(container.folder + "/" + file)) return false;
  }
  // rmdir fails if a file appeared in the folder meanwhile, and the container then stays named.
  if (::rmdir(container.folder.c_str()) != 0) return FailWithErrno();
  return true;
}

KeySetListing ListContainers(bool machine) {
  KeySetListing listing{KeySetFolder(machine), {}, {}};
  const std::string& keys = listing.folder;
  // A key set with no root folder gives an empty listing with nothing unreadable.
  if (keys.empty()) return listing;
  std::vector<std::string> entries;
  if (!ReadFolder(keys, &entries)) {
    // A keys folder that does not exist yet holds no containers and is no error; any other failure
    // is reported under the key set's own path.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      listing.unreadable.emplace_back(keys, GetLastError());
    }
    return listing;
  }
  for (const std::string& entry : entries) {
    if (!IsContainerFolder(entry)) continue;
    const std::string folder = keys + "/" + entry;
    std::string name;
    if (ReadWholeFile(folder + kNameFile, &name)) {
      // A name file whose hash does not match its folder is skipped, neither listed nor reported.
      if (Sha1Hex(name) == entry) listing.names.push_back(std::move(name));
      continue;
    }
    const uint32_t error = GetLastError();
    // A container deleted meanwhile is simply gone.
    bool there = true;
    // there starts true, so when PathExists itself fails the folder is reported rather than
    // dropped.
    if (error == ERROR_FILE_NOT_FOUND && PathExists(folder, &there) && !there) continue;
    listing.unreadable.emplace_back(folder, error);
  }
  std::sort(listing.names.begin(), listing.names.end());
  return listing;
}

bool HasPrivateKey(const Container& container, bool* has) {
  return PathExists(container.folder + kKeyFile, has);
}

PkeyPtr ParsePrivateKey(std::string_view pem) {
  if (!RequireGost()) return nullptr;
  BioPtr bio = MemoryBio(pem);
  if (!bio) return FailKey(NTE_BAD_DATA);
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassword, nullptr));
  if (!key) return FailKey(NTE_BAD_DATA);
  // Only GOST R 34.10-2001 keys pass; any other key that parses gets NTE_BAD_ALGID.
  if (EVP_PKEY_get_base_id(key.get()) != NID_id_GostR3410_2001) return FailKey(NTE_BAD_ALGID);
  return key;
}

PkeyPtr LoadPrivateKey(const Container& container) {
  std::string pem;
  // Any read failure, a denied one included, is reported as NTE_NO_KEY.
  if (!ReadWholeFile(container.folder + kKeyFile, &pem)) return FailKey(NTE_NO_KEY);
  PkeyPtr key = ParsePrivateKey(pem);
  // Parse failures become NTE_BAD_KEY, except NTE_PROV_TYPE_NOT_DEF, which is passed on unchanged.
  if (!key && GetLastError() != NTE_PROV_TYPE_NOT_DEF) return FailKey(NTE_BAD_KEY);
  return key;
}

bool StorePrivateKey(const Container& container, EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The null cipher arguments write the key unencrypted, the only form ParsePrivateKey reads.
  if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    ERR_clear_error();
    return Fail(NTE_BAD_KEY);
  }
  // Mode 0600 leaves the private key to its owner; the certificate is written with 0644.
  return WriteFileAtomic(container.folder + kKeyFile, BioBytes(bio.get()), 0600);
}

bool StoreCertificate(const Container& container, std::string_view der) {
  return WriteFileAtomic(container.folder + kCertificateFile, der, 0644);
}

bool KeyMatches(EVP_PKEY* key, std::string_view certificate_der) {
  X509Ptr x509 = ToX509(certificate_der);
  EVP_PKEY* public_key = x509 ? X509_get0_pubkey(x509.get()) : nullptr;
  // A certificate that does not parse, or whose public key OpenSSL cannot read, counts as no
  // match.
  const bool same = public_key != nullptr && EVP_PKEY_eq(public_key, key) == 1;
  ERR_clear_error();
  return same;
}

PkeyPtr KeyOfCertificate(PCCERT_CONTEXT certificate) {
  const auto info = KeyProvInfoOf(certificate);
  if (!info) return FailKey(CRYPT_E_NO_KEY_PROPERTY);
  if (info->ProvType != kGostProviderType) return FailKey(NTE_PROV_TYPE_NOT_DEF);
  // An empty provider name is accepted; a non-empty one must equal the GOST provider's name.
  if (!info->ProvName.empty() && WideToAnsi(info->ProvName) != kGostProviderName) {
    return FailKey(NTE_KEYSET_NOT_DEF);
  }
  if (!RequireGost()) return nullptr;
  ContextState& state = ContextAccess::State(certificate);
  {
    std::lock_guard lock(state.mutex);
    // The kept key serves only the container it was loaded for: name, provider, type, flags and
    // key spec must all match.
    if (state.key && state.key_for && SameContainer(*state.key_for, *info)) {
      // The state keeps its own reference; the caller gets a new one to free.
      EVP_PKEY_up_ref(state.key.get());
      return PkeyPtr(state.key.get());
    }
  }
  const std::string name = WideToAnsi(info->ContainerName);
  const bool machine = (info->Flags & CRYPT_MACHINE_KEYSET) != 0;
  Container container;
  // Without CRYPT_MACHINE_KEYSET, a user lookup that fails for any reason is retried in the
  // machine key set, and the last error is the last lookup's.
  if (!FindContainer(machine, name, &container) &&
      (machine || !FindContainer(true, name, &container))) {
    return nullptr;
  }
  PkeyPtr key = LoadPrivateKey(container);
  // A key that does not match the certificate is freed here and not kept.
  if (key && !KeyMatches(key.get(), certificate->Encoded())) return FailKey(NTE_BAD_PUBLIC_KEY);
  if (key) {
    // One reference goes to state.key, freed there by EVP_PKEY_free; the other stays with the
    // returned key.
    EVP_PKEY_up_ref(key.get());
    // No lock is held while loading, so two callers may both load; the later one's key replaces
    // the earlier one's.
    std::lock_guard lock(state.mutex);
    state.key.reset(key.get(), EVP_PKEY_free);
    state.key_for = info;
  }
  return key;
}

}  // namespace crypt_detail
