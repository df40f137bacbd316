#include "platform/crypt/crypt_prov.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/crypt/cert_context.h"
#include "platform/crypt/provider_registry.h"
#include "platform/kernel/error_codes.h"
#include "platform/kernel/last_error.h"
#include "tests/support/crypt_roots.h"
#include "tests/support/file_bytes.h"
#include "tests/support/keys_tool.h"
#include "tests/support/run_command.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_pki.h"

namespace {

class CryptProvTest : public testing::Test {
 protected:
  // A new container with the key of the test PKI's `name`.
  void MakeContainer(const std::string& container, const std::string& name, uint32_t flags = 0) {
    HCRYPTPROV prov = nullptr;
    ASSERT_TRUE(CryptAcquireContextA(&prov, container.c_str(), nullptr, kGostProviderType,
                                     CRYPT_NEWKEYSET | flags));
    ASSERT_TRUE(CryptImportPemKey(prov, Pki(name + ".key"), nullptr));
    CryptReleaseContext(prov, 0);
  }

  std::vector<std::string> Containers(uint32_t flags) {
    HCRYPTPROV prov = nullptr;
    EXPECT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, kGostProviderType,
                                     CRYPT_VERIFYCONTEXT | flags));
    std::vector<std::string> names;
    uint8_t buffer[260];
    for (uint32_t step = CRYPT_FIRST;; step = 0) {
      uint32_t size = sizeof buffer;
      if (!CryptGetProvParam(prov, PP_ENUMCONTAINERS, buffer, &size, step)) break;
      names.emplace_back(reinterpret_cast<char*>(buffer));
    }
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, GetLastError());
    CryptReleaseContext(prov, 0);
    return names;
  }

  CryptRoots roots_;
};

TEST_F(CryptProvTest, ContainersListInNameOrderPerKeySet) {
  EXPECT_TRUE(Containers(0).empty());
  MakeContainer("\\\\.\\HDIMAGE\\Иванов", "signer");
  MakeContainer("alpha", "signer2");
  MakeContainer("машинный", "signer", CRYPT_MACHINE_KEYSET);
  EXPECT_EQ((std::vector<std::string>{"\\\\.\\HDIMAGE\\Иванов", "alpha"}), Containers(0));
  EXPECT_EQ(std::vector<std::string>{"машинный"}, Containers(CRYPT_MACHINE_KEYSET));
}

TEST_F(CryptProvTest, EnumerationAsksForMoreWithoutMovingOn) {
  const std::string long_name(300, 'k');
  MakeContainer(long_name, "signer");
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(
      CryptAcquireContextA(&prov, nullptr, nullptr, kGostProviderType, CRYPT_VERIFYCONTEXT));
  std::vector<uint8_t> buffer(260);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  EXPECT_FALSE(CryptGetProvParam(prov, PP_ENUMCONTAINERS, buffer.data(), &size, CRYPT_FIRST));
  EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
  EXPECT_EQ(301u, size);
  buffer.resize(size);
  ASSERT_TRUE(CryptGetProvParam(prov, PP_ENUMCONTAINERS, buffer.data(), &size, 0));
  EXPECT_EQ(long_name, reinterpret_cast<char*>(buffer.data()));
  EXPECT_FALSE(CryptGetProvParam(prov, PP_ENUMCONTAINERS, buffer.data(), &size, 0));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, GetLastError());
  CryptReleaseContext(prov, 0);
}

TEST_F(CryptProvTest, AcquisitionRefusals) {
  MakeContainer("есть", "signer");
  struct Case {
    const char* what;
    const char* container;
    const char* provider;
    uint32_t type;
    uint32_t flags;
    uint32_t error;
  } cases[] = {
      {"missing container", "нет", nullptr, kGostProviderType, 0, NTE_BAD_KEYSET},
      {"missing in the machine's set", "есть", nullptr, kGostProviderType, CRYPT_MACHINE_KEYSET,
       NTE_BAD_KEYSET},
      {"no name without verify", nullptr, nullptr, kGostProviderType, 0, NTE_BAD_KEYSET},
      {"new over existing", "есть", nullptr, kGostProviderType, CRYPT_NEWKEYSET, NTE_EXISTS},
      {"other type", nullptr, nullptr, 1, CRYPT_VERIFYCONTEXT, NTE_PROV_TYPE_NOT_DEF},
      {"other provider", nullptr, "Microsoft Base", kGostProviderType, CRYPT_VERIFYCONTEXT,
       NTE_KEYSET_NOT_DEF},
      {"unknown flag", nullptr, nullptr, kGostProviderType, CRYPT_VERIFYCONTEXT | 0x40,
       NTE_BAD_FLAGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HCRYPTPROV prov = reinterpret_cast<HCRYPTPROV>(1);
    EXPECT_FALSE(CryptAcquireContextA(&prov, c.container, c.provider, c.type, c.flags));
    EXPECT_EQ(c.error, GetLastError());
    EXPECT_EQ(nullptr, prov);
  }
}

// A key set that cannot be written still tells a name in use from one it
// may not make.
TEST_F(CryptProvTest, ANewContainerInAReadOnlyKeySet) {
  MakeContainer("есть", "signer");
  const std::string folder = ContainerFolder(roots_.User(), "есть");
  const std::string keys = folder.substr(0, folder.rfind('/'));
  ASSERT_EQ(0, ::chmod(keys.c_str(), 0555));
  const struct {
    const char* container;
    uint32_t error;
  } cases[] = {{"есть", NTE_EXISTS}, {"нет", ERROR_ACCESS_DENIED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.container);
    HCRYPTPROV prov = nullptr;
    EXPECT_FALSE(
        CryptAcquireContextA(&prov, c.container, nullptr, kGostProviderType, CRYPT_NEWKEYSET));
    EXPECT_EQ(c.error, GetLastError());
  }
  ::chmod(keys.c_str(), 0755);
}

TEST_F(CryptProvTest, ProviderParameters) {
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, kGostProviderName, kGostProviderType,
                                   CRYPT_VERIFYCONTEXT));
  uint32_t size = 0;
  ASSERT_TRUE(CryptGetProvParam(prov, PP_NAME, nullptr, &size, 0));
  std::string name(size, '\0');
  ASSERT_TRUE(CryptGetProvParam(prov, PP_NAME, reinterpret_cast<uint8_t*>(name.data()), &size, 0));
  EXPECT_EQ(std::string(kGostProviderName) + '\0', name);
  uint8_t type[4];
  size = sizeof type;
  ASSERT_TRUE(CryptGetProvParam(prov, PP_PROVTYPE, type, &size, 0));
  EXPECT_EQ(75, type[0] | type[1] << 8 | type[2] << 16 | type[3] << 24);
  EXPECT_FALSE(CryptGetProvParam(prov, 6, type, &size, 0));
  EXPECT_EQ(NTE_BAD_TYPE, GetLastError());
  HCRYPTKEY key = nullptr;
  EXPECT_FALSE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
  EXPECT_EQ(NTE_NO_KEY, GetLastError());
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

TEST_F(CryptProvTest, KeysAreImportedOnlyWhenTheyAreGostAndNew) {
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&prov, "key", nullptr, kGostProviderType, CRYPT_NEWKEYSET));
  HCRYPTKEY key = nullptr;
  EXPECT_FALSE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
  EXPECT_EQ(NTE_NO_KEY, GetLastError());

  const std::string ec_key = roots_.Dir().File("ec.pem");
  ASSERT_EQ(0, RunCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" +
                          ec_key + "' 2>/dev/null")
                   .status);
  EXPECT_FALSE(CryptImportPemKey(prov, ReadBytes(ec_key), nullptr));
  EXPECT_EQ(NTE_BAD_ALGID, GetLastError());
  EXPECT_FALSE(CryptImportPemKey(prov, "-----BEGIN PRIVATE KEY-----\nAAAA\n", nullptr));
  EXPECT_EQ(NTE_BAD_DATA, GetLastError());

  ASSERT_TRUE(CryptImportPemKey(prov, Pki("signer.key"), &key));
  EXPECT_FALSE(CryptImportPemKey(prov, Pki("signer2.key"), nullptr));
  EXPECT_EQ(NTE_EXISTS, GetLastError());

  // The certificate must be the key's.
  EXPECT_FALSE(CryptSetKeyParam(key, KP_CERTIFICATE, Pki("signer2.cer"), 0));
  EXPECT_EQ(NTE_BAD_PUBLIC_KEY, GetLastError());
  EXPECT_TRUE(CryptSetKeyParam(key, KP_CERTIFICATE, Pki("signer.cer"), 0));
  EXPECT_TRUE(CryptDestroyKey(key));
  CryptReleaseContext(prov, 0);

  // The key file is the owner's alone; the key comes back from it.
  HCRYPTPROV reopened = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&reopened, "key", nullptr, kGostProviderType, 0));
  ASSERT_TRUE(CryptGetUserKey(reopened, AT_SIGNATURE, &key));
  EXPECT_TRUE(CryptSetKeyParam(key, KP_CERTIFICATE, Pki("signer.cer"), 0));
  CryptDestroyKey(key);
  CryptReleaseContext(reopened, 0);
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(roots_.User())) {
    if (entry.path().filename() != "private.pem") continue;
    struct stat st {};
    ASSERT_EQ(0, ::stat(entry.path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    found = true;
  }
  EXPECT_TRUE(found);

  // Deleting takes the container with it.
  HCRYPTPROV none = nullptr;
  EXPECT_TRUE(CryptAcquireContextA(&none, "key", nullptr, kGostProviderType, CRYPT_DELETEKEYSET));
  EXPECT_EQ(nullptr, none);
  EXPECT_TRUE(Containers(0).empty());
}

// The files of a container refuse to be read or looked at: it is never
// taken for a missing one, nothing is made or written over it, and the
// system's error says why. A listing leaves it out and goes on.
TEST_F(CryptProvTest, AContainerThatCannotBeReadIsNeverTakenForMissing) {
  MakeContainer("есть", "signer");
  MakeContainer("другой", "signer2");
  const std::string folder = ContainerFolder(roots_.User(), "есть");
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&prov, "есть", nullptr, kGostProviderType, 0));
  SetSystemCallFaults("open:" + folder + ":EACCES;stat:" + folder + ":EACCES");
  EXPECT_FALSE(CryptImportPemKey(prov, Pki("signer2.key"), nullptr));
  const uint32_t import_error = GetLastError();
  HCRYPTPROV other = nullptr;
  const bool opened = CryptAcquireContextA(&other, "есть", nullptr, kGostProviderType, 0);
  const uint32_t open_error = GetLastError();
  const bool made =
      CryptAcquireContextA(&other, "есть", nullptr, kGostProviderType, CRYPT_NEWKEYSET);
  const uint32_t make_error = GetLastError();
  const std::vector<std::string> listed = Containers(0);
  SetSystemCallFaults("");
  EXPECT_EQ(ERROR_ACCESS_DENIED, import_error);
  EXPECT_FALSE(opened);
  EXPECT_EQ(ERROR_ACCESS_DENIED, open_error);
  EXPECT_FALSE(made);
  EXPECT_EQ(NTE_EXISTS, make_error);
  EXPECT_EQ(std::vector<std::string>{"другой"}, listed);

  // The key is still the first one.
  HCRYPTKEY key = nullptr;
  ASSERT_TRUE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
  EXPECT_TRUE(CryptSetKeyParam(key, KP_CERTIFICATE, Pki("signer.cer"), 0));
  CryptDestroyKey(key);
  CryptReleaseContext(prov, 0);
}

TEST_F(CryptProvTest, AnAbsentProviderAcquiresNothingAndLeavesNoRegistryKeys) {
  constexpr const char* kType75 =
      "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 075";
  constexpr const char* kType2 =
      "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 002";
  std::string name;
  ASSERT_TRUE(RegGetMachineValueA(kType75, "Name", &name));
  EXPECT_EQ(kGostProviderName, name);
  EXPECT_TRUE(RegGetMachineValueA(
      "software\\microsoft\\cryptography\\defaults\\provider types\\type 002", "", nullptr));
  EXPECT_FALSE(RegGetMachineValueA(kType75, "Other", &name));
  EXPECT_FALSE(RegGetMachineValueA("SOFTWARE\\Microsoft", "", nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

  ::setenv("TARVEX_GOST_ABSENT", "1", 1);
  EXPECT_FALSE(RegGetMachineValueA(kType75, "", nullptr));
  EXPECT_FALSE(RegGetMachineValueA(kType2, "Name", &name));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  HCRYPTPROV prov = nullptr;
  EXPECT_FALSE(
      CryptAcquireContextA(&prov, nullptr, nullptr, kGostProviderType, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(NTE_PROV_TYPE_NOT_DEF, GetLastError());
  ::setenv("TARVEX_GOST_ABSENT", "0", 1);
  EXPECT_TRUE(
      CryptAcquireContextA(&prov, nullptr, nullptr, kGostProviderType, CRYPT_VERIFYCONTEXT));
  CryptReleaseContext(prov, 0);
}

}  // namespace
